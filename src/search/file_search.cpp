#include "search/file_search.h"

#include "app/viewed_document.h"
#include "search/block_walk.h"
#include "search/hit_sweep.h"
#include "search/hit_tally.h"

#include <algorithm>
#include <system_error>

SearchProgress::~SearchProgress() = default;
HitSink::~HitSink() = default;

namespace {
/// Waits for sweep in slices, asking progress between two as between two
/// blocks, with each() first; false when it was cancelled (the sweep stopped
/// and its threads ended). Throws what the sweep's reads threw.
template <typename Each>
bool waitForSweep(HitSweep &sweep, SearchProgress &progress, int64_t doneBefore, int64_t total,
                  Each each, HitSweep::Result &result) {
    for (;;) {
        const bool ended = sweep.wait(FileSearch::WaitSliceMs);
        each();
        if (ended)
            break;
        if (!progress.checkpoint(doneBefore + sweep.done(), total)) {
            sweep.stop();
            result = sweep.finish();
            return false;
        }
    }
    result = sweep.finish();
    if (result.error != 0)
        throw std::system_error(result.error, std::generic_category());
    return !result.stopped;
}
} // namespace

/// What a search or a count looks for, and how it reads.
struct FileSearch::Pass {
    ViewedDocument &document;
    SearchNeedle needle;
    int64_t n;                        ///< the longest hit
    int64_t length;                   ///< the file's length when the walk began
    int64_t blockBytes;               ///< the bytes of a block
    std::optional<Identity> identity; ///< the file's when the walk began
};

void FileSearch::setBlockBytes(int bytes) {
    blockBytes_ = std::clamp<int64_t>(bytes, 4096, MaxSearchBlockBytes);
}

FileSearch::Pass FileSearch::makePass(ViewedDocument &document, const SearchNeedle &needle) const {
    const int64_t n = needle.maxLength();
    // The identity first: a change made while the length is asked or a block
    // is read makes it differ from the file's next one.
    std::optional<Identity> identity = currentIdentity(document);
    const int64_t fileLength = document.length();
    // Blocks overlap by n - 1 bytes, a small share of 16n; a block of at least
    // 2n bytes always moves on.
    const int64_t blockBytes =
        std::max(2 * n, std::clamp<int64_t>(16 * n, blockBytes_, MaxSearchBlockBytes));
    return Pass{document, needle, n, fileLength, blockBytes, identity};
}

bool FileSearch::parallel(int64_t span) const {
    return threads_.threads != 1 && span > threads_.claimBytes;
}

FileSearch::Found FileSearch::find(ViewedDocument &document, const SearchNeedle &needle,
                                   std::optional<int64_t> previousHit, SearchDirection direction,
                                   SearchProgress &progress) {
    if (needle.empty())
        return {};
    try {
        if (previousHit) {
            if (const std::optional<SearchHit> at =
                    searchKeptBlock(document, needle, direction, *previousHit))
                return {Found::Outcome::Hit, at, true, keptIdentity_->open.length};
        }
        const Pass pass = makePass(document, needle);
        Found found = direction == SearchDirection::Forward
                          ? searchForward(pass, progress, previousHit)
                          : searchBackward(pass, progress, previousHit);
        // A search that found nothing has nothing to go on from; a cancelled
        // one keeps the block, which still serves if it holds the previous hit.
        if (found.outcome == Found::Outcome::NoHit)
            forget();
        return found;
    } catch (const std::system_error &) {
        forget();
        throw;
    }
}

/// The kept block stands for the file while the open file's identity (its
/// inode, length and time stamps) is the one it had when the block was read:
/// a rewrite, truncation or growth since changes it. That one fstat is all a
/// hit inside the block costs; the path is looked at only when a block is
/// read, since the bytes of the open file do not depend on what the path
/// names now.
std::optional<SearchHit> FileSearch::searchKeptBlock(ViewedDocument &document,
                                                     const SearchNeedle &needle,
                                                     SearchDirection direction,
                                                     int64_t previousHit) {
    if (!keptIdentity_ || !keptBlockCovers(previousHit))
        return std::nullopt;
    const std::optional<FileIdentity> open = document.identity();
    if (!open || *open != keptIdentity_->open)
        return std::nullopt;
    const int64_t base = keptStart_;
    int64_t length = 0;
    const int64_t at = SearchBlock.scan([&](const char *bytes, int64_t size) {
        const int64_t m = direction == SearchDirection::Forward
                              ? needle.find(bytes, size, previousHit + 1 - base, base)
                              : needle.findLast(bytes, size, previousHit - base, base);
        if (m >= 0)
            length = needle.matchAt(bytes, size, m, base);
        return m;
    });
    if (at < 0)
        return std::nullopt;
    return SearchHit{base + at, length};
}

FileSearch::Found FileSearch::searchForward(const Pass &pass, SearchProgress &progress,
                                            std::optional<int64_t> previousHit) {
    // The first start not yet looked at: past the kept block when it holds
    // the previous hit (searchKeptBlock looked inside it).
    int64_t from = previousHit ? *previousHit + 1 : 0;
    if (previousHit && keptBlockStands(pass, *previousHit))
        from = std::max(from, keptStart_ + SearchBlock.size() - (pass.n - 1));
    const SearchNeedle &needle = pass.needle;
    // No hit starts past the file's length less the shortest hit.
    const int64_t stop = pass.length - needle.minLength() + 1;
    // The first blocks alone; on every core past the first aheadAfterBytes
    // read, where the search goes on.
    bool handOver = parallel(stop - from);
    int64_t read = 0;
    int64_t handOverAt = -1;
    Found found;
    const auto hit = [&](int64_t at, int64_t length) {
        found = {Found::Outcome::Hit, SearchHit{at, length}, false, pass.length};
        return true;
    };
    const int64_t origin = from;
    const auto walk = [&](int64_t first, int64_t last) {
        BlockWalk blocks(pass.document.file(), needle, pass.length, pass.blockBytes);
        return blocks.run(
            first, last, [&](int64_t start, int64_t end) { return readBlock(pass, start, end); },
            [&](int64_t done, int64_t) {
                return progress.checkpoint(first - origin + done, pass.length - origin);
            },
            [&](int64_t start, int64_t inHole) {
                // Found in a hole without reading: no block holds it.
                if (needle.startsIn(start, inHole) == 0)
                    return false;
                forget();
                return hit(needle.firstStart(start, inHole), needle.zeroLength());
            },
            [&](int64_t start, int64_t got, int64_t ownedEnd) {
                int64_t length = 0;
                const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
                    const int64_t at = needle.find(bytes, size, 0, start);
                    if (at >= 0)
                        length = needle.matchAt(bytes, size, at, start);
                    return at;
                });
                if (m >= 0)
                    return hit(start + m, length);
                read += got;
                if (!handOver || read < threads_.aheadAfterBytes || ownedEnd >= stop)
                    return false;
                handOverAt = ownedEnd;
                return true;
            });
    };
    BlockWalk::End end = walk(from, INT64_MAX);
    if (handOverAt >= 0) {
        if (std::optional<Found> ahead =
                searchAhead(pass, progress, SearchDirection::Forward, handOverAt, stop,
                            handOverAt - origin, pass.length - origin))
            return *ahead;
        // No duplicate to read on other threads: on here alone.
        handOver = false;
        end = walk(handOverAt, INT64_MAX);
    }
    if (end == BlockWalk::End::Cancelled)
        found.outcome = Found::Outcome::Cancelled;
    return found;
}

FileSearch::Found FileSearch::searchBackward(const Pass &pass, SearchProgress &progress,
                                             std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    const SearchNeedle &needle = pass.needle;
    // Starts before `before` are still to be looked at: before the kept block
    // when it holds the previous hit (searchKeptBlock looked inside it).
    int64_t before = previousHit ? *previousHit : length;
    if (previousHit && keptBlockStands(pass, *previousHit))
        before = keptStart_;
    const int64_t origin = before;
    bool handOver = parallel(before);
    int64_t read = 0;
    DataMap map(pass.document.file(), length);
    const auto hit = [&](int64_t at, int64_t hitLength) {
        return Found{Found::Outcome::Hit, SearchHit{at, hitLength}, false, length};
    };
    for (;;) {
        if (!progress.checkpoint(origin - before, origin))
            return {Found::Outcome::Cancelled, std::nullopt, false, length};
        if (handOver && read >= threads_.aheadAfterBytes && before > 0) {
            // On every core from here to the file's start.
            if (std::optional<Found> ahead = searchAhead(pass, progress, SearchDirection::Backward,
                                                         0, before, origin - before, origin))
                return *ahead;
            handOver = false;
        }
        // The block ends where the longest hit at before - 1 ends.
        int64_t end = std::min(length, addClamped(before - 1, n));
        if (before <= 0 || end < needle.minLength())
            return {};
        const DataMap::Span data = map.dataBefore(end);
        if (data.end < end) {
            // A hole up to end: zeros only.
            const int64_t zero = needle.zeroLength();
            if (zero > 0) {
                const int64_t at = needle.lastStart(data.end, std::min(before, end - zero + 1));
                if (at >= data.end) {
                    forget();
                    return hit(at, zero);
                }
            }
            end = std::min(end, addClamped(data.end, n - 1));
            if (end < needle.minLength())
                return {};
        }
        // The block begins n - 1 bytes before the data, in the hole before it.
        const int64_t start = std::max({int64_t(0), end - pass.blockBytes, data.start - (n - 1)});
        read += readBlock(pass, start, end);
        int64_t hitLength = 0;
        const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
            const int64_t at = needle.findLast(bytes, size, before - start, start);
            if (at >= 0)
                hitLength = needle.matchAt(bytes, size, at, start);
            return at;
        });
        if (m >= 0)
            return hit(start + m, hitLength);
        before = start;
    }
}

std::optional<FileSearch::Found> FileSearch::searchAhead(const Pass &pass, SearchProgress &progress,
                                                         SearchDirection direction, int64_t from,
                                                         int64_t to, int64_t doneBefore,
                                                         int64_t total) {
    HitSweep sweep;
    HitSweep::Request request;
    request.goal =
        direction == SearchDirection::Forward ? HitSweep::Goal::First : HitSweep::Goal::Last;
    request.from = from;
    request.to = to;
    request.length = pass.length;
    request.blockBytes = pass.blockBytes;
    request.claimBytes = threads_.claimBytes;
    request.threads = threads_.threads;
    if (!sweep.start(pass.document.file(), pass.needle, request))
        return std::nullopt;
    HitSweep::Result result;
    if (!waitForSweep(
            sweep, progress, doneBefore, total, [] {}, result))
        return Found{Found::Outcome::Cancelled, std::nullopt, false, pass.length};
    if (!result.hit)
        return Found{};
    // The kept block lies before the hit, which the threads read.
    forget();
    return Found{Found::Outcome::Hit, result.hit, false, pass.length};
}

std::optional<int64_t> FileSearch::count(ViewedDocument &document, const SearchNeedle &needle,
                                         SearchProgress &progress, HitStretches *stretches) {
    return tally(document, needle, 0, nullptr, progress, stretches);
}

std::optional<int64_t> FileSearch::findAll(ViewedDocument &document, const SearchNeedle &needle,
                                           int64_t keep, HitSink &sink, SearchProgress &progress,
                                           HitStretches *stretches) {
    return tally(document, needle, keep, &sink, progress, stretches);
}

std::optional<int64_t> FileSearch::tally(ViewedDocument &document, const SearchNeedle &needle,
                                         int64_t keep, HitSink *sink, SearchProgress &progress,
                                         HitStretches *stretches) {
    if (needle.empty())
        return 0;
    try {
        const Pass pass = makePass(document, needle);
        if (stretches && stretches->stretchBytes > 0)
            stretches->hit.assign(static_cast<size_t>((pass.length + stretches->stretchBytes - 1) /
                                                      stretches->stretchBytes),
                                  false);
        else
            stretches = nullptr;
        const int64_t stop = pass.length - needle.minLength() + 1;
        if (parallel(stop)) {
            HitSweep sweep;
            HitSweep::Request request;
            request.from = 0;
            request.to = stop;
            request.length = pass.length;
            request.blockBytes = pass.blockBytes;
            request.claimBytes = threads_.claimBytes;
            request.threads = threads_.threads;
            request.keep = sink ? keep : 0;
            request.stretchBytes = stretches ? stretches->stretchBytes : 0;
            if (sweep.start(document.file(), needle, request)) {
                HitSweep::Result result;
                const auto handOver = [&] {
                    if (sink)
                        sink->hitsFound(sweep.takeHits(), sweep.orderedCount());
                };
                if (!waitForSweep(sweep, progress, 0, pass.length, handOver, result))
                    return std::nullopt;
                if (stretches)
                    *stretches = std::move(result.stretches);
                return result.count;
            }
        }
        // On this thread alone.
        HitTally hits(needle, sink ? keep : 0, stretches);
        BlockWalk walk(document.file(), needle, pass.length, pass.blockBytes);
        const auto handOver = [&] {
            if (sink) {
                sink->hitsFound(hits.kept(), hits.count());
                hits.kept().clear();
            }
        };
        const BlockWalk::End end = walk.run(
            0, INT64_MAX, [&](int64_t start, int64_t last) { return readBlock(pass, start, last); },
            [&](int64_t done, int64_t total) {
                handOver();
                return progress.checkpoint(done, total);
            },
            [&](int64_t from, int64_t inHole) {
                // A needle of zeros lies at every start that ends inside the hole.
                hits.addHole(from, inHole);
                return false;
            },
            [&](int64_t start, int64_t, int64_t ownedEnd) {
                hits.addBlock(SearchBlock, start, ownedEnd);
                return false;
            });
        if (end == BlockWalk::End::Cancelled)
            return std::nullopt;
        handOver();
        return hits.count();
    } catch (const std::system_error &) {
        forget();
        throw;
    }
}

int64_t FileSearch::readBlock(const Pass &pass, int64_t start, int64_t end) {
    // Kept as the file the walk began with: a file changed since, during the
    // walk or after it, has another identity, and a search reads afresh.
    keptIdentity_ = pass.identity;
    keptStart_ = start;
    return SearchBlock.load(pass.document.file(), start, end);
}

bool FileSearch::copyKept(int64_t pos, char *out, int64_t n) const {
    if (keptStart_ < 0 || pos < keptStart_ || n > keptStart_ + SearchBlock.size() - pos)
        return false;
    SearchBlock.scan([&](const char *bytes, int64_t) {
        std::copy_n(bytes + (pos - keptStart_), n, out);
        return int64_t{0};
    });
    return true;
}

void FileSearch::forget() {
    SearchBlock.clear();
    keptStart_ = -1;
    keptIdentity_.reset();
}

std::optional<FileSearch::Identity> FileSearch::currentIdentity(ViewedDocument &document) const {
    const std::optional<FileIdentity> open = document.identity();
    if (!open)
        return std::nullopt;
    return Identity{*open, document.pathIdentity()};
}

bool FileSearch::keptBlockStands(const Pass &pass, int64_t at) const {
    return keptBlockCovers(at) && pass.identity && pass.identity == keptIdentity_;
}

bool FileSearch::keptBlockCovers(int64_t at) const {
    return keptStart_ >= 0 && at >= keptStart_ && at < keptStart_ + SearchBlock.size();
}
