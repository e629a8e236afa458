#pragma once

#include "map/bucket_counts.h"

#include <cstdint>

/// The class of one cell of data (up to MapBuckets::MaxCellBytes) and its
/// entropy: zeros when every byte is 0, text when at least nine tenths of its
/// bytes are printable ASCII, tab, CR or LF, high entropy from
/// HighEntropyBits bits per byte, binary otherwise. The entropy is that of
/// the cell's byte histogram (Shannon's, in bits per byte), which reaches 8
/// only for cells of 256 bytes or more: a cell of n bytes holds at most
/// log2(n) bits per byte.
struct CellClass {
    static constexpr double HighEntropyBits = 7.2;

    ByteClass byteClass = ByteClass::Zeros;
    double entropy = 0; ///< bits per byte
};

/// Classifies the n bytes at p (0 < n <= MapBuckets::MaxCellBytes). Takes no
/// lock, allocates nothing and throws nothing, so that it may scan a mapped
/// block under runGuarded, once prepareCellClassifier() has run on the thread.
CellClass classifyCell(const unsigned char *p, int64_t n) noexcept;

/// Makes the table classifyCell uses; call it before the first guarded scan.
void prepareCellClassifier();

/// Adds the bytes [offset, offset + n) at p, cut into cells from multiples of
/// cellBytes, to the buckets of bucketBytes bytes they fall in: buckets[i] is
/// the bucket number firstBucket + i. Guard-safe as classifyCell is.
void classifyBytes(const char *p, int64_t n, int64_t offset, int64_t cellBytes, int64_t bucketBytes,
                   int firstBucket, BucketCounts *buckets) noexcept;
