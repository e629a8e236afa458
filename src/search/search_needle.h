#pragma once

#include <cstdint>

class ByteMatcher;
class VariantMatcher;

/// What the file search looks for, whichever matcher finds it: a ByteMatcher's
/// needle (exact, ignoring ASCII case, masked) or a VariantMatcher's text of
/// alternatives, at every offset of the file or only at the multiples of a
/// step (a UTF-16 text: a match at an odd offset straddles two code units and
/// is no hit). It refers to the matcher, which must outlive it; it is cheap to
/// copy, and its calls may run on several threads at once.
///
/// Every buffer it scans is given with base, the file offset of its first
/// byte, so that the step is counted from the file's start.
class SearchNeedle {
public:
    /// A ByteMatcher is a needle as it is: the file search's callers of old pass one.
    SearchNeedle(const ByteMatcher &bytes, int step = 1);
    explicit SearchNeedle(const VariantMatcher &variants, int step = 1);

    /// The longest hit: blocks overlap by one byte less, so that every hit
    /// lies wholly in one of them.
    int64_t maxLength() const;
    /// The shortest hit: no hit starts after length - minLength().
    int64_t minLength() const;
    /// Every hit is maxLength() long.
    bool fixedLength() const { return bytes_ != nullptr; }
    int step() const { return step_; }
    bool empty() const { return maxLength() <= 0; }

    /// The first hit that starts at from or later, lies wholly inside
    /// haystack[0, length) and starts on a step; -1 when none.
    [[nodiscard]] int64_t find(const char *haystack, int64_t length, int64_t from,
                               int64_t base) const;
    /// The last such hit that starts before before; -1 when none.
    [[nodiscard]] int64_t findLast(const char *haystack, int64_t length, int64_t before,
                                   int64_t base) const;
    /// The hits that start before startsEnd and lie wholly inside haystack[0, length).
    [[nodiscard]] int64_t count(const char *haystack, int64_t length, int64_t startsEnd,
                                int64_t base) const;
    /// The length of the hit that starts at at (on a step) and lies wholly
    /// inside haystack[0, length); 0 when none starts there.
    [[nodiscard]] int64_t matchAt(const char *haystack, int64_t length, int64_t at,
                                  int64_t base) const;

    /// The length of the hit zero bytes make, 0 when zeros make none: a hole
    /// long enough holds one at every start on a step.
    int64_t zeroLength() const;
    /// Of the file offsets [from, to), the first on a step (to when none), the
    /// last on a step (from - 1 when none), and how many lie on a step.
    int64_t firstStart(int64_t from, int64_t to) const;
    int64_t lastStart(int64_t from, int64_t to) const;
    int64_t startsIn(int64_t from, int64_t to) const;

private:
    bool onStep(int64_t offset) const { return step_ == 1 || offset % step_ == 0; }

    const ByteMatcher *bytes_ = nullptr;
    const VariantMatcher *variants_ = nullptr;
    int step_ = 1;
};
