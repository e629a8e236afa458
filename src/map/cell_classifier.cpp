/*
 * Sorts bytes into the classes the file map shows and adds them to its buckets. classifyBytes()
 * cuts a stretch into cells, has classifyCell() judge each by its byte histogram, and adds class,
 * size and weighted entropy to a bucket. The entropy comes from a table built on first use, so
 * prepareCellClassifier() has to run before a guarded scan.
 */
#include "map/cell_classifier.h"

#include "map/map_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
/// c × log2(c) for every count a cell's histogram can hold, 0 for 0.
const float *countBitsTable() {
    // The first call builds the table behind the compiler's initialisation guard; later calls only
    // read it. Counts 0 and 1 stay 0, since 1 × log2(1) is 0.
    static const std::array<float, MapBuckets::MaxCellBytes + 1> table = [] {
        std::array<float, MapBuckets::MaxCellBytes + 1> t{};
        for (size_t c = 2; c < t.size(); ++c)
            t[c] = static_cast<float>(static_cast<double>(c) * std::log2(static_cast<double>(c)));
        return t;
    }();
    return table.data();
}

/// 1 for the bytes that count as text: printable ASCII, tab, LF and CR.
constexpr std::array<uint8_t, 256> TextBytes = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0x20; b < 0x7F; ++b)
        t[b] = 1;
    t['\t'] = t['\n'] = t['\r'] = 1;
    return t;
}();

bool allZero(const unsigned char *p, int64_t n) noexcept {
    uint64_t any = 0;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        any |= word;
    }
    for (; i < n; ++i)
        any |= p[i];
    return any == 0;
}
} // namespace

void prepareCellClassifier() {
    countBitsTable();
}

CellClass classifyCell(const unsigned char *p, int64_t n) noexcept {
    if (p[0] == 0 && allZero(p, n))
        return {ByteClass::Zeros, 0};
    // Four histograms side by side, so that runs of one byte do not wait on
    // their own increments; a cell of 4 KiB puts at most 1 Ki bytes in each.
    uint16_t lanes[4][256];
    std::memset(lanes, 0, sizeof lanes);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The lanes are added up per byte value below, so the machine's byte order does not change
        // the result.
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        ++lanes[0][w & 0xFF];
        ++lanes[1][(w >> 8) & 0xFF];
        ++lanes[2][(w >> 16) & 0xFF];
        ++lanes[3][(w >> 24) & 0xFF];
        ++lanes[0][(w >> 32) & 0xFF];
        ++lanes[1][(w >> 40) & 0xFF];
        ++lanes[2][(w >> 48) & 0xFF];
        ++lanes[3][w >> 56];
    }
    for (; i < n; ++i)
        ++lanes[0][p[i]];
    const float *countBits = countBitsTable();
    uint32_t text = 0;
    double bits = 0;
    for (int b = 0; b < 256; ++b) {
        const uint32_t c = uint32_t{lanes[0][b]} + lanes[1][b] + lanes[2][b] + lanes[3][b];
        text += c * TextBytes[b];
        bits += countBits[c];
    }
    const auto bytes = static_cast<double>(n);
    // Entropy is log2(n) minus the sum of c × log2(c) over n: for AABB, 2 - (2 + 2) / 4 = 1 bit
    // per byte. Rounding in the table's floats may give a result just below 0, hence the max.
    const double entropy = std::max(0.0, std::log2(bytes) - bits / bytes);
    if (int64_t{text} * 10 >= n * 9)
        return {ByteClass::Text, entropy};
    if (entropy >= CellClass::HighEntropyBits)
        return {ByteClass::HighEntropy, entropy};
    return {ByteClass::Binary, entropy};
}

void classifyBytes(const char *p, int64_t n, int64_t offset, int64_t cellBytes, int64_t bucketBytes,
                   int firstBucket, BucketCounts *buckets) noexcept {
    const auto *bytes = reinterpret_cast<const unsigned char *>(p);
    int64_t done = 0;
    while (done < n) {
        const int64_t at = offset + done;
        // At offset 6000 with cells of 4096 and n = 5000, the first piece is 4096 - 1904 = 2192
        // bytes and the second the remaining 2808.
        const int64_t size = std::min(n - done, cellBytes - at % cellBytes);
        const CellClass cell = classifyCell(bytes + done, size);
        // The whole piece goes to the bucket of its first byte, so bucketBytes has to be a
        // multiple of cellBytes.
        BucketCounts &bucket = buckets[at / bucketBytes - firstBucket];
        bucket[cell.byteClass] += size;
        bucket.entropyBits += cell.entropy * static_cast<double>(size);
        bucket.measuredBytes += size;
        done += size;
    }
}
