#pragma once

#include "search/file_search.h"
#include "search/search_needle.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DataMap;
class FileBlock;
class ViewedFile;

/// A pass of a needle over the starts [from, to) of the file on every core:
/// the stretch cut into claims of claimBytes starts, which threads take in
/// order, each reading its claim (and the needle's length - 1 bytes past it)
/// through a duplicate of the file of its own (ViewedFile::duplicate), holes
/// skipped, as the file search's walk reads (BlockWalk). A hit is its claim's
/// whose start lies in it, so one that straddles the seam between two claims
/// is found once.
///
/// A claim begins where the file's data begins (its extents, asked as it is
/// taken): a hole between two claims is passed over, not cut into claims, so
/// that a sparse file of terabytes costs a claim for each stretch of data. A
/// needle that zeros match is hit inside holes, whose claims are all cut.
///
/// Its goal is one of:
/// - Tally (Count, Find all): every hit counted; the first `keep` of them
///   listed in file order, handed over as claims complete in turn
///   (takeHits); the stretches that hold a hit marked when asked for.
/// - First (Find next beyond its first MiB): the first hit; claims past one
///   that holds a hit are not read.
/// - Last (Find previous): the last hit; the claims are taken from the end.
///
/// The owner's thread starts the pass, waits for it in slices (wait), during
/// which it may take the hits listed so far and ask how far it has come, and
/// collects the result (finish). stop() may come from any thread: the threads
/// end within a block's read and scan. A read that fails ends the pass with
/// its error code; a file that shrinks meanwhile is searched as far as it
/// still reaches.
class HitSweep {
public:
    static constexpr int64_t DefaultClaimBytes = FileSearch::ClaimBytes;

    enum class Goal { Tally, First, Last };
    struct Request {
        Goal goal = Goal::Tally;
        int64_t from = 0, to = 0; ///< the starts
        int64_t length = 0;       ///< the file's length when the search began
        int64_t blockBytes = FileSearch::SearchBlockBytes;
        int64_t claimBytes = DefaultClaimBytes;
        int threads = 0; ///< 0: one per core
        /// Tally: the offsets to list, in file order.
        int64_t keep = 0;
        /// Tally: the stretches' size (HitStretches); 0: none asked for.
        int64_t stretchBytes = 0;
    };
    struct Result {
        bool stopped = false;         ///< stop() ended it before its end
        int error = 0;                ///< a read failed with this errno: the pass ended there
        int64_t count = 0;            ///< Tally: every hit
        std::optional<SearchHit> hit; ///< First, Last
        HitStretches stretches;
    };

    HitSweep() = default;
    /// Stops the pass and waits for its threads.
    ~HitSweep();
    HitSweep(const HitSweep &) = delete;
    HitSweep &operator=(const HitSweep &) = delete;

    /// Starts the pass over file, whose duplicates the threads read; needle
    /// (and its matcher) must outlive the pass. False when the file gives no
    /// duplicate: nothing was started. Throws what the duplicate throws.
    bool start(ViewedFile &file, const SearchNeedle &needle, const Request &request);
    /// Waits until the pass has ended, at most ms milliseconds: whether it has.
    bool wait(int ms);
    void stop();
    /// The starts covered so far, of request.to - request.from.
    int64_t done() const { return done_; }
    /// Tally: the listed offsets that have come in file order since the last call.
    std::vector<int64_t> takeHits();
    /// Tally: the hits of the claims that came in file order so far.
    int64_t orderedCount() const;
    /// Waits for the threads and gives what the pass found.
    Result finish();

private:
    struct Claim {
        bool complete = false;
        int64_t count = 0;
        std::vector<int64_t> kept;
        /// While it runs: the offsets it has listed so far.
        int64_t listing = 0;
    };
    /// One of the pass's threads: its own access to the file, its block
    /// (whose mapped window serves the claims that fall in it), its marks.
    struct Worker {
        std::unique_ptr<ViewedFile> file;
        std::unique_ptr<FileBlock> block;
        HitStretches stretches;
    };

    /// A claim's number in the order of claims (file order; for Last from
    /// the end) and its starts.
    struct Range {
        int64_t index = -1;
        int64_t from = 0, to = 0;
    };

    void work(Worker &worker);
    /// The next claim, index -1 when none is left.
    Range takeClaim();
    void tallyClaim(Worker &worker, const Range &claim);
    void findInClaim(Worker &worker, const Range &claim);
    /// Tally: claim i is complete; the claims now complete in turn are handed over.
    void commit(int64_t i, Claim claim);
    /// Tally: the offsets claim i may still list, having listed `listed`:
    /// the cap less those listed before it, handed over or not, so that the
    /// claims that run at once list no more than the cap between them.
    int64_t roomLeft(int64_t i, int64_t listed);
    void failed(int code);

    std::optional<SearchNeedle> needle_;
    Request request_;
    std::vector<Worker> workers_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_ = false;
    std::atomic<int64_t> done_ = 0;
    std::atomic<int> error_ = 0;
    /// First, Last: the lowest claim that holds a hit, and that hit.
    std::atomic<int64_t> best_ = INT64_MAX;

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    /// Where the next claim is looked for: the claims taken cover the starts
    /// before it (for Last, from it on). Under mutex_, with the scout's file,
    /// which asks where data lies.
    int64_t cursor_ = 0;
    int64_t claims_ = 0; ///< taken so far
    std::unique_ptr<ViewedFile> scout_;
    std::unique_ptr<DataMap> extents_;
    std::vector<Claim> results_;
    int64_t committed_ = 0; ///< claims handed over in turn
    int64_t orderedCount_ = 0;
    int64_t listed_ = 0; ///< offsets handed over
    std::vector<int64_t> pending_;
    std::optional<SearchHit> bestHit_;
};
