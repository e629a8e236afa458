#pragma once

#include <algorithm>
#include <cstdint>

/// How the file map divides a file of length bytes into buckets: stretches of
/// bucketBytes each (a power of two, one 16-byte line at least), the last one
/// shorter where the length is no multiple of it, MaxBuckets at most. So the
/// map's memory is the same for a file of 10 bytes and one of 2^63 - 1, and a
/// bucket's offsets are round numbers (a tooltip shows 1F000000–1F3FFFFF).
///
/// A bucket is classified cell by cell: cellBytes (4 KiB, or the bucket where
/// buckets are smaller), from a multiple of it.
struct MapBuckets {
    static constexpr int MaxBuckets = 4096;
    static constexpr int64_t LineBytes = 16;
    static constexpr int64_t MaxCellBytes = 4096;

    int64_t length = 0;
    int64_t bucketBytes = LineBytes;
    int count = 0; ///< 0 for an empty file

    /// The buckets of a file of length bytes (0 or more).
    static MapBuckets forLength(int64_t length);

    int64_t start(int bucket) const { return int64_t{bucket} * bucketBytes; }
    /// One past the bucket's last byte: the file's end for the last bucket.
    int64_t end(int bucket) const {
        return start(bucket) + std::min(bucketBytes, length - start(bucket));
    }
    /// The bucket that holds the 0-based offset (0 <= offset < length).
    int bucketOf(int64_t offset) const { return static_cast<int>(offset / bucketBytes); }
    int64_t cellBytes() const { return std::min(bucketBytes, MaxCellBytes); }

    bool operator==(const MapBuckets &) const = default;
};

/// The rows of a strip of stripRows pixel rows beside the scroll bar, each an
/// equal stretch of whole 16-byte lines of the file, top to bottom: as many
/// rows as the strip has, or as the file has lines where it has fewer (the
/// rows below them stay empty). A row's stretch is independent of the buckets:
/// a row summarises the buckets it overlaps (MapSnapshot::rows).
struct MapRows {
    int64_t length = 0;
    int64_t lines = 0; ///< the file's 16-byte lines, the last one partial
    int count = 0;     ///< the rows in use; 0 for an empty file or strip

    static MapRows forStrip(int64_t length, int stripRows);

    /// The row's first byte: a line's start.
    int64_t start(int row) const;
    /// One past the row's last byte: the next row's start, the file's end for the last.
    int64_t end(int row) const { return row + 1 < count ? start(row + 1) : length; }
    /// The row that shows the 0-based offset (0 <= offset < length): where a
    /// search hit puts its tick.
    int rowOf(int64_t offset) const;

    bool operator==(const MapRows &) const = default;
};
