#pragma once

#include "app/viewed_file.h"
#include "search/search_needle.h"

#include <algorithm>
#include <cstdint>
#include <optional>

/// a + b for b >= 0, at most INT64_MAX: the end of a block or a stretch that
/// would reach past 2^63 - 1 ends there, as every file does.
inline int64_t addClamped(int64_t a, int64_t b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

/// Where the file holds data, as far as the file system tells: answers from
/// the last stretch of data it learned while the search stays inside it, so
/// that a file without holes costs a few queries per search.
class DataMap {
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

/// The walk of a needle's starts [from, to) toward the file's end, as the
/// file search and its threads make it: blocks read in turn, each reaching
/// maxLength() - 1 bytes into the next, so that every hit lies wholly in one;
/// holes skipped but for the maxLength() - 1 bytes at their edges. Each block
/// owns the starts up to where the next one begins, or all it holds when it
/// is the file's last (or came short: the file shrank); a hit is told by the
/// block that owns its start, and so once.
///
/// At a hole long enough for the needle's zero hit, onHole(from, inHole) is
/// asked first: every start on a step in [from, inHole) is a hit that lies
/// wholly in the hole. At every block, read(start, end) loads it and returns
/// the bytes it got, then onBlock(start, got, ownedEnd). Either stops the
/// walk by returning true; checkpoint(done, total), asked before every block,
/// cancels it by returning false.
class BlockWalk {
public:
    enum class End { Done, Stopped, Cancelled };

    BlockWalk(ViewedFile &file, const SearchNeedle &needle, int64_t length, int64_t blockBytes)
        : map_(file, length)
        , needle_(needle)
        , n_(needle.maxLength())
        , length_(length)
        , blockBytes_(blockBytes)
        , zeros_(needle.zeroLength() > 0) {}

    template <typename Read, typename Checkpoint, typename OnHole, typename OnBlock>
    End run(int64_t from, int64_t to, Read read, Checkpoint checkpoint, OnHole onHole,
            OnBlock onBlock) {
        const int64_t n = n_;
        const int64_t origin = from;
        // No hit starts past length - minLength().
        const int64_t stop = std::min(to, length_ - needle_.minLength() + 1);
        for (;;) {
            if (!checkpoint(from - origin, length_ - origin))
                return End::Cancelled;
            if (from >= stop)
                return End::Done;
            const DataMap::Span data = map_.dataFrom(from);
            if (data.start > from) {
                // A hole from here: zeros only, all of them alike.
                const int64_t inHole = std::min(data.start - n + 1, stop);
                if (zeros_ && inHole > from && onHole(from, inHole))
                    return End::Stopped;
                from = std::max(from, data.start - n + 1);
                if (from >= stop)
                    return End::Done;
            }
            // The block ends n - 1 bytes into the next hole, or where the
            // longest hit of the range's last start ends.
            const int64_t end = std::min({addClamped(from, blockBytes_), length_,
                                          addClamped(data.end, n - 1), addClamped(stop - 1, n)});
            const int64_t got = read(from, end);
            // A short read: the file shrank meanwhile, nothing follows.
            const bool shortRead = got < end - from;
            const int64_t owned = shortRead || end == length_ ? from + got : from + got - (n - 1);
            const int64_t ownedEnd = std::min(owned, stop);
            if (onBlock(from, got, ownedEnd))
                return End::Stopped;
            if (shortRead)
                return End::Done;
            from = std::max(ownedEnd, from + 1);
        }
    }

private:
    DataMap map_;
    SearchNeedle needle_;
    int64_t n_, length_, blockBytes_;
    bool zeros_;
};
