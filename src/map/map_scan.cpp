/*
 * Turns stretches of a file into per-bucket byte counts, by one sampled cell or by reading all the
 * data. Both ways walk the file as alternating holes and data, asking for extents through a hint,
 * so that holes are counted without a read. The full scan goes block by block and falls back to
 * single cells where a block's read throws. Its output array starts at the first bucket asked for,
 * hence the subtraction of first from bucket numbers.
 */
#include "map/map_scan.h"

#include "app/file_block.h"
#include "app/viewed_file.h"
#include "map/cell_classifier.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace {
/// The next data at or after pos and the end of that data, as hint or the
/// file tells; the hint learns what the file told.
int64_t nextData(ViewedFile &file, int64_t pos, ExtentHint &hint) {
    // A fresh hint has empty ranges (0 to 0), which match no offset, so the first call asks the
    // file.
    if (pos >= hint.dataFrom && pos < hint.dataTo)
        return pos;
    if (pos >= hint.holeFrom && pos < hint.holeTo)
        return hint.holeTo;
    const int64_t data = file.nextData(pos);
    if (data > pos) {
        hint.holeFrom = pos;
        hint.holeTo = data;
    }
    return data;
}

// data must be an offset that nextData gave. The hint keeps the whole run, past the caller's
// bucket; callers clip the result themselves, and the next bucket can still use the rest.
int64_t nextHole(ViewedFile &file, int64_t data, ExtentHint &hint) {
    if (data >= hint.dataFrom && data < hint.dataTo)
        return hint.dataTo;
    const int64_t hole = file.nextHole(data);
    hint.dataFrom = data;
    hint.dataTo = hole;
    return hole;
}

/// Adds the bytes [from, to) to class c of the buckets they fall in.
void addSpan(const MapBuckets &layout, int first, int64_t from, int64_t to, ByteClass c,
             BucketCounts *out) {
    // With 16-byte buckets the span 10 to 40 adds 6, 16 and 8 bytes to three buckets. The span
    // must lie within the layout's length, or end() would no longer advance from.
    while (from < to) {
        const int bucket = layout.bucketOf(from);
        const int64_t end = std::min(to, layout.end(bucket));
        out[bucket - first][c] += end - from;
        from = end;
    }
}

/// Reads the cells of [from, to) one at a time, after a read of them all
/// failed: each that fails again is unreadable. Looks at stop before each
/// (a failing disk may take long over every read).
MapScanner::End readCells(ViewedFile &file, const MapBuckets &layout, int first, int64_t from,
                          int64_t to, ReadBuffer &cell, const std::atomic<bool> &stop,
                          BucketCounts *out) {
    const int64_t cellBytes = layout.cellBytes();
    cell.resize(cellBytes);
    while (from < to) {
        if (stop)
            return MapScanner::End::Stopped;
        // Up to the next cell boundary, since data may begin inside a cell: from 5000 with
        // 4096-byte cells, 3192 bytes to 8192.
        const int64_t n = std::min(to - from, cellBytes - from % cellBytes);
        int64_t got = 0;
        try {
            got = file.readAt(from, cell.data(), n);
        } catch (const std::system_error &) {
            addSpan(layout, first, from, from + n, ByteClass::Unreadable, out);
            from += n;
            continue;
        }
        if (got > 0)
            classifyBytes(cell.data(), got, from, cellBytes, layout.bucketBytes, first, out);
        if (got < n) {
            // A short read means either a file cut off, which ends the scan, or bytes that the
            // file still claims but does not give, which count as unreadable.
            if (file.length() < from + n)
                return MapScanner::End::Shrunk;
            addSpan(layout, first, from + got, from + n, ByteClass::Unreadable, out);
        }
        from += n;
    }
    return MapScanner::End::Done;
}
} // namespace

BucketCounts MapSampler::sample(ViewedFile &file, const MapBuckets &layout, int bucket,
                                ExtentHint &hint, ReadBuffer &cell) {
    BucketCounts counts;
    counts.state = BucketState::Sampled;
    const int64_t start = layout.start(bucket), end = layout.end(bucket);
    int64_t runStart = 0, runEnd = 0, data = 0, pos = start;
    for (int runs = 0; pos < end; ++runs) {
        // Bounds the extent questions for a badly fragmented bucket. The rest counts as data but
        // cannot become the run that is read.
        if (runs == MaxSampleRuns) {
            data += end - pos;
            break;
        }
        const int64_t from = std::min(nextData(file, pos, hint), end);
        counts[ByteClass::Hole] += from - pos;
        if (from >= end)
            break;
        const int64_t to = std::min(nextHole(file, from, hint), end);
        data += to - from;
        if (to - from > runEnd - runStart) {
            runStart = from;
            runEnd = to;
        }
        pos = to;
    }
    if (data == 0)
        return counts;
    // The cell at the middle of the longest run, within the run.
    const int64_t cellBytes = layout.cellBytes();
    // For a run 1000 to 9000 the middle is 5000 and the cell read is 4096 to 8192. For a run 5000
    // to 6000 the cell would start at 4096, before the run, so the read is clipped to 5000 to
    // 6000.
    const int64_t middle = runStart + (runEnd - runStart) / 2;
    const int64_t from = std::max(runStart, middle - middle % cellBytes);
    const int64_t n = std::min(runEnd - from, cellBytes - from % cellBytes);
    cell.resize(n);
    int64_t got = 0;
    try {
        got = file.readAt(from, cell.data(), n);
    } catch (const std::system_error &) {
        counts[ByteClass::Unreadable] += data;
        return counts;
    }
    if (got <= 0) {
        counts[ByteClass::Unreadable] += data;
        return counts;
    }
    const CellClass sampled =
        classifyCell(reinterpret_cast<const unsigned char *>(cell.data()), got);
    counts[sampled.byteClass] += data;
    // Weighted by the bytes read, not by data: the class is extended to the whole bucket, the
    // entropy measurement is not.
    counts.entropyBits = sampled.entropy * static_cast<double>(got);
    counts.measuredBytes = got;
    return counts;
}

// Needs first < last, as the end comes from bucket last - 1.
MapScanner::End MapScanner::scan(ViewedFile &file, const MapBuckets &layout, int first, int last,
                                 FileBlock &block, ReadBuffer &cell, const std::atomic<bool> &stop,
                                 BucketCounts *out) {
    prepareCellClassifier();
    std::fill(out, out + (last - first), BucketCounts{});
    const int64_t cellBytes = layout.cellBytes();
    const int64_t blockBytes = std::min(BlockBytes, MaxBlockBuckets * layout.bucketBytes);
    const int64_t to = layout.end(last - 1);
    ExtentHint hint;
    // A block's buckets as they were before it, for a scan that fails midway.
    std::array<BucketCounts, MaxBlockBuckets + 1> before;
    int64_t pos = layout.start(first);
    while (pos < to) {
        if (stop)
            return End::Stopped;
        const int64_t dataFrom = std::min(nextData(file, pos, hint), to);
        addSpan(layout, first, pos, dataFrom, ByteClass::Hole, out);
        if (dataFrom >= to)
            break;
        const int64_t dataTo = std::min(nextHole(file, dataFrom, hint), to);
        for (int64_t at = dataFrom; at < dataTo;) {
            if (stop)
                return End::Stopped;
            // Compared by subtraction, so that at + blockBytes is computed only where it stays
            // below dataTo and cannot overflow.
            int64_t blockEnd = dataTo - at <= blockBytes ? dataTo : at + blockBytes;
            // The next block then starts on a cell boundary and no cell is classified in two
            // halves. A block is longer than a cell, so blockEnd stays above at.
            if (blockEnd < dataTo)
                blockEnd -= blockEnd % cellBytes; // whole cells, but at the data's end
            const int firstInBlock = layout.bucketOf(at) - first;
            const int inBlock = layout.bucketOf(blockEnd - 1) - first - firstInBlock + 1;
            std::copy_n(out + firstInBlock, inBlock, before.begin());
            int64_t got = 0;
            try {
                got = block.load(file, at, blockEnd);
                if (got > 0)
                    block.scan([&](const char *bytes, int64_t size) {
                        classifyBytes(bytes, size, at, cellBytes, layout.bucketBytes, first, out);
                        return size;
                    });
            } catch (const std::system_error &) {
                // The scan may have counted part of the block before it threw; without this,
                // readCells would count those bytes twice.
                std::copy_n(before.begin(), inBlock, out + firstInBlock);
                if (file.length() < blockEnd)
                    return End::Shrunk; // a mapped page the file lost
                const End cells = readCells(file, layout, first, at, blockEnd, cell, stop, out);
                if (cells != End::Done)
                    return cells;
                at = blockEnd;
                continue;
            }
            if (got < blockEnd - at) {
                if (file.length() < blockEnd)
                    return End::Shrunk;
                // The file says it is longer than it reads.
                addSpan(layout, first, at + got, blockEnd, ByteClass::Unreadable, out);
            }
            at = blockEnd;
        }
        pos = dataTo;
    }
    // Holes are counted without a read, so a file cut off inside one shows no short read; the
    // length has to be asked once more.
    if (file.length() < layout.length)
        return End::Shrunk;
    // Set last, so that buckets of a stopped or shrunk scan are not marked exact.
    for (int i = 0; i < last - first; ++i)
        out[i].state = BucketState::Exact;
    return End::Done;
}
