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
///
/// Data made of those bytes makes every position a candidate. The filter
/// therefore keeps count of what its comparisons cost against the bytes it has
/// passed; when they cost too much it hands a stretch of the buffer to a
/// Two-Way search, whose work is linear in the stretch for every needle and
/// every buffer, and takes over again after it.
class ByteMatcher {
public:
    enum class CaseMode { Exact, IgnoreCase };
    /// The scan's instruction set: the best the processor has, or a lesser one;
    /// or the linear search alone, without the filter (to compare them).
    enum class Scan { Best, Sse2, Scalar, Linear };

    ByteMatcher(QByteArrayView needle, CaseMode mode, Scan scan = Scan::Best);

    /// The 0-based index of the first occurrence that starts at from or later
    /// and lies wholly inside haystack[0, length), or -1. The work is at most
    /// linear in length - from.
    int64_t find(const char *haystack, int64_t length, int64_t from) const;

    int64_t needleSize() const { return needle_.size(); }

private:
    /// What the filter has spent on comparisons since it started at origin;
    /// resume is the first start it left unexamined when it ran out (else -1).
    struct Budget {
        int64_t origin;
        int64_t spent = 0;
        int64_t resume = -1;
    };
    using FindFn = int64_t (*)(const ByteMatcher &, const char *, int64_t, int64_t, Budget &);
    static int64_t findScalar(const ByteMatcher &m, const char *hay, int64_t length, int64_t from,
                              Budget &budget);
    static int64_t findSse2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from,
                            Budget &budget);
    static int64_t findAvx2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from,
                            Budget &budget);
    /// Charges a comparison at start that failed after matched bytes; false
    /// (resume set to the next start) when the budget is spent.
    bool charge(Budget &budget, int64_t start, int64_t matched) const;
    /// How many of the needle's first bytes match at candidate (all: a hit).
    int64_t matchLength(const char *candidate) const;
    /// Compares the needle at each start at + k whose bit k is set; the first
    /// that matches, or -1 (with the budget's resume set if it ran out).
    int64_t verifyCandidates(const char *hay, int64_t at, uint32_t bits, Budget &budget) const;

    /// The first occurrence starting in [from, lastStart], or -1: the Two-Way
    /// search over the folded bytes.
    template <bool Fold>
    int64_t findTwoWay(const unsigned char *hay, int64_t from, int64_t lastStart) const;
    /// The first index in [from, to] whose byte is the needle's byte at the
    /// critical position, or -1.
    int64_t nextCriticalByte(const unsigned char *hay, int64_t from, int64_t to) const;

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
    // The Two-Way search: the critical position splits the needle into a left
    // and a right part; period_ is the needle's period when periodic_, else the
    // (larger) shift after a mismatch in the left part. A mismatch on the
    // critical byte moves on to the next place it occurs (criticalByte_, with
    // criticalMask_ as for the filter bytes), found with vectors unless the
    // scan is scalar.
    int64_t critical_ = 0, period_ = 1;
    bool periodic_ = false;
    unsigned char criticalByte_ = 0, criticalMask_ = 0;
    bool vectorSkip_ = false;
    bool linearOnly_ = false;
};
