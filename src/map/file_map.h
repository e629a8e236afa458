#pragma once

#include "map/bucket_counts.h"
#include "map/map_layout.h"
#include "map/map_snapshot.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ViewedFile;

/// The file map: the class of every stretch of the open file, in
/// MapBuckets::MaxBuckets buckets at most whatever the file's size, made by a
/// pass of its own off the caller's thread. The pass first samples every
/// bucket (the file's extents, and one cell of data a bucket: a bounded number
/// of small reads spread over the data), so that the whole map is there at
/// once, then reads all the data once and makes bucket after bucket exact, on
/// one thread per core.
///
/// The pass reads through duplicates of the file (ViewedFile::duplicate), never
/// through the caller's object, which it does not keep: the caller may go on
/// reading its file, and close it, while the pass runs. A file that cannot be
/// duplicated is sampled at once on the caller's thread, within the same
/// bounded reads, and stays sampled: there is no thread-safe way to read it.
///
/// It follows the file's length: a pass that finds the file shorter (a short
/// read, or the length asked after each stretch it reads) stops at the new end,
/// re-buckets and goes on; a longer file is re-bucketed when the pass has been
/// through the length it began with, and the new bytes are mapped. Buckets
/// that lie wholly in what both lengths share keep what the pass knew of them
/// when the bucket size stays or grows. A file that grows after the pass ended
/// is followed once lengthChanged() is called.
///
/// A read that fails makes the cells it covers unreadable in the map, and
/// that is all: the pass tells the user nothing.
///
/// Hand-over to the GUI thread: the FileMap lives on the thread that made it
/// (the GUI's), whose event loop delivers its signals. changed() is queued from
/// the pass's threads and coalesced (one pending at a time); a listener takes a
/// snapshot() when it handles it, or when it paints. start(), resume(),
/// lengthChanged(), close() and the destructor belong to the thread that owns the map;
/// stop(), running(), snapshot() and the waits may be called from any thread.
class FileMap : public QObject {
    Q_OBJECT

public:
    /// The buckets a worker claims at a time while sampling, and the bytes of
    /// buckets it claims at a time for the exact pass (one bucket at least).
    static constexpr int SampleClaimBuckets = 16;
    static constexpr int64_t ExactClaimBytes = int64_t{8} << 20;

    explicit FileMap(QObject *parent = nullptr);
    /// Stops the pass and waits for its threads (see stop()).
    ~FileMap() override;
    FileMap(const FileMap &) = delete;
    FileMap &operator=(const FileMap &) = delete;

    /// The threads of the passes to come; 0 (the default) for one per core.
    void setThreadCount(int threads);

    /// Maps file from scratch: stops the pass there was and waits for its
    /// threads, empties the map and starts a pass over file (or samples it at
    /// once where it cannot be duplicated). file need not outlive the call.
    /// On return the map has the file's buckets, none sampled yet. Throws
    /// nothing: what the file cannot tell leaves the map empty.
    void start(ViewedFile &file);
    /// Stops the pass and returns at once; its threads end within a block's
    /// read (1 MiB) and scan. The map keeps what the pass had made.
    void stop();
    /// The file was closed: stops the pass, waits for its threads (a block's
    /// read and scan) and lets go of the file's duplicate, so that no
    /// descriptor of a closed file stays open; the map is empty, as before
    /// the first start(). resume() and lengthChanged() do nothing after it.
    void close();
    /// Goes on with the map after stop() (the strip shown again): a pass over
    /// the length the file has now that reads only the buckets not exact yet.
    /// Waits for the stopped pass's threads. Nothing while a pass runs, or
    /// for a file that cannot be duplicated.
    void resume();
    /// The file's length may have changed (a listener of lengthChanged): the
    /// map re-buckets and maps the new bytes, by a new pass if none runs.
    /// Nothing for a file that cannot be duplicated, or after stop().
    void lengthChanged();

    /// A pass runs (or its threads have not ended yet after stop()).
    bool running() const;
    /// The map as it is now.
    MapSnapshot snapshot() const;

    /// For tools and tests, which have no event loop to wait in: blocks until
    /// every bucket is sampled, or no pass runs; false after timeoutMs.
    bool waitForSampled(int timeoutMs) const;
    /// Blocks until no pass runs (it ended, or was stopped); false after timeoutMs.
    bool waitForIdle(int timeoutMs) const;

signals:
    /// Buckets were sampled, made exact or re-bucketed. Coalesced: several
    /// changes may come as one signal.
    void changed();
    /// A pass ended with every bucket exact.
    void finished();

private:
    struct Worker;

    void launch();
    void joinPass();
    /// Stops the pass, waits for its threads, lets go of the file's duplicate
    /// and empties the map, without telling it.
    void forgetFile();
    /// No buckets: the layout of no file. Mutex not held.
    void clearBuckets();
    /// The pass's own thread: rounds of sampling and exact reading until the
    /// map is exact for the length the file has at the end of one.
    void runPass();
    /// Runs work(worker) on up to `wanted` workers at once, this thread one of them.
    template <typename Work>
    void runWorkers(std::vector<Worker> &workers, size_t wanted, Work work);
    void samplePhase(std::vector<Worker> &workers);
    void exactPhase(std::vector<Worker> &workers);
    /// The buckets for length, keeping what the map knew that still holds. Mutex held.
    void rebucket(int64_t length);
    /// Puts counts for buckets [first, first + count) in the map. Mutex not held.
    void commit(int first, const BucketCounts *counts, int count);
    void recount();
    void notifyChanged();

    std::atomic<int> threads_ = 0;
    std::unique_ptr<ViewedFile> source_; ///< the pass's own duplicate, kept between passes
    std::thread pass_;
    std::atomic<bool> cancel_ = false;
    std::atomic<bool> stopPhase_ = false; ///< the workers stop: cancelled, or the file shrank
    std::atomic<bool> shrunk_ = false;
    std::atomic<bool> changePending_ = false;
    std::atomic<uint64_t> generation_ =
        0; ///< of start(): a late finished() of an old pass is dropped

    mutable std::mutex mutex_;
    mutable std::condition_variable progress_;
    MapBuckets layout_;
    std::vector<BucketCounts> buckets_;
    int sampled_ = 0, exact_ = 0;
    bool running_ = false;
    bool recheckLength_ = false; ///< lengthChanged() while the pass ran
};
