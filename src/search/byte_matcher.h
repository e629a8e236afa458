#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <vector>

/// Finds a byte string in a buffer, exactly or ignoring the case of letters,
/// or a pattern of bytes some of whose bits are free (masked: a hex text with
/// `??` or `4?` in it). Ignoring case folds the ASCII letters A-Z and a-z
/// only; every other byte, those above 127 included, must match exactly.
///
/// The scan filters candidates by two of the needle's bytes, the rarest ones
/// by a fixed table of typical byte frequencies, 32 (AVX2) or 16 (SSE2)
/// positions at a time, and compares the whole needle only where both match.
/// Of a masked pattern it takes two exact bytes where it has them, else the
/// bytes with the fewest free bits; a byte with every bit free never filters.
///
/// Data made of those bytes makes every position a candidate. The filter
/// therefore keeps count of what its comparisons cost against the bytes it has
/// passed; when they cost too much it hands a stretch of the buffer to a
/// Two-Way search, whose work is linear in the stretch for every needle and
/// every buffer, and takes over again after it.
///
/// A long needle is looked for with a skip loop first, which looks at one
/// byte per alignment and moves on by up to the needle's length; where its
/// shifts are short (the needle's last bytes are common in the data) the
/// filter takes over for a stretch.
///
/// findLast does the same from the buffer's end towards its start: the filter
/// runs backwards, and its stretches go to a Two-Way search of the reversed
/// needle over the buffer read backwards.
///
/// Two-Way needs each needle byte to be one value. A masked pattern's
/// stretches go instead to a bit-parallel search (Shift-And, forwards or
/// backwards), which keeps one bit per pattern byte: its work is linear in
/// the stretch times ceil(n / 64) words for a pattern of n bytes, and its
/// table takes 256 rows of those words (32 bytes per pattern byte). That is
/// slower than Two-Way, so where a masked pattern's filter runs out it is
/// first tried again by the two bytes that the next 4 KiB of the buffer hold
/// fewest of (a run of FF holds no 00, which the fixed table takes for the
/// commonest byte). It keeps those bytes while they serve and chooses anew at
/// most once between two stretches of the linear search, so that the work
/// stays within the filter's budget per byte plus the stretches'.
class ByteMatcher {
public:
    enum class CaseMode { Exact, IgnoreCase };
    /// The scan's instruction set: the best the processor has, or a lesser one;
    /// or the linear search alone, without the filter (to compare them).
    enum class Scan { Best, Sse2, Scalar, Linear };

    ByteMatcher(QByteArrayView needle, CaseMode mode, Scan scan = Scan::Best);
    /// A masked pattern: a byte b of the buffer matches the needle's byte i
    /// where (b & mask[i]) == (needle[i] & mask[i]). mask is as long as needle
    /// (BytePattern's masks). Every mask 0xFF: the same as an exact needle.
    ByteMatcher(QByteArrayView needle, QByteArrayView mask, Scan scan = Scan::Best);

    /// The 0-based index of the first occurrence that starts at from or later
    /// and lies wholly inside haystack[0, length), or -1. The work is at most
    /// linear in length - from (for a masked pattern, times ceil(n / 64)).
    [[nodiscard]] int64_t find(const char *haystack, int64_t length, int64_t from) const;
    /// The 0-based index of the last occurrence that starts before before and
    /// lies wholly inside haystack[0, length), or -1. The work is at most
    /// linear in before + needleSize() (masked: times ceil(n / 64)).
    [[nodiscard]] int64_t findLast(const char *haystack, int64_t length, int64_t before) const;

    /// The number of occurrences that lie wholly inside haystack[0, length),
    /// overlapping ones included: a run that reaches past either end counts
    /// only the occurrences inside, so that blocks that overlap by
    /// needleSize() - 1 bytes count each occurrence once. A one-byte needle is
    /// counted by comparing every byte, many at a time; a needle of k copies
    /// of one byte (one letter in either case when ignoring case, one masked
    /// byte) from the runs of that byte, n - k + 1 in a run of n, 64 bytes at
    /// a time; any other by find() from one hit on.
    [[nodiscard]] int64_t count(const char *haystack, int64_t length) const;

    int64_t needleSize() const { return needle_.size(); }
    /// Whether zero bytes as many as the needle's are an occurrence: a hole of
    /// the file holds one wherever it is long enough.
    bool matchesZeros() const;

private:
    /// The Two-Way search of one needle: the critical position splits it into
    /// a left and a right part; period is the needle's period when periodic,
    /// else the (larger) shift after a mismatch in the left part. A mismatch
    /// on the critical byte moves on to the next place it occurs
    /// (criticalByte, with criticalMask as for the filter bytes).
    struct TwoWay {
        QByteArray needle; ///< folded; reversed for the backward search
        int64_t critical = 0, period = 1;
        bool periodic = false;
        unsigned char criticalByte = 0, criticalMask = 0;
    };
    /// What the filter has spent on comparisons since it started at origin;
    /// resume is the first start it left unexamined when it ran out (else -1).
    struct Budget {
        int64_t origin;
        int64_t spent = 0;
        int64_t resume = -1;
    };
    /// The two bytes a filter scan tests: their offsets in the needle, their
    /// (folded) values and the mask ORed into a haystack byte before
    /// comparing (0x20 for a letter when ignoring case, the free bits of a
    /// masked byte, else 0); each value has its mask's bits set.
    struct FilterBytes {
        int64_t offset1 = 0, offset2 = 0;
        unsigned char byte1 = 0, byte2 = 0;
        unsigned char mask1 = 0, mask2 = 0;
        bool operator==(const FilterBytes &) const = default;
    };
    /// A filter scan over the starts [first, last] by the bytes f: from the
    /// first up, or (Backward) from the last down. The first hit it meets, or
    /// -1 (with the budget's resume set if its comparisons cost too much).
    using ScanFn = int64_t (*)(const ByteMatcher &, const FilterBytes &f, const char *,
                               int64_t first, int64_t last, Budget &);
    template <bool Backward>
    static int64_t findScalar(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                              int64_t first, int64_t last, Budget &budget);
    // The vector scans exist on x86 only; elsewhere the scalar ones serve.
    template <bool Backward>
    static int64_t findSse2(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                            int64_t first, int64_t last, Budget &budget);
    template <bool Backward>
    static int64_t findAvx2(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                            int64_t first, int64_t last, Budget &budget);
    template <bool Backward, bool Masked>
    static int64_t findAvx2Masked(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                                  int64_t first, int64_t last, Budget &budget);
    // The constructors' steps, in this order.
    void build(Scan scan);
    /// Folds the needle as the case mode says (fold_ with it).
    void foldNeedle();
    /// The two rarest bytes of the needle as the filter's bytes.
    void pickFilterBytes();
    /// The filter bytes at the needle's offsets first and second.
    FilterBytes filterAt(int64_t first, int64_t second) const;
    /// For a masked pattern: the filter bytes of the two places whose bytes
    /// the sample (of the buffer where the filter ran out) holds fewest of.
    FilterBytes filterForSample(const unsigned char *sample, int64_t size) const;
    /// For a masked pattern: the bit-parallel search's table.
    void buildClasses();
    /// The Two-Way search of the (folded) needle x.
    static TwoWay makeTwoWay(QByteArray x, CaseMode mode);
    /// For a long needle: the skip loop's shifts.
    void buildSkipTable();
    /// The filter scans scan asks for, as far as the processor has them.
    void pickScans(Scan scan);

    /// The skip loop over the starts [from, last]: looks at the byte under
    /// the needle's last byte, compares the needle where it is that byte, and
    /// moves on by skip_. The first hit; else -1, with from the first start
    /// not examined: past last, or where the shifts became too short to pay
    /// (or the budget's resume set when its comparisons cost too much).
    int64_t findSkipping(const unsigned char *hay, int64_t &from, int64_t last,
                         Budget &budget) const;
    /// Charges a comparison at start that failed after matched bytes; false
    /// (resume set to the next start) when the budget is spent.
    bool charge(Budget &budget, int64_t start, int64_t matched) const;
    /// The same for the backward filter, whose next start is start - 1.
    bool chargeBack(Budget &budget, int64_t start, int64_t matched) const;
    /// How many of the needle's first bytes match at candidate (all: a hit).
    int64_t matchLength(const char *candidate) const;
    /// matchLength of a masked pattern.
    int64_t matchLengthMasked(const char *candidate) const;
    /// Compares the needle at each start at + k whose bit k is set, from the
    /// lowest bit up, or (Backward) from the highest down; the first that
    /// matches, or -1 (with the budget's resume set if it ran out).
    template <bool Backward>
    int64_t verifyCandidates(const char *hay, int64_t at, uint64_t bits, Budget &budget) const;

    /// The first occurrence of tw's needle starting in [from, lastStart], or
    /// -1: the Two-Way search over the folded bytes of the text t, where
    /// t[i] is hay[i], or hay[base - i] when Reverse.
    template <bool Fold, bool Reverse>
    int64_t findTwoWay(const TwoWay &tw, const unsigned char *hay, int64_t base, int64_t from,
                       int64_t lastStart) const;
    /// The last occurrence starting in [first, last], or -1: the Two-Way
    /// search of the reversed needle.
    int64_t findLastTwoWay(const unsigned char *hay, int64_t first, int64_t last) const;
    /// The first index i in [from, to] whose t[i] (as findTwoWay reads it) is
    /// tw's critical byte, or -1.
    template <bool Reverse>
    int64_t nextCriticalByte(const TwoWay &tw, const unsigned char *hay, int64_t base, int64_t from,
                             int64_t to) const;
    /// A masked pattern's linear search: the first occurrence starting in
    /// [from, lastStart], or the last one starting in [first, last]; or -1.
    int64_t findShiftAnd(const unsigned char *hay, int64_t from, int64_t lastStart) const;
    int64_t findLastShiftAnd(const unsigned char *hay, int64_t first, int64_t last) const;
    /// count() for a needle of one byte repeated (runs_).
    int64_t countRuns(const char *haystack, int64_t length) const;

    QByteArray needle_; ///< folded to lower case when ignoring case; masked: ANDed with mask_
    CaseMode mode_;
    /// A masked pattern (some mask byte other than 0xFF) is looked for by
    /// mask_, and by classes_ instead of Two-Way: bit i % 64 of word i / 64 of
    /// row c (classWords_ words a row) is set where byte c matches byte i.
    bool masked_ = false;
    QByteArray mask_;
    std::vector<uint64_t> classes_;
    int64_t classWords_ = 0;
    /// The needle is two or more copies of one byte (as the filter's byte1
    /// and mask1 test it): count() counts its runs.
    bool runs_ = false;
    std::array<unsigned char, 256> fold_{}; ///< identity, or A-Z to a-z
    /// The two rarest bytes by the table of typical frequencies.
    FilterBytes filter_;
    ScanFn find_ = nullptr;
    ScanFn findLast_ = nullptr;
    TwoWay forward_, backward_;
    /// A long needle: find() runs a skip loop first, with these shifts for
    /// each byte under the needle's last one.
    bool skipping_ = false;
    std::array<int64_t, 256> skip_{};
    bool vectorSkip_ = false; ///< the critical byte is looked for with vectors
    bool linearOnly_ = false;
};
