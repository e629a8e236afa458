#pragma once

#include <array>
#include <cstdint>

/// What the file map tells a stretch of the file holds, byte by byte.
enum class ByteClass : uint8_t {
    Hole,        ///< no data allocated (the file system's extents say so; never read)
    Zeros,       ///< a cell of zero bytes only
    Text,        ///< a cell of at least nine tenths printable ASCII, tab, CR and LF
    HighEntropy, ///< a cell of at least HighEntropyBits bits per byte: compressed, encrypted
    Binary,      ///< any other cell of data
    Unreadable,  ///< a read failed there
};
constexpr int ByteClassCount = 6;

/// How far the map knows a bucket: not yet, from one sampled cell, or from
/// every byte.
enum class BucketState : uint8_t { Unknown, Sampled, Exact };

/// One bucket of the map: how many of its bytes fall in each class, and an
/// entropy estimate over its data. The entropy is that of each cell measured,
/// weighted by its bytes, so that buckets add up (a re-bucketed map merges
/// them exactly). A sampled bucket puts all its data in the class of its
/// sample and measures the sample alone.
struct BucketCounts {
    std::array<int64_t, ByteClassCount> bytes{};
    double entropyBits = 0;    ///< the sum over measured cells of bits per byte × bytes
    int64_t measuredBytes = 0; ///< the bytes of those cells
    BucketState state = BucketState::Unknown;

    int64_t &operator[](ByteClass c) { return bytes[static_cast<int>(c)]; }
    int64_t operator[](ByteClass c) const { return bytes[static_cast<int>(c)]; }
    /// Adds other's counts; the state stays this one's.
    void add(const BucketCounts &other) {
        for (int c = 0; c < ByteClassCount; ++c)
            bytes[c] += other.bytes[c];
        entropyBits += other.entropyBits;
        measuredBytes += other.measuredBytes;
    }
    bool operator==(const BucketCounts &) const = default;
};
