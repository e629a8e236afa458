#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>

/// Finds a text each of whose characters may be any of several byte strings:
/// Ignore Case in an encoding whose case forms no byte table can fold (UTF-8,
/// UTF-16: k, K and the Kelvin sign differ in length), or whose pairs of
/// letters are not ASCII's (Latin-1 É/é, EBCDIC A/a). characters[i] holds the
/// forms of the text's character i, as caseVariants gives them.
///
/// The forms of one character must be prefix-free (no form is the start of
/// another): at each place at most one form of a character matches, so a
/// comparison never backtracks and at most one hit starts at each place. A
/// hit's length is the sum of the forms it matched, from minLength() to
/// maxLength().
///
/// The scan looks for the bytes that begin the first character's forms (with
/// memchr where there is one such byte) and compares the text from each one
/// it meets: the work is at most the buffer's length times the text's.
class VariantMatcher {
public:
    explicit VariantMatcher(QList<QList<QByteArray>> characters);

    int64_t minLength() const { return min_; }
    int64_t maxLength() const { return max_; }

    /// The length of the hit that starts at at and lies wholly inside
    /// haystack[0, length); 0 when none starts there.
    [[nodiscard]] int64_t matchAt(const char *haystack, int64_t length, int64_t at) const;
    /// The first hit that starts at from or later and lies wholly inside
    /// haystack[0, length), or -1.
    [[nodiscard]] int64_t find(const char *haystack, int64_t length, int64_t from) const;
    /// The last hit that starts before before and lies wholly inside
    /// haystack[0, length), or -1.
    [[nodiscard]] int64_t findLast(const char *haystack, int64_t length, int64_t before) const;

    /// The length of the hit that zero bytes make (a hole of the file holds
    /// one wherever it is long enough), 0 when zeros make none.
    int64_t zeroLength() const { return zeroLength_; }

private:
    QList<QList<QByteArray>> characters_;
    std::array<bool, 256> starts_{}; ///< the bytes that begin a form of the first character
    int startBytes_ = 0;
    unsigned char onlyStart_ = 0; ///< the one such byte, when there is one
    int64_t min_ = 0, max_ = 0;
    int64_t zeroLength_ = 0;
};
