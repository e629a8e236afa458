/*
 * Adds up the byte counts of buckets into summaries of stretches of the file, and puts one summary
 * into words for the tooltip. The constructor tallies the bucket states once; rows() cuts the file
 * into a strip's rows and calls summary() for each, and mapTooltip() reads the result through
 * dominant().
 */
#include "map/map_snapshot.h"

#include <QChar>

#include <algorithm>
#include <utility>

std::optional<ByteClass> MapSummary::dominant() const {
    // An empty stretch keeps the default Unknown state as well, so it has no class instead of the
    // first one, which max_element would pick from counts that are all zero.
    if (state == BucketState::Unknown)
        return std::nullopt;
    const auto most = std::max_element(bytes.begin(), bytes.end());
    return static_cast<ByteClass>(most - bytes.begin());
}

MapSnapshot::MapSnapshot(MapBuckets layout, std::vector<BucketCounts> buckets)
    : layout_(layout)
    , buckets_(std::move(buckets)) {
    for (const BucketCounts &b : buckets_) {
        sampled_ += b.state != BucketState::Unknown ? 1 : 0;
        exact_ += b.state == BucketState::Exact ? 1 : 0;
    }
}

MapSummary MapSnapshot::summary(int64_t start, int64_t end) const {
    MapSummary s;
    s.start = std::clamp<int64_t>(start, 0, length());
    s.end = std::clamp<int64_t>(end, s.start, length());
    // Without this return, an empty stretch at 0 would look up the bucket of byte -1 below.
    if (s.end == s.start)
        return s;
    // Starts at the best state, which std::min then lowers: one Unknown bucket makes the whole
    // summary Unknown.
    s.state = BucketState::Exact;
    double bits = 0, measured = 0;
    for (int b = layout_.bucketOf(s.start); b <= layout_.bucketOf(s.end - 1); ++b) {
        const BucketCounts &bucket = this->bucket(b);
        const int64_t from = std::max(s.start, layout_.start(b));
        const int64_t to = std::min(s.end, layout_.end(b));
        // If 1024 bytes of a 4096-byte bucket fall in the stretch, the share is 0.25 and a count
        // of 400 adds 100.
        const double share =
            static_cast<double>(to - from) / static_cast<double>(layout_.end(b) - layout_.start(b));
        for (int c = 0; c < ByteClassCount; ++c)
            s.bytes[c] += static_cast<double>(bucket.bytes[c]) * share;
        bits += bucket.entropyBits * share;
        measured += static_cast<double>(bucket.measuredBytes) * share;
        s.state = std::min(s.state, bucket.state);
    }
    if (measured > 0)
        s.entropy = bits / measured;
    return s;
}

std::vector<MapSummary> MapSnapshot::rows(int stripRows) const {
    const MapRows rows = MapRows::forStrip(length(), stripRows);
    std::vector<MapSummary> summaries;
    summaries.reserve(static_cast<size_t>(rows.count));
    for (int r = 0; r < rows.count; ++r)
        summaries.push_back(summary(rows.start(r), rows.end(r)));
    return summaries;
}

QString byteClassName(ByteClass c) {
    switch (c) {
    case ByteClass::Hole:
        return QStringLiteral("hole");
    case ByteClass::Zeros:
        return QStringLiteral("zeros");
    case ByteClass::Text:
        return QStringLiteral("text");
    case ByteClass::HighEntropy:
        return QStringLiteral("high entropy");
    case ByteClass::Binary:
        return QStringLiteral("binary");
    case ByteClass::Unreadable:
        return QStringLiteral("unreadable");
    }
    return {};
}

QString mapTooltip(const MapSummary &summary, int digits) {
    const auto hex = [digits](int64_t offset) {
        return QStringLiteral("%1").arg(offset, digits, 16, QLatin1Char('0')).toUpper();
    };
    // The end is exclusive, so the last offset shown is end - 1; max keeps an empty stretch at its
    // start.
    QString text =
        hex(summary.start) + QChar(0x2013) + hex(std::max(summary.start, summary.end - 1));
    const std::optional<ByteClass> dominant = summary.dominant();
    if (!dominant)
        return text;
    text += QStringLiteral("  ") + byteClassName(*dominant);
    if (summary.entropy && *dominant != ByteClass::Hole && *dominant != ByteClass::Unreadable)
        text += QStringLiteral(", %1 bits/byte").arg(*summary.entropy, 0, 'f', 1);
    return text;
}
