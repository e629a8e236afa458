/*
 * Keeps a map of what each part of a file holds, filled by a background pass and read through
 * snapshot(). The pass works in rounds on its own duplicate of the file: it lays out buckets for
 * the current length, samples the unknown ones, then scans those not yet exact. Workers draw
 * claims from a shared counter and hand their results to commit(). mutex_ guards the layout, the
 * buckets and their counters; cancel_ ends the pass, stopPhase_ only the current phase. Signals
 * are queued to the object's own thread.
 */
#include "map/file_map.h"

#include "app/file_block.h"
#include "app/read_buffer.h"
#include "app/viewed_file.h"
#include "map/map_scan.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

/// One of the pass's threads: its own access to the file and its buffers.
struct FileMap::Worker {
    std::unique_ptr<ViewedFile> own; ///< a duplicate; none for the pass's own file
    ViewedFile *file = nullptr;
    FileBlock block;
    ReadBuffer cell;
    ExtentHint hint;
    std::vector<BucketCounts> out;
};

FileMap::FileMap(QObject *parent)
    : QObject(parent) {}

FileMap::~FileMap() {
    stop();
    joinPass();
}

void FileMap::setThreadCount(int threads) {
    threads_ = std::max(threads, 0);
}

void FileMap::start(ViewedFile &file) {
    forgetFile();
    try {
        // The buckets at once, all unknown: a snapshot taken now has the file's.
        const int64_t length = file.length();
        {
            const std::lock_guard lock(mutex_);
            rebucket(length);
        }
        source_ = file.duplicate();
    } catch (const std::exception &) {
        source_.reset();
    }
    if (source_) {
        launch();
        return;
    }
    // No thread-safe access: the sampled map, here and now.
    try {
        const MapBuckets layout = snapshot().layout();
        ExtentHint hint;
        ReadBuffer cell;
        // Collected aside and committed in one go, so that a sample that throws leaves an empty
        // map instead of a half-filled one.
        std::vector<BucketCounts> sampled;
        sampled.reserve(static_cast<size_t>(layout.count));
        for (int b = 0; b < layout.count; ++b)
            sampled.push_back(MapSampler::sample(file, layout, b, hint, cell));
        commit(0, sampled.data(), layout.count);
    } catch (const std::exception &) {
        clearBuckets();
    }
    notifyChanged();
}

// The order matters: the pass reads source_ until it is joined, and the new generation_ keeps a
// finished() it has already queued from being emitted.
void FileMap::forgetFile() {
    stop();
    joinPass();
    ++generation_;
    source_.reset();
    clearBuckets();
}

void FileMap::clearBuckets() {
    const std::lock_guard lock(mutex_);
    layout_ = MapBuckets();
    buckets_.clear();
    recount();
}

// Only asks the pass to end and does not wait. cancel_ is set first because runPass() clears
// stopPhase_ and then tests cancel_: if that clearing wipes out this request, the test still sees
// it.
void FileMap::stop() {
    cancel_ = true;
    stopPhase_ = true;
}

void FileMap::close() {
    forgetFile();
    notifyChanged();
}

// Does nothing without a duplicate of the file or while an uncancelled pass runs. Otherwise
// another pass follows the old one and, if the length is unchanged, keeps the buckets already
// known.
void FileMap::resume() {
    if (!source_ || (!cancel_ && running()))
        return;
    joinPass();
    launch();
}

void FileMap::lengthChanged() {
    if (!source_ || cancel_)
        return;
    {
        const std::lock_guard lock(mutex_);
        if (running_) {
            recheckLength_ = true;
            return;
        }
    }
    joinPass();
    launch();
}

bool FileMap::running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

MapSnapshot FileMap::snapshot() const {
    const std::lock_guard lock(mutex_);
    return {layout_, buckets_};
}

bool FileMap::waitForSampled(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !running_ || sampled_ == layout_.count; });
}

bool FileMap::waitForIdle(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !running_; });
}

// The old pass must be joined first, since assigning to a joinable std::thread ends the program.
// running_ is set before the thread starts, so that a caller waiting right afterwards does not
// take the map for idle.
void FileMap::launch() {
    cancel_ = false;
    stopPhase_ = false;
    {
        const std::lock_guard lock(mutex_);
        running_ = true;
        recheckLength_ = false;
    }
    pass_ = std::thread([this] { runPass(); });
}

// Never call this with mutex_ held: the pass needs the mutex to finish.
void FileMap::joinPass() {
    if (pass_.joinable())
        pass_.join();
}

void FileMap::runPass() {
    const uint64_t generation = generation_;
    const int wanted = threads_;
    const auto threads = static_cast<size_t>(
        wanted > 0 ? wanted : std::max(1U, std::thread::hardware_concurrency()));
    std::vector<Worker> workers(1);
    workers[0].file = source_.get();
    bool complete = false;
    try {
        // The workers' own duplicates; fewer workers where the system gives fewer.
        while (workers.size() < threads) {
            std::unique_ptr<ViewedFile> own = source_->duplicate();
            if (!own)
                break;
            Worker &worker = workers.emplace_back();
            // Taken before the move, which empties own.
            worker.file = own.get();
            worker.own = std::move(own);
        }
    } catch (const std::exception &) {
    }
    while (!cancel_) {
        int64_t length = 0;
        try {
            length = source_->length();
        } catch (const std::exception &) {
            break;
        }
        {
            const std::lock_guard lock(mutex_);
            rebucket(length);
            recheckLength_ = false;
        }
        notifyChanged();
        shrunk_ = false;
        stopPhase_ = false;
        if (cancel_)
            break;
        samplePhase(workers);
        if (!cancel_ && !shrunk_)
            exactPhase(workers);
        if (cancel_)
            break;
        if (shrunk_)
            continue;
        try {
            length = source_->length();
        } catch (const std::exception &) {
            break;
        }
        const std::lock_guard lock(mutex_);
        // If one of the three fails, another round rebuckets for the length it reads and measures
        // only the buckets not yet exact.
        if (length == layout_.length && !recheckLength_ && exact_ == layout_.count) {
            complete = true;
            break;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    progress_.notify_all();
    notifyChanged();
    if (complete)
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // This runs later, on the object's thread; if another file was started or the map
                // closed by then, the generation differs and nothing is emitted.
                if (generation == generation_)
                    emit finished();
            },
            Qt::QueuedConnection);
}

// Runs work on workers[0] in the calling thread and on the others in threads of their own, and
// returns when all are done. With 8 workers and 3 claims it starts 2 extra threads. An exception
// leaving a thread's function would end the program, so it cancels the pass instead.
template <typename Work>
void FileMap::runWorkers(std::vector<Worker> &workers, size_t wanted, Work work) {
    const size_t count = std::min(workers.size(), std::max<size_t>(wanted, 1));
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    const auto guarded = [this, &work](Worker &worker) {
        try {
            work(worker);
        } catch (const std::exception &) {
            // The file could not tell its length or extents: the pass ends.
            cancel_ = true;
            stopPhase_ = true;
        }
    };
    for (size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(guarded, std::ref(workers[i]));
        } catch (const std::system_error &) {
            break; // no more threads: the others share the work
        }
    }
    guarded(workers[0]);
    for (std::thread &thread : threads)
        thread.join();
}

void FileMap::samplePhase(std::vector<Worker> &workers) {
    std::vector<int> todo;
    MapBuckets layout;
    {
        const std::lock_guard lock(mutex_);
        layout = layout_;
        for (int b = 0; b < layout_.count; ++b)
            if (buckets_[static_cast<size_t>(b)].state == BucketState::Unknown)
                todo.push_back(b);
    }
    std::atomic<size_t> next = 0;
    const size_t claims = (todo.size() + SampleClaimBuckets - 1) / SampleClaimBuckets;
    runWorkers(workers, claims, [&](Worker &worker) {
        worker.hint = ExtentHint(); // the file's extents may have changed since
        for (;;) {
            const size_t first = next.fetch_add(SampleClaimBuckets);
            if (first >= todo.size() || stopPhase_)
                return;
            const size_t last = std::min(todo.size(), first + SampleClaimBuckets);
            for (size_t i = first; i < last; ++i) {
                if (stopPhase_)
                    return;
                const BucketCounts counts =
                    MapSampler::sample(*worker.file, layout, todo[i], worker.hint, worker.cell);
                commit(todo[i], &counts, 1);
            }
            notifyChanged();
        }
    });
}

void FileMap::exactPhase(std::vector<Worker> &workers) {
    // Claims: runs of buckets not exact yet, ExactClaimBytes of them at most.
    std::vector<std::pair<int, int>> claims;
    MapBuckets layout;
    {
        const std::lock_guard lock(mutex_);
        layout = layout_;
        // A bucket larger than ExactClaimBytes makes the division 0 and becomes a claim of its
        // own.
        const int perClaim =
            static_cast<int>(std::max<int64_t>(1, ExactClaimBytes / layout.bucketBytes));
        // With 4 buckets per claim, 10 buckets and number 3 already exact, the claims are 0 to 2,
        // 4 to 7 and 8 to 9.
        for (int b = 0; b < layout_.count;) {
            if (buckets_[static_cast<size_t>(b)].state == BucketState::Exact) {
                ++b;
                continue;
            }
            int end = b + 1;
            while (end < layout_.count && end - b < perClaim &&
                   buckets_[static_cast<size_t>(end)].state != BucketState::Exact)
                ++end;
            claims.emplace_back(b, end);
            b = end;
        }
    }
    std::atomic<size_t> next = 0;
    runWorkers(workers, claims.size(), [&](Worker &worker) {
        for (;;) {
            const size_t claim = next.fetch_add(1);
            if (claim >= claims.size() || stopPhase_)
                return;
            const auto [first, last] = claims[claim];
            worker.out.resize(static_cast<size_t>(last - first));
            const MapScanner::End end =
                MapScanner::scan(*worker.file, layout, first, last, worker.block, worker.cell,
                                 stopPhase_, worker.out.data());
            if (end == MapScanner::End::Shrunk) {
                shrunk_ = true;
                stopPhase_ = true;
            }
            // A claim cut short is not committed; its buckets keep their earlier counts and stay
            // due for a whole scan.
            if (end != MapScanner::End::Done)
                return;
            commit(first, worker.out.data(), last - first);
            notifyChanged();
        }
    });
    for (Worker &worker : workers)
        worker.block.clear(); // no mapping of the file kept between rounds
}

// Call with mutex_ held. Counts carry over only to buckets at least as large as the old ones, by
// adding up the old buckets each covers: going from 4096 to 8192 bytes, new bucket 1 is the sum of
// old 2 and 3.
void FileMap::rebucket(int64_t length) {
    const MapBuckets next = MapBuckets::forLength(length);
    if (next == layout_)
        return;
    const MapBuckets &old = layout_;
    std::vector<BucketCounts> kept(static_cast<size_t>(next.count));
    if (old.count > 0 && next.bucketBytes >= old.bucketBytes) {
        const int64_t shared = std::min(old.length, next.length);
        const bool cellsAlike = next.cellBytes() == old.cellBytes();
        // Only buckets within both lengths carry over: with 4096-byte buckets and a file grown
        // from 10000 to 11000 bytes, 0 and 1 stay and 2 is measured anew.
        for (int b = 0; b < next.count && next.end(b) <= shared; ++b) {
            // The old buckets that make up this one, which must end where it ends.
            const int from = old.bucketOf(next.start(b));
            const int to = old.bucketOf(next.end(b) - 1);
            if (old.end(to) != next.end(b))
                break;
            BucketCounts merged;
            // Classes were measured cell by cell, so with another cell size even exact counts pass
            // for samples only and are scanned again.
            merged.state = cellsAlike ? BucketState::Exact : BucketState::Sampled;
            for (int o = from; o <= to; ++o) {
                const BucketCounts &part = buckets_[static_cast<size_t>(o)];
                merged.add(part);
                // The enum runs Unknown, Sampled, Exact, so min gives the state of the least known
                // part: exact and sampled merge to sampled.
                merged.state = std::min(merged.state, part.state);
            }
            if (merged.state != BucketState::Unknown)
                kept[static_cast<size_t>(b)] = merged;
        }
    }
    layout_ = next;
    buckets_ = std::move(kept);
    recount();
}

void FileMap::commit(int first, const BucketCounts *counts, int count) {
    {
        const std::lock_guard lock(mutex_);
        for (int i = 0; i < count; ++i) {
            BucketCounts &bucket = buckets_[static_cast<size_t>(first) + static_cast<size_t>(i)];
            // The counters move by the difference between new and old state, so the bucket is
            // overwritten last: sampled to exact leaves sampled_ alone and adds 1 to exact_.
            sampled_ +=
                (counts[i].state != BucketState::Unknown) - (bucket.state != BucketState::Unknown);
            exact_ +=
                (counts[i].state == BucketState::Exact) - (bucket.state == BucketState::Exact);
            bucket = counts[i];
        }
    }
    progress_.notify_all();
}

// Call with mutex_ held whenever buckets_ is replaced as a whole.
void FileMap::recount() {
    sampled_ = exact_ = 0;
    for (const BucketCounts &b : buckets_) {
        sampled_ += b.state != BucketState::Unknown ? 1 : 0;
        exact_ += b.state == BucketState::Exact ? 1 : 0;
    }
}

void FileMap::notifyChanged() {
    if (changePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a change made while the slots run queues another.
            changePending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}
