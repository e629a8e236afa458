#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

/// Finds a byte string in a buffer, exactly or ignoring the case of letters.
/// Ignoring case folds the ASCII letters A-Z and a-z only; every other byte,
/// those above 127 included, must match exactly.
///
/// The scan filters candidates by two of the needle's bytes, the rarest ones
/// by a fixed table of typical byte frequencies, 32 (AVX2) or 16 (SSE2)
/// positions at a time, and compares the whole needle only where both match.
class ByteMatcher {
public:
    enum class CaseMode { Exact, IgnoreCase };
    /// The scan's instruction set: the best the processor has, or a lesser one
    /// (to compare them).
    enum class Scan { Best, Sse2, Scalar };

    ByteMatcher(QByteArrayView needle, CaseMode mode, Scan scan = Scan::Best);

    /// The 0-based index of the first occurrence that starts at from or later
    /// and lies wholly inside haystack[0, length), or -1.
    int64_t find(const char *haystack, int64_t length, int64_t from) const;

    int64_t needleSize() const { return needle_.size(); }

private:
    using FindFn = int64_t (*)(const ByteMatcher &, const char *, int64_t, int64_t);
    static int64_t findScalar(const ByteMatcher &m, const char *hay, int64_t length, int64_t from);
    static int64_t findSse2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from);
    static int64_t findAvx2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from);
    bool matchesAt(const char *candidate) const;
    /// Compares the needle at each start at + k whose bit k is set; the first that matches.
    int64_t verifyCandidates(const char *hay, int64_t at, uint32_t bits) const;

    QByteArray needle_; ///< folded to lower case when ignoring case
    CaseMode mode_;
    std::array<unsigned char, 256> fold_{}; ///< identity, or A-Z to a-z
    // The two filter bytes: their offsets in the needle, their (folded) values
    // and the mask ORed into a haystack byte before comparing (0x20 for a
    // letter when ignoring case, else 0).
    int64_t offset1_ = 0, offset2_ = 0;
    unsigned char byte1_ = 0, byte2_ = 0;
    unsigned char mask1_ = 0, mask2_ = 0;
    FindFn find_ = nullptr;
};
