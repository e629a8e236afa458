#include "search/file_search.h"

#include "app/viewed_document.h"
#include "search/byte_matcher.h"

#include <algorithm>
#include <system_error>

namespace {
/// a + b for b >= 0, at most INT64_MAX: the end of a block or a stretch that
/// would reach past 2^63 - 1 ends there, as every file does.
int64_t addClamped(int64_t a, int64_t b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}
} // namespace

SearchProgress::~SearchProgress() = default;

/// Where the file holds data, as far as the file system tells: answers from
/// the last stretch of data it learned while the search stays inside it, so
/// that a file without holes costs a few queries per search.
class FileSearch::DataMap {
public:
    /// [start, end): data; end is where the next hole begins.
    struct Span {
        int64_t start, end;
    };

    DataMap(ViewedFile &file, int64_t length)
        : file_(file)
        , length_(length) {}

    /// The first stretch of data at or after pos; {length, length} when only
    /// a hole follows, {pos, length} when holes are not known.
    Span dataFrom(int64_t pos) {
        if (known_ && pos >= cachedStart_ && pos < cachedEnd_)
            return {pos, cachedEnd_};
        const std::optional<int64_t> data = ask(&ViewedFile::nextDataAt, pos);
        if (!data)
            return {pos, length_};
        if (*data >= length_)
            return {length_, length_};
        const std::optional<int64_t> hole = ask(&ViewedFile::nextHoleAt, *data);
        if (!hole)
            return {pos, length_};
        remember(*data, std::clamp(*hole, *data + 1, length_));
        return {cachedStart_, cachedEnd_};
    }

    /// The last stretch of data before end: no data lies in [span.end, end),
    /// the byte before span.end is data and its stretch begins at span.start;
    /// {0, 0} when there is no data before end, {0, end} when holes are not
    /// known.
    Span dataBefore(int64_t end) {
        const int64_t x = end - 1;
        if (x < 0)
            return {0, 0};
        if (known_ && x >= cachedStart_ && x < cachedEnd_)
            return {cachedStart_, end};
        const std::optional<int64_t> data = ask(&ViewedFile::nextDataAt, x);
        if (!data)
            return {0, end};
        int64_t last = x; // the last byte of data before end
        if (*data != x) {
            const std::optional<int64_t> found = lastAtOrBefore(&ViewedFile::nextDataAt, x);
            if (!found)
                return {0, end};
            if (*found < 0)
                return {0, 0};
            last = *found;
        }
        const std::optional<int64_t> hole = lastAtOrBefore(&ViewedFile::nextHoleAt, last);
        if (!hole)
            return {0, end};
        remember(*hole + 1, last + 1);
        return {cachedStart_, last + 1};
    }

private:
    using Query = std::optional<int64_t> (ViewedFile::*)(int64_t);

    std::optional<int64_t> ask(Query query, int64_t pos) {
        if (!known_)
            return std::nullopt;
        const std::optional<int64_t> at = (file_.*query)(pos);
        known_ = at.has_value();
        return at;
    }

    void remember(int64_t start, int64_t end) {
        cachedStart_ = start;
        cachedEnd_ = end;
    }

    /// The last place at or before x that query finds (the first place at or
    /// after a position that holds data, or a hole), -1 when there is none:
    /// steps back from x by doubling strides to a position from which query
    /// finds a place up to x, then halves the distance to the last position
    /// from which it finds none. A few queries for any distance.
    std::optional<int64_t> lastAtOrBefore(Query query, int64_t x) {
        int64_t miss = x + 1; // query from miss finds nothing up to x
        int64_t found = -1;
        for (int64_t stride = 65536;; stride = addClamped(stride, stride)) {
            const int64_t from = std::max<int64_t>(0, miss - stride);
            const std::optional<int64_t> at = ask(query, from);
            if (!at)
                return std::nullopt;
            if (*at <= x) {
                found = *at;
                break;
            }
            miss = from;
            if (from == 0)
                return -1;
        }
        while (miss - found > 1) {
            const int64_t mid = found + (miss - found) / 2;
            const std::optional<int64_t> at = ask(query, mid);
            if (!at)
                return std::nullopt;
            if (*at <= x)
                found = *at;
            else
                miss = mid;
        }
        return found;
    }

    ViewedFile &file_;
    int64_t length_;
    bool known_ = true;
    int64_t cachedStart_ = 0, cachedEnd_ = 0;
};

/// What a search or a count looks for, and how it reads.
struct FileSearch::Pass {
    ViewedDocument &document;
    const ByteMatcher &matcher;
    int64_t n;                        ///< the needle's length
    int64_t length;                   ///< the file's length when the walk began
    int64_t blockBytes;               ///< the bytes of a block
    bool zeroText;                    ///< zero bytes match the needle
    std::optional<Identity> identity; ///< the file's when the walk began
};

/// The walk toward the end of the file from a start: blocks read in turn,
/// each n - 1 bytes into the next, holes skipped but for the n - 1 bytes at
/// their edges. At a hole long enough for a needle of zeros, onHole(from,
/// inHole) is asked first (the starts [from, inHole) lie wholly in the hole);
/// at every block, onBlock(start). Either stops the walk by returning true.
class FileSearch::ForwardWalk {
public:
    enum class End { Done, Stopped, Cancelled };

    ForwardWalk(FileSearch &search, const Pass &pass, SearchProgress &progress)
        : search_(search)
        , pass_(pass)
        , progress_(progress)
        , map_(pass.document.file(), pass.length) {}

    template <typename OnHole, typename OnBlock>
    End run(int64_t from, OnHole onHole, OnBlock onBlock) {
        const int64_t n = pass_.n;
        const int64_t length = pass_.length;
        const int64_t origin = from;
        for (;;) {
            if (!progress_.checkpoint(from - origin, length - origin))
                return End::Cancelled;
            if (from > length - n)
                return End::Done;
            const DataMap::Span data = map_.dataFrom(from);
            if (data.start > from) {
                // A hole from here: zeros only, all of them alike.
                const int64_t inHole = data.start - n + 1;
                if (pass_.zeroText && inHole > from && onHole(from, inHole))
                    return End::Stopped;
                from = std::max(from, inHole);
                if (from > length - n)
                    return End::Done;
            }
            // The block ends n - 1 bytes into the next hole.
            const int64_t end =
                std::min({addClamped(from, pass_.blockBytes), length, addClamped(data.end, n - 1)});
            const int64_t got = search_.readBlock(pass_, from, end);
            if (onBlock(from))
                return End::Stopped;
            // A short read: the file shrank meanwhile, nothing follows.
            if (got < end - from)
                return End::Done;
            from += got - (n - 1);
        }
    }

private:
    FileSearch &search_;
    const Pass &pass_;
    SearchProgress &progress_;
    DataMap map_;
};

void FileSearch::setBlockBytes(int bytes) {
    blockBytes_ = std::clamp<int64_t>(bytes, 4096, MaxSearchBlockBytes);
}

FileSearch::Pass FileSearch::makePass(ViewedDocument &document, const ByteMatcher &matcher) const {
    const int64_t n = matcher.needleSize();
    // The identity first: a change made while the length is asked or a block
    // is read makes it differ from the file's next one.
    std::optional<Identity> identity = currentIdentity(document);
    const int64_t fileLength = document.length();
    // Blocks overlap by n - 1 bytes, a small share of 16n; a block of at least
    // 2n bytes always moves on.
    const int64_t blockBytes =
        std::max(2 * n, std::clamp<int64_t>(16 * n, blockBytes_, MaxSearchBlockBytes));
    return Pass{document, matcher, n, fileLength, blockBytes, matcher.matchesZeros(), identity};
}

FileSearch::Found FileSearch::find(ViewedDocument &document, const ByteMatcher &matcher,
                                   std::optional<int64_t> previousHit, SearchDirection direction,
                                   SearchProgress &progress) {
    if (matcher.needleSize() <= 0)
        return {};
    try {
        if (previousHit) {
            if (const std::optional<int64_t> at =
                    searchKeptBlock(document, matcher, direction, *previousHit))
                return {Found::Outcome::Hit, SearchHit{*at, matcher.needleSize()}, true,
                        keptIdentity_->open.length};
        }
        const Pass pass = makePass(document, matcher);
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
std::optional<int64_t> FileSearch::searchKeptBlock(ViewedDocument &document,
                                                   const ByteMatcher &matcher,
                                                   SearchDirection direction, int64_t previousHit) {
    if (!keptIdentity_ || !keptBlockCovers(previousHit))
        return std::nullopt;
    const std::optional<FileIdentity> open = document.identity();
    if (!open || *open != keptIdentity_->open)
        return std::nullopt;
    const int64_t at = SearchBlock.scan([&](const char *bytes, int64_t size) {
        return direction == SearchDirection::Forward
                   ? matcher.find(bytes, size, previousHit + 1 - keptStart_)
                   : matcher.findLast(bytes, size, previousHit - keptStart_);
    });
    if (at < 0)
        return std::nullopt;
    return keptStart_ + at;
}

FileSearch::Found FileSearch::searchForward(const Pass &pass, SearchProgress &progress,
                                            std::optional<int64_t> previousHit) {
    // The first start not yet looked at: past the kept block when it holds
    // the previous hit (searchKeptBlock looked inside it).
    int64_t from = previousHit ? *previousHit + 1 : 0;
    if (previousHit && keptBlockStands(pass, *previousHit))
        from = keptStart_ + SearchBlock.size() - (pass.n - 1);
    Found found;
    const auto hit = [&](int64_t at) {
        found = {Found::Outcome::Hit, SearchHit{at, pass.n}, false, pass.length};
        return true;
    };
    ForwardWalk walk(*this, pass, progress);
    const ForwardWalk::End end = walk.run(
        from,
        [&](int64_t start, int64_t) {
            // Found in a hole without reading: no block holds it.
            forget();
            return hit(start);
        },
        [&](int64_t start) {
            const int64_t m = SearchBlock.scan(
                [&](const char *bytes, int64_t size) { return pass.matcher.find(bytes, size, 0); });
            return m >= 0 && hit(start + m);
        });
    if (end == ForwardWalk::End::Cancelled)
        found.outcome = Found::Outcome::Cancelled;
    return found;
}

FileSearch::Found FileSearch::searchBackward(const Pass &pass, SearchProgress &progress,
                                             std::optional<int64_t> previousHit) {
    const int64_t n = pass.n;
    const int64_t length = pass.length;
    // Starts before `before` are still to be looked at: before the kept block
    // when it holds the previous hit (searchKeptBlock looked inside it).
    int64_t before = previousHit ? *previousHit : length;
    if (previousHit && keptBlockStands(pass, *previousHit))
        before = keptStart_;
    const int64_t origin = before;
    DataMap map(pass.document.file(), length);
    const auto hit = [&](int64_t at) {
        return Found{Found::Outcome::Hit, SearchHit{at, n}, false, length};
    };
    for (;;) {
        if (!progress.checkpoint(origin - before, origin))
            return {Found::Outcome::Cancelled, std::nullopt, false, length};
        // The block ends where an occurrence at before - 1 ends.
        int64_t end = std::min(length, addClamped(before - 1, n));
        if (before <= 0 || end < n)
            return {};
        const DataMap::Span data = map.dataBefore(end);
        if (data.end < end) {
            // A hole up to end: zeros only.
            if (pass.zeroText && end - n >= data.end) {
                forget();
                return hit(end - n);
            }
            end = std::min(end, addClamped(data.end, n - 1));
            if (end < n)
                return {};
        }
        // The block begins n - 1 bytes before the data, in the hole before it.
        const int64_t start = std::max({int64_t(0), end - pass.blockBytes, data.start - (n - 1)});
        readBlock(pass, start, end);
        const int64_t m = SearchBlock.scan([&](const char *bytes, int64_t size) {
            return pass.matcher.findLast(bytes, size, before - start);
        });
        if (m >= 0)
            return hit(start + m);
        before = start;
    }
}

std::optional<int64_t> FileSearch::count(ViewedDocument &document, const ByteMatcher &matcher,
                                         SearchProgress &progress) {
    if (matcher.needleSize() <= 0)
        return 0;
    try {
        const Pass pass = makePass(document, matcher);
        int64_t count = 0;
        ForwardWalk walk(*this, pass, progress);
        const ForwardWalk::End end = walk.run(
            0,
            [&](int64_t from, int64_t inHole) {
                // A needle of zeros lies at every start that ends inside the hole.
                count += inHole - from;
                return false;
            },
            [&](int64_t) {
                count += SearchBlock.scan([&](const char *bytes, int64_t size) {
                    return pass.matcher.count(bytes, size);
                });
                return false;
            });
        if (end == ForwardWalk::End::Cancelled)
            return std::nullopt;
        return count;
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
