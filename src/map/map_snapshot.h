#pragma once

#include "map/bucket_counts.h"
#include "map/map_layout.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// What the map tells of a stretch of the file: its bytes in each class and
/// its entropy, from the buckets it overlaps (a bucket it covers in part
/// counts in proportion).
struct MapSummary {
    int64_t start = 0, end = 0;
    std::array<double, ByteClassCount> bytes{};
    /// Bits per byte over the data measured; none where nothing was measured
    /// (holes, unreadable data, buckets not sampled yet).
    std::optional<double> entropy;
    /// The least known of its buckets: Exact when all of them are.
    BucketState state = BucketState::Unknown;

    double operator[](ByteClass c) const { return bytes[static_cast<int>(c)]; }
    /// The class that holds most of its bytes (the lower class on a tie);
    /// none where its buckets are not sampled yet.
    std::optional<ByteClass> dominant() const;
};

/// The map at one moment: its buckets as the pass has made them so far. A
/// value: taken once for a paint, it is read without locks, by any thread.
class MapSnapshot {
public:
    MapSnapshot() = default;
    MapSnapshot(MapBuckets layout, std::vector<BucketCounts> buckets);

    const MapBuckets &layout() const { return layout_; }
    int64_t length() const { return layout_.length; }
    const BucketCounts &bucket(int index) const { return buckets_[static_cast<size_t>(index)]; }
    /// The buckets sampled or exact, and exact.
    int sampledBuckets() const { return sampled_; }
    int exactBuckets() const { return exact_; }
    /// Every bucket exact (an empty file's map is).
    bool complete() const { return exact_ == layout_.count; }

    /// The stretch [start, end) of the file (clamped to it).
    MapSummary summary(int64_t start, int64_t end) const;
    /// The rows of a strip of stripRows pixel rows, top to bottom (as many as
    /// MapRows::forStrip(length(), stripRows) has).
    std::vector<MapSummary> rows(int stripRows) const;

private:
    MapBuckets layout_;
    std::vector<BucketCounts> buckets_;
    int sampled_ = 0, exact_ = 0;
};

/// A class's name as the map's tooltip shows it: "hole", "zeros", "text",
/// "high entropy", "binary", "unreadable".
QString byteClassName(ByteClass c);

/// The tooltip of a stretch: its first and last offsets in hexadecimal, at
/// least digits digits, its dominant class and its entropy, e.g.
/// "1F000000–1F3FFFFF  text, 4.6 bits/byte", the same whether the stretch is
/// sampled or exact (the text changes as the pass makes it exact); a stretch
/// not sampled yet shows its offsets alone.
QString mapTooltip(const MapSummary &summary, int digits);
