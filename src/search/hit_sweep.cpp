/*
 * Searches a range of a file with several threads, for the first hit, the last hit or a tally of
 * them all. Workers take claims, runs of hit starts, from a shared cursor that moves forward, or
 * backward for the last hit, and each reads through its own duplicate of the file. commit puts
 * tallied claims back in order before takeHits hands their offsets over; for a single hit the
 * lowest claim index wins. The mutex guards the cursor, the results and the count of running
 * threads. finish joins the threads before it gathers the result.
 */
#include "search/hit_sweep.h"

#include "app/file_block.h"
#include "app/viewed_file.h"
#include "search/block_walk.h"
#include "search/hit_tally.h"

#include <algorithm>
#include <chrono>
#include <system_error>

// The threads use this object's members, so they must end before those are destroyed; threads
// already joined by finish are skipped.
HitSweep::~HitSweep() {
    stop();
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
}

// Returns false, with no thread running, when not even one duplicate of the file or one thread
// could be had; fewer than wanted are accepted.
bool HitSweep::start(ViewedFile &file, const SearchNeedle &needle, const Request &request) {
    needle_ = needle;
    request_ = request;
    // With claims at least as long as the longest hit, a hit that starts in one claim reaches no
    // further than the length of the next.
    request_.claimBytes = std::max(request.claimBytes, needle.maxLength());
    cursor_ = request.goal == Goal::Last ? request.to : request.from;
    const int64_t span = std::max<int64_t>(0, request.to - request.from);
    const int64_t wanted = request.threads > 0
                               ? request.threads
                               : std::max<int64_t>(1, std::thread::hardware_concurrency());
    // No more threads than claims, rounded up: a span of 10 bytes in claims of 4 gives at most 3,
    // and an empty span still gives 1.
    const int64_t count = std::max<int64_t>(
        1, std::min(wanted, (span + request_.claimBytes - 1) / request_.claimBytes));
    // Where data lies is asked as claims are taken; a needle that zeros match
    // has hits in the holes too, which its claims cover.
    if (needle.zeroLength() == 0) {
        // Without this duplicate extents_ stays null, and takeClaim then hands out the whole range
        // without skipping holes.
        scout_ = file.duplicate();
        if (scout_)
            extents_ = std::make_unique<DataMap>(*scout_, request.length);
    }
    for (int64_t i = 0; i < count; ++i) {
        std::unique_ptr<ViewedFile> own = file.duplicate();
        if (!own)
            break;
        Worker &worker = workers_.emplace_back();
        worker.file = std::move(own);
        worker.block = std::make_unique<FileBlock>();
        // Each worker marks flags of its own, so marking needs no lock; finish merges them. They
        // cover the whole file, rounded up: 10 bytes in stretches of 4 need 3 flags.
        if (request.stretchBytes > 0 && request.goal == Goal::Tally) {
            worker.stretches.stretchBytes = request.stretchBytes;
            worker.stretches.hit.assign(
                static_cast<size_t>((request.length + request.stretchBytes - 1) /
                                    request.stretchBytes),
                false);
        }
    }
    if (workers_.empty())
        return false;
    // Threads start only once workers_ is complete, because each keeps a reference into it for its
    // whole run.
    for (Worker &worker : workers_) {
        {
            const std::lock_guard lock(mutex_);
            // Counted before the thread exists, so that wait cannot see 0 while a started thread
            // has yet to work.
            ++running_;
        }
        try {
            threads_.emplace_back([this, &worker] { work(worker); });
        } catch (const std::system_error &) {
            // No more threads: those started share the claims.
            const std::lock_guard lock(mutex_);
            --running_;
            break;
        }
    }
    if (threads_.empty()) {
        workers_.clear();
        return false;
    }
    return true;
}

// A Range returned as it was made means that nothing is left; work sees its negative index.
// Indexes rise in the order of the search, so for the last hit claim 0 lies at the end of the
// range.
HitSweep::Range HitSweep::takeClaim() {
    const std::lock_guard lock(mutex_);
    const int64_t n = needle_->maxLength();
    const int64_t bytes = request_.claimBytes;
    Range claim;
    if (request_.goal == Goal::Last) {
        int64_t end = cursor_;
        if (extents_ && end > request_.from) {
            // The hits that start before end reach its n - 1 bytes past it; no
            // hit starts at or after the end of the data before there.
            const DataMap::Span data = extents_->dataBefore(addClamped(end, n - 1));
            end = std::min(end, data.end);
        }
        if (end <= request_.from)
            return claim;
        claim = {claims_++, std::max(request_.from, end - bytes), end};
        // A skipped hole counts as done at once; work adds the claim's own bytes when it has been
        // searched.
        done_ += cursor_ - end;
        cursor_ = claim.from;
        return claim;
    }
    int64_t start = cursor_;
    if (extents_ && start < request_.to) {
        // The first start whose hit can reach the next data.
        const DataMap::Span data = extents_->dataFrom(start);
        // With n = 4 and data from 1000, the start moves up to 997, whose four bytes end at 1000.
        // The max keeps it from falling back behind the cursor.
        start = std::max(start, data.start - (n - 1));
    }
    if (start >= request_.to)
        return claim;
    claim = {claims_++, start, std::min(request_.to, addClamped(start, bytes))};
    // Makes the entries of this claim and those before it exist, since roomLeft indexes them while
    // the claim is still being tallied.
    if (request_.goal == Goal::Tally)
        results_.resize(static_cast<size_t>(claims_));
    done_ += start - cursor_;
    cursor_ = claim.to;
    return claim;
}

// An exception that left the thread's function would end the program, so failures are turned into
// an error code for finish to report; one without a system code becomes EIO.
void HitSweep::work(Worker &worker) {
    try {
        for (;;) {
            if (stop_)
                break;
            const Range claim = takeClaim();
            // Claims are taken in order: past the one that holds the hit, all are.
            if (claim.index < 0 || claim.index > best_)
                break;
            if (request_.goal == Goal::Tally)
                tallyClaim(worker, claim);
            else
                findInClaim(worker, claim);
            done_ += claim.to - claim.from;
        }
    } catch (const std::system_error &e) {
        failed(e.code().value());
    } catch (const std::exception &) {
        failed(EIO);
    }
    // No mapping of the file outlives the pass.
    worker.block->clear();
    {
        // wait tests the count under the same lock, so the change cannot slip in between its test
        // and its sleep and leave the wake-up unheard.
        const std::lock_guard lock(mutex_);
        --running_;
    }
    ended_.notify_all();
}

void HitSweep::failed(int code) {
    int none = 0;
    // Succeeds only while error_ is still 0, so the first failure is the one reported.
    error_.compare_exchange_strong(none, code);
    stop_ = true;
}

void HitSweep::tallyClaim(Worker &worker, const Range &claim) {
    const int64_t from = claim.from, to = claim.to;
    const int64_t i = claim.index;
    HitTally tally(*needle_, roomLeft(i, 0),
                   worker.stretches.stretchBytes > 0 ? &worker.stretches : nullptr);
    tally.setRoomLeft([this, i](int64_t listed) { return roomLeft(i, listed); });
    FileBlock &block = *worker.block;
    BlockWalk walk(*worker.file, *needle_, request_.length, request_.blockBytes);
    // Both callbacks that take hits return false, so that the walk goes on to the claim's end: a
    // tally needs every hit.
    const BlockWalk::End end = walk.run(
        from, to,
        [&](int64_t start, int64_t stop) { return block.load(*worker.file, start, stop); },
        [&](int64_t, int64_t) { return !stop_; },
        [&](int64_t start, int64_t inHole) {
            tally.addHole(start, inHole);
            return false;
        },
        [&](int64_t start, int64_t, int64_t ownedEnd) {
            tally.addBlock(block, start, ownedEnd);
            return false;
        });
    // Not committed, the claim stays incomplete and holds back those after it, so orderedCount_
    // takes in whole claims only.
    if (end == BlockWalk::End::Cancelled)
        return;
    Claim result;
    result.complete = true;
    result.count = tally.count();
    result.kept = std::move(tally.kept());
    commit(claim.index, std::move(result));
}

void HitSweep::findInClaim(Worker &worker, const Range &claim) {
    const int64_t from = claim.from, to = claim.to, i = claim.index;
    const bool last = request_.goal == Goal::Last;
    std::optional<SearchHit> hit;
    FileBlock &block = *worker.block;
    BlockWalk walk(*worker.file, *needle_, request_.length, request_.blockBytes);
    const SearchNeedle &needle = *needle_;
    // For the first hit a callback's true ends the walk; for the last one the walk goes on, and a
    // later hit replaces the one before.
    walk.run(
        from, to,
        [&](int64_t start, int64_t stop) { return block.load(*worker.file, start, stop); },
        // A claim past the one that holds the hit is read no further.
        [&](int64_t, int64_t) { return !stop_ && i <= best_; },
        [&](int64_t start, int64_t inHole) {
            // Zeros lie at every start of the hole.
            if (needle.startsIn(start, inHole) == 0)
                return false;
            const int64_t at =
                last ? needle.lastStart(start, inHole) : needle.firstStart(start, inHole);
            hit = SearchHit{at, needle.zeroLength()};
            return !last;
        },
        [&](int64_t start, int64_t, int64_t ownedEnd) {
            int64_t length = 0;
            const int64_t m = block.scan([&](const char *bytes, int64_t size) {
                const int64_t at = last ? needle.findLast(bytes, size, ownedEnd - start, start)
                                        : needle.find(bytes, size, 0, start);
                if (at >= 0)
                    length = needle.matchAt(bytes, size, at, start);
                return at;
            });
            // A hit past the claim's starts is the next claim's.
            if (m < 0 || start + m >= to)
                return false;
            hit = SearchHit{start + m, length};
            return !last;
        });
    // After a stop the walk may have covered only part of the claim, so its hit need not be the
    // last one there.
    if (!hit || stop_)
        return;
    const std::lock_guard lock(mutex_);
    // Claims can finish out of order: if 3 and 5 both hold a hit, that of 3 stands, whichever
    // comes first.
    if (i < best_) {
        best_ = i;
        bestHit_ = hit;
    }
}

// How many more hits claim i may list; 0 or less means the list is full. With keep 100, 50 already
// in order, 20 listed by earlier claims and 5 by this one, 25 are left. Earlier claims may still
// find more, so this can be too high, and commit cuts the excess.
int64_t HitSweep::roomLeft(int64_t i, int64_t listed) {
    if (request_.keep <= 0)
        return 0;
    const std::lock_guard lock(mutex_);
    // Published for the claims after this one, which subtract it from their own room.
    results_[static_cast<size_t>(i)].listing = listed;
    // The hits before this claim's are at least those listed before it.
    int64_t before = listed_ + static_cast<int64_t>(pending_.size());
    for (int64_t j = committed_; j < i; ++j) {
        const Claim &earlier = results_[static_cast<size_t>(j)];
        before += earlier.complete ? static_cast<int64_t>(earlier.kept.size()) : earlier.listing;
    }
    return request_.keep - before - listed;
}

// Stores a finished claim and moves on all that are now complete without a gap. If claim 2 ends
// before claim 1, it waits here; when 1 arrives, both go to pending_ in file order.
void HitSweep::commit(int64_t i, Claim claim) {
    const std::lock_guard lock(mutex_);
    if (static_cast<int64_t>(results_.size()) <= i)
        results_.resize(static_cast<size_t>(i) + 1);
    results_[static_cast<size_t>(i)] = std::move(claim);
    while (committed_ < static_cast<int64_t>(results_.size()) &&
           results_[static_cast<size_t>(committed_)].complete) {
        Claim &next = results_[static_cast<size_t>(committed_)];
        // All hits are counted, also those for which the list has no room, so the total can exceed
        // keep.
        orderedCount_ += next.count;
        const int64_t room = request_.keep - listed_ - static_cast<int64_t>(pending_.size());
        const auto take = static_cast<std::ptrdiff_t>(
            std::clamp<int64_t>(room, 0, static_cast<int64_t>(next.kept.size())));
        pending_.insert(pending_.end(), next.kept.begin(), next.kept.begin() + take);
        next.kept = {};
        ++committed_;
    }
}

// True once every thread has ended, false when the time runs out first, so a caller can poll with
// it.
bool HitSweep::wait(int ms) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return running_ == 0; });
}

// Only raises the flag and returns; the workers notice it between claims and during their walks.
void HitSweep::stop() {
    stop_ = true;
}

std::vector<int64_t> HitSweep::takeHits() {
    const std::lock_guard lock(mutex_);
    // What leaves pending_ is added to listed_, so their sum, which roomLeft and commit subtract
    // from keep, stays the same.
    listed_ += static_cast<int64_t>(pending_.size());
    return std::exchange(pending_, {});
}

int64_t HitSweep::orderedCount() const {
    const std::lock_guard lock(mutex_);
    return orderedCount_;
}

HitSweep::Result HitSweep::finish() {
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
    Result result;
    result.error = error_;
    // failed raises stop_ too, so only a stop without an error counts as one that was asked for.
    result.stopped = stop_ && result.error == 0;
    const std::lock_guard lock(mutex_);
    result.count = orderedCount_;
    result.hit = bestHit_;
    // Different workers may have found hits in the same stretch, so a flag is set if any of them
    // set it.
    if (request_.goal == Goal::Tally && request_.stretchBytes > 0 && !workers_.empty()) {
        result.stretches = std::move(workers_.front().stretches);
        for (size_t w = 1; w < workers_.size(); ++w)
            for (size_t k = 0; k < result.stretches.hit.size(); ++k)
                if (workers_[w].stretches.hit[k])
                    result.stretches.hit[k] = true;
    }
    return result;
}
