/*
 * Puts two kinds of matcher behind one set of calls and drops hits whose file offset is not a
 * multiple of the step. Each constructor sets one of the two pointers, and the calls choose the
 * matcher by testing it. Scans work in buffer offsets and add base just for the step test, while
 * the range helpers at the end work on file offsets alone.
 */
#include "search/search_needle.h"

#include "search/byte_matcher.h"
#include "search/variant_matcher.h"

#include <algorithm>

// A step below 1 becomes 1, so no remainder by step_ divides by zero.
SearchNeedle::SearchNeedle(const ByteMatcher &bytes, int step)
    : bytes_(&bytes)
    , step_(std::max(step, 1)) {}

SearchNeedle::SearchNeedle(const VariantMatcher &variants, int step)
    : variants_(&variants)
    , step_(std::max(step, 1)) {}

int64_t SearchNeedle::maxLength() const {
    return bytes_ ? bytes_->needleSize() : variants_->maxLength();
}

int64_t SearchNeedle::minLength() const {
    return bytes_ ? bytes_->needleSize() : variants_->minLength();
}

int64_t SearchNeedle::find(const char *haystack, int64_t length, int64_t from, int64_t base) const {
    for (int64_t at = std::max<int64_t>(from, 0);; ++at) {
        at = bytes_ ? bytes_->find(haystack, length, at) : variants_->find(haystack, length, at);
        if (at < 0 || onStep(base + at))
            return at;
    }
}

int64_t SearchNeedle::findLast(const char *haystack, int64_t length, int64_t before,
                               int64_t base) const {
    // A rejected hit becomes the next bound, which excludes it, so at falls each round.
    for (int64_t at = before;;) {
        at = bytes_ ? bytes_->findLast(haystack, length, at)
                    : variants_->findLast(haystack, length, at);
        if (at < 0 || onStep(base + at))
            return at;
    }
}

int64_t SearchNeedle::count(const char *haystack, int64_t length, int64_t startsEnd,
                            int64_t base) const {
    if (bytes_ && step_ == 1) {
        // Every hit is needleSize() long: those that start before startsEnd end
        // before startsEnd + needleSize() - 1.
        const int64_t end = std::min(length, startsEnd + bytes_->needleSize() - 1);
        return end > 0 ? bytes_->count(haystack, end) : 0;
    }
    // Resuming at at + 1, not past the hit, counts overlapping hits too.
    int64_t total = 0;
    for (int64_t at = find(haystack, length, 0, base); at >= 0 && at < startsEnd;
         at = find(haystack, length, at + 1, base))
        ++total;
    return total;
}

int64_t SearchNeedle::matchAt(const char *haystack, int64_t length, int64_t at,
                              int64_t base) const {
    if (at < 0 || !onStep(base + at))
        return 0;
    if (variants_)
        return variants_->matchAt(haystack, length, at);
    const int64_t n = bytes_->needleSize();
    if (n <= 0 || n > length - at)
        return 0;
    // Ending the haystack at at + n leaves one start to try; otherwise a miss would scan on to the
    // end.
    return bytes_->find(haystack, at + n, at) == at ? n : 0;
}

int64_t SearchNeedle::zeroLength() const {
    if (bytes_)
        return bytes_->needleSize() > 0 && bytes_->matchesZeros() ? bytes_->needleSize() : 0;
    return variants_->zeroLength();
}

int64_t SearchNeedle::firstStart(int64_t from, int64_t to) const {
    const int64_t rest = from % step_;
    const int64_t first = rest == 0 ? from : from + (step_ - rest);
    return first < to ? first : to;
}

int64_t SearchNeedle::lastStart(int64_t from, int64_t to) const {
    // Needed for [0, 0) with step 2: -1 % 2 is -1, so last would come out as 0, outside the empty
    // range.
    if (to <= from)
        return from - 1;
    const int64_t last = to - 1 - (to - 1) % step_;
    return last >= from ? last : from - 1;
}

int64_t SearchNeedle::startsIn(int64_t from, int64_t to) const {
    const int64_t first = firstStart(from, to);
    // For [5, 10) and step 2, first is 6 and (9 - 6) / 2 + 1 gives 2: offsets 6 and 8.
    return first < to ? (to - 1 - first) / step_ + 1 : 0;
}
