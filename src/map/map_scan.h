#pragma once

#include "app/read_buffer.h"
#include "map/bucket_counts.h"
#include "map/map_layout.h"

#include <atomic>
#include <cstdint>

class FileBlock;
class ViewedFile;

/// What a walk of the file's extents has learnt, kept from one bucket to the
/// next so that a file without holes costs two questions, not two a bucket:
/// [dataFrom, dataTo) is data, [holeFrom, holeTo) a hole.
struct ExtentHint {
    int64_t dataFrom = 0, dataTo = 0;
    int64_t holeFrom = 0, holeTo = 0;
};

/// The sampled counts of a bucket: its holes from the file's extents (up to
/// MaxSampleRuns runs of data; the rest of the bucket is taken for data), and
/// one cell read from the middle of its longest run of data, whose class all
/// its data is given. A failed read makes the data unreadable. Throws only
/// what asking the extents throws.
struct MapSampler {
    static constexpr int MaxSampleRuns = 16;

    static BucketCounts sample(ViewedFile &file, const MapBuckets &layout, int bucket,
                               ExtentHint &hint, ReadBuffer &cell);
};

/// The exact pass over the buckets [first, last) of layout: every byte of
/// their data read (through block: mapped where the file maps) and classified
/// cell by cell, the holes counted from the extents, unread. A read that
/// fails is tried again cell by cell, and the cells that still fail count as
/// unreadable; nothing is thrown for them.
struct MapScanner {
    /// The bytes read at a time: 1 MiB, or 64 buckets where they are smaller.
    static constexpr int64_t BlockBytes = int64_t{1} << 20;
    static constexpr int MaxBlockBuckets = 64;

    enum class End {
        Done,    ///< out holds the buckets' exact counts
        Stopped, ///< stop was set: out is incomplete
        Shrunk,  ///< the file is shorter than layout now: out is incomplete
    };

    /// Fills out[0, last - first). Looks at stop before every block. Throws
    /// what asking the file's length throws.
    static End scan(ViewedFile &file, const MapBuckets &layout, int first, int last,
                    FileBlock &block, ReadBuffer &cell, const std::atomic<bool> &stop,
                    BucketCounts *out);
};
