/*
 * Divides a file's length in two ways: into power-of-two buckets for counting and into whole-line
 * rows for drawing. start() and rowOf() are inverse integer formulas over the same lines and
 * count.
 */
#include "map/map_layout.h"

#include <bit>

namespace {
// Row arithmetic multiplies a count of lines (up to 2^59) by a count of rows.
__extension__ using Wide = unsigned __int128;
} // namespace

MapBuckets MapBuckets::forLength(int64_t length) {
    MapBuckets buckets;
    buckets.length = std::max<int64_t>(length, 0);
    if (buckets.length == 0)
        return buckets;
    // Rounded up by the remainder, as adding MaxBuckets - 1 first could overflow near 2^63. For
    // 1,000,000 bytes need is 245, a bucket 256 bytes and count 3907.
    const auto need = static_cast<uint64_t>(buckets.length / MaxBuckets +
                                            (buckets.length % MaxBuckets != 0 ? 1 : 0));
    buckets.bucketBytes = std::max(LineBytes, static_cast<int64_t>(std::bit_ceil(need)));
    buckets.count = static_cast<int>(buckets.length / buckets.bucketBytes +
                                     (buckets.length % buckets.bucketBytes != 0 ? 1 : 0));
    return buckets;
}

MapRows MapRows::forStrip(int64_t length, int stripRows) {
    MapRows rows;
    rows.length = std::max<int64_t>(length, 0);
    rows.lines =
        rows.length / MapBuckets::LineBytes + (rows.length % MapBuckets::LineBytes != 0 ? 1 : 0);
    // No more rows than lines, so that two rows never start at the same line.
    rows.count = static_cast<int>(std::min<int64_t>(std::max(stripRows, 0), rows.lines));
    return rows;
}

int64_t MapRows::start(int row) const {
    const Wide line = Wide(static_cast<uint64_t>(row)) * static_cast<uint64_t>(lines) /
                      static_cast<uint64_t>(count);
    return static_cast<int64_t>(line) * MapBuckets::LineBytes;
}

int MapRows::rowOf(int64_t offset) const {
    // The last row whose first line is at or before the offset's line.
    const auto line = static_cast<uint64_t>(offset / MapBuckets::LineBytes);
    const Wide row =
        ((Wide(line) + 1) * static_cast<uint64_t>(count) - 1) / static_cast<uint64_t>(lines);
    return static_cast<int>(row);
}
