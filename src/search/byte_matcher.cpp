#include "search/byte_matcher.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NIBBLER_X86 1
#endif

namespace {
bool isUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

bool isLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

/// A rough frequency of a byte in typical files, text and binary alike
/// (higher = more common); only the order matters.
int byteRank(unsigned char c) {
    static constexpr char common[] = "etaoinshrdlcumwfgypbvkjxqz"; // most common first
    if (c == 0x00)
        return 255;
    if (c == ' ')
        return 250;
    if (c == 0xFF)
        return 200;
    if (isLower(c))
        return 190 - static_cast<int>(std::strchr(common, c) - common) * 4;
    if (isUpper(c))
        return 100 - static_cast<int>(std::strchr(common, c + 32) - common) * 2;
    if (c >= '0' && c <= '9')
        return 120 - (c - '0');
    if (c == '\n' || c == '\r' || c == '\t')
        return 140;
    if (c == 0x01 || c == 0x80)
        return 90;
    if (c < 0x20)
        return 40;
    if (c >= 0x80)
        return 30;
    switch (c) {
    case '.':
    case ',':
    case '-':
    case '_':
    case '/':
    case '=':
    case '"':
    case '(':
    case ')':
    case ':':
    case ';':
    case '\'':
        return 80;
    default:
        return 50;
    }
}

int foldedRank(unsigned char c, ByteMatcher::CaseMode mode) {
    if (mode == ByteMatcher::CaseMode::IgnoreCase && isLower(c))
        return byteRank(c) + byteRank(static_cast<unsigned char>(c - 32));
    return byteRank(c);
}

/// foldedRank of every byte, worked out once for each mode: a long needle
/// looks up each of its bytes.
const std::array<int, 256> &rankTable(ByteMatcher::CaseMode mode) {
    const auto tableFor = [](ByteMatcher::CaseMode m) {
        std::array<int, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = foldedRank(static_cast<unsigned char>(c), m);
        return table;
    };
    static const std::array<int, 256> exact = tableFor(ByteMatcher::CaseMode::Exact);
    static const std::array<int, 256> folded = tableFor(ByteMatcher::CaseMode::IgnoreCase);
    return mode == ByteMatcher::CaseMode::IgnoreCase ? folded : exact;
}

/// Calls visit(c) for every byte c for which (c & mask) == (value & mask).
template <typename Visit>
void forEachInClass(unsigned char value, unsigned char mask, Visit visit) {
    const auto free = static_cast<unsigned char>(~mask);
    const auto fixed = static_cast<unsigned char>(value & mask);
    // Every subset s of the free bits, from all of them down to none.
    for (unsigned s = free;; s = (s - 1) & free) {
        visit(static_cast<unsigned char>(fixed | s));
        if (s == 0)
            return;
    }
}

/// The rank of a masked byte: the sum of those of the bytes it matches, so
/// that an exact byte always ranks rarer than one with a free bit.
int classRank(unsigned char value, unsigned char mask) {
    if (mask == 0xFF)
        return rankTable(ByteMatcher::CaseMode::Exact)[value];
    int sum = 0;
    forEachInClass(value, mask, [&sum](unsigned char c) { sum += byteRank(c); });
    return sum;
}

/// What the filter may spend on comparisons (bytes compared, plus
/// CompareCost for each) for each byte it passes, and before its first byte:
/// enough for a few whole needles, so that a needle met a few times costs no
/// switch.
constexpr int64_t BudgetPerByte = 4;
constexpr int64_t CompareCost = 8;
int64_t budgetSlack(int64_t n) {
    return 2 * n + 4096;
}

/// Starts the Two-Way search takes over from the filter at a time: many times
/// the filter's slack, so that the filter's tries in between stay a small share.
int64_t twoWayStretch(int64_t n) {
    return std::max<int64_t>(65536, 16 * n);
}

/// The bytes a masked pattern's filter counts to choose the bytes it filters
/// by anew where it ran out.
constexpr int64_t TuneSampleBytes = 4096;

/// Needles at least this long are looked for with a skip loop first: only
/// then can its shifts be long enough to beat the filter.
constexpr int64_t SkipMinLength = 256;
/// The skip loop checks after every SkipSample steps that they moved on by
/// SkipMinShift bytes on average; below that the filter, which passes 64
/// starts in a few instructions, is faster.
constexpr int64_t SkipSample = 32;
constexpr int64_t SkipMinShift = 256;
/// The starts the filter takes over for when the skip loop's shifts are short,
/// the first time; it doubles at each later time, so that data on which the
/// skip loop never pays costs only a few of its samples.
constexpr int64_t FilterStretch = 65536;

/// The eight bytes of w with A-Z turned into a-z.
uint64_t foldWord(uint64_t w) {
    constexpr uint64_t high = 0x8080808080808080ULL;
    const uint64_t low7 = w & ~high;
    // The high bit of each byte of the sums says low7 >= 'A' and low7 > 'Z';
    // no byte carries into the next.
    const uint64_t atLeastA = low7 + 0x3F3F3F3F3F3F3F3FULL;
    const uint64_t aboveZ = low7 + 0x2525252525252525ULL;
    const uint64_t upper = atLeastA & ~aboveZ & ~w & high;
    return w | upper >> 2;
}

/// The index of the first byte (in memory order) in which the words a and b,
/// loaded from memory, differ; a != b.
int64_t firstDifferentByte(uint64_t a, uint64_t b) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_ctzll(a ^ b) / 8;
#else
    return __builtin_clzll(a ^ b) / 8;
#endif
}

struct Factorization {
    int64_t start;  ///< where the maximal suffix starts
    int64_t period; ///< the period of that suffix
};

/// The maximal suffix of x[0, n) in the byte order, or in the reverse order.
/// The suffix is grown from a candidate start ms; j + k is the byte compared
/// with its counterpart ms + k of the candidate, p the candidate's period.
Factorization maximalSuffix(const unsigned char *x, int64_t n, bool reversed) {
    int64_t ms = -1; // the candidate suffix starts at ms + 1
    int64_t j = 0;
    int64_t k = 1;
    int64_t p = 1;
    while (j + k < n) {
        const unsigned char a = x[j + k];
        const unsigned char b = x[ms + k];
        if (reversed ? a > b : a < b) {
            // The suffix at ms + 1 stays larger; everything up to j + k is in its period.
            j += k;
            k = 1;
            p = j - ms;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            // The suffix from j + 1 is larger: it becomes the candidate.
            ms = j;
            j = ms + 1;
            k = p = 1;
        }
    }
    return {ms + 1, p};
}

/// The first index in [from, end) whose byte, ORed with mask, is byte; or -1.
int64_t findMaskedByte(const unsigned char *p, int64_t from, int64_t end, unsigned char byte,
                       unsigned char mask, bool vector) {
    int64_t i = from;
    if (vector && mask == 0) {
        const void *hit = std::memchr(p + i, byte, static_cast<size_t>(end - i));
        return hit ? static_cast<const unsigned char *>(hit) - p : -1;
    }
#ifdef NIBBLER_X86
    if (vector) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(byte));
        const __m128i k = _mm_set1_epi8(static_cast<char>(mask));
        for (; i + 32 <= end; i += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
            const auto low =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, k), v)));
            const auto high =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(b, k), v)));
            if (const uint32_t bits = low | high << 16; bits != 0)
                return i + __builtin_ctz(bits);
        }
    }
#endif
    for (; i < end; ++i)
        if ((p[i] | mask) == byte)
            return i;
    return -1;
}

/// The last index in [from, end) whose byte, ORed with mask, is byte; or -1.
int64_t findMaskedByteBack(const unsigned char *p, int64_t from, int64_t end, unsigned char byte,
                           unsigned char mask, bool vector) {
    int64_t i = end; // the bytes from i on are examined
    if (vector && mask == 0) {
        const void *hit = ::memrchr(p + from, byte, static_cast<size_t>(end - from));
        return hit ? static_cast<const unsigned char *>(hit) - p : -1;
    }
#ifdef NIBBLER_X86
    if (vector) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(byte));
        const __m128i k = _mm_set1_epi8(static_cast<char>(mask));
        for (; i - 32 >= from; i -= 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 32));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 16));
            const auto low =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, k), v)));
            const auto high =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(b, k), v)));
            if (const uint32_t bits = low | high << 16; bits != 0)
                return i - 32 + 31 - __builtin_clz(bits);
        }
    }
#endif
    while (i > from)
        if ((p[--i] | mask) == byte)
            return i;
    return -1;
}
} // namespace

namespace {
/// What a filter byte is ORed with before it is compared: 0x20 for a letter
/// when ignoring case (it stands for both cases), else nothing.
unsigned char letterMask(unsigned char c, ByteMatcher::CaseMode mode) {
    return mode == ByteMatcher::CaseMode::IgnoreCase && isLower(c) ? 0x20 : 0x00;
}
} // namespace

ByteMatcher::ByteMatcher(QByteArrayView needle, CaseMode mode, Scan scan)
    : needle_(needle.toByteArray())
    , mode_(mode) {
    build(scan);
}

ByteMatcher::ByteMatcher(QByteArrayView needle, QByteArrayView mask, Scan scan)
    : needle_(needle.toByteArray())
    , mode_(CaseMode::Exact) {
    assert(mask.size() == needle.size() && "a mask byte for each byte of the needle");
    masked_ = std::any_of(mask.begin(), mask.end(), [](char m) { return m != '\xFF'; });
    if (masked_) {
        mask_ = mask.toByteArray();
        for (qsizetype i = 0; i < needle_.size(); ++i)
            needle_[i] = static_cast<char>(needle_[i] & mask_[i]);
    }
    build(scan);
}

void ByteMatcher::build(Scan scan) {
    foldNeedle();
    pickFilterBytes();
    if (masked_) {
        buildClasses();
    } else {
        forward_ = makeTwoWay(needle_, mode_);
        QByteArray reversed = needle_;
        std::reverse(reversed.begin(), reversed.end());
        backward_ = makeTwoWay(std::move(reversed), mode_);
    }
    vectorSkip_ = scan != Scan::Scalar;
    linearOnly_ = scan == Scan::Linear;
    buildSkipTable();
    pickScans(scan);
    const auto sameAsFirst = [](const QByteArray &bytes) {
        return std::all_of(bytes.cbegin(), bytes.cend(),
                           [first = bytes.front()](char c) { return c == first; });
    };
    runs_ = needle_.size() >= 2 && sameAsFirst(needle_) && (!masked_ || sameAsFirst(mask_));
}

void ByteMatcher::foldNeedle() {
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        // Only the ASCII letters fold; other bytes keep their value.
        fold_[c] = mode_ == CaseMode::IgnoreCase && isUpper(byte)
                       ? static_cast<unsigned char>(c + 32)
                       : byte;
    }
    for (char &c : needle_)
        c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
}

void ByteMatcher::pickFilterBytes() {
    const auto at = [this](int64_t i) {
        return static_cast<unsigned char>(needle_.constData()[i]);
    };
    const auto maskAt = [this](int64_t i) {
        return static_cast<unsigned char>(mask_.constData()[i]);
    };
    const int64_t n = needle_.size();
    const std::array<int, 256> &table = rankTable(mode_);
    std::vector<int> classRanks;
    if (masked_) {
        classRanks.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            classRanks[static_cast<size_t>(i)] = classRank(at(i), maskAt(i));
    }
    const auto rank = [&](int64_t i) {
        return masked_ ? classRanks[static_cast<size_t>(i)] : table[at(i)];
    };
    int64_t first = 0;
    for (int64_t i = 1; i < n; ++i)
        if (rank(i) < rank(first))
            first = i;
    int64_t second = first;
    for (int64_t i = 0; i < n; ++i) {
        if (i == first)
            continue;
        if (second == first || rank(i) < rank(second))
            second = i;
    }
    // A byte with every bit free tells nothing: the first byte alone filters.
    if (masked_ && n > 0 && maskAt(second) == 0)
        second = first;
    if (n > 0)
        filter_ = filterAt(first, second);
}

ByteMatcher::FilterBytes ByteMatcher::filterAt(int64_t first, int64_t second) const {
    const auto orMask = [this](int64_t i) {
        const auto byte = static_cast<unsigned char>(needle_.constData()[i]);
        return masked_ ? static_cast<unsigned char>(~mask_.constData()[i])
                       : letterMask(byte, mode_);
    };
    FilterBytes f;
    f.offset1 = first;
    f.offset2 = second;
    f.mask1 = orMask(first);
    f.mask2 = orMask(second);
    f.byte1 = static_cast<unsigned char>(needle_.constData()[first]) | f.mask1;
    f.byte2 = static_cast<unsigned char>(needle_.constData()[second]) | f.mask2;
    return f;
}

ByteMatcher::FilterBytes ByteMatcher::filterForSample(const unsigned char *sample,
                                                      int64_t size) const {
    std::array<int64_t, 256> seen{};
    for (int64_t i = 0; i < size; ++i)
        ++seen[sample[i]];
    // The two places of fewest, the earlier of equals; bytes with every bit
    // free are no place to filter at.
    int64_t first = -1, second = -1;
    int64_t firstSeen = 0, secondSeen = 0;
    for (int64_t i = 0; i < needle_.size(); ++i) {
        const auto mask = static_cast<unsigned char>(mask_.constData()[i]);
        if (mask == 0)
            continue;
        int64_t count = 0;
        forEachInClass(static_cast<unsigned char>(needle_.constData()[i]), mask,
                       [&](unsigned char c) { count += seen[c]; });
        if (first < 0 || count < firstSeen) {
            second = first;
            secondSeen = firstSeen;
            first = i;
            firstSeen = count;
        } else if (second < 0 || count < secondSeen) {
            second = i;
            secondSeen = count;
        }
    }
    if (first < 0)
        return filter_;
    return filterAt(first, second < 0 ? first : second);
}

void ByteMatcher::buildClasses() {
    const int64_t n = needle_.size();
    classWords_ = (n + 63) / 64;
    classes_.assign(static_cast<size_t>(256 * classWords_), 0);
    for (int64_t i = 0; i < n; ++i) {
        const uint64_t bit = uint64_t(1) << (i % 64);
        const int64_t word = i / 64;
        forEachInClass(static_cast<unsigned char>(needle_.constData()[i]),
                       static_cast<unsigned char>(mask_.constData()[i]), [&](unsigned char c) {
                           classes_[static_cast<size_t>(c * classWords_ + word)] |= bit;
                       });
    }
}

ByteMatcher::TwoWay ByteMatcher::makeTwoWay(QByteArray x, CaseMode mode) {
    TwoWay tw;
    tw.needle = std::move(x);
    const int64_t length = tw.needle.size();
    if (length == 0)
        return tw;
    // The critical factorization: the later of the two maximal suffixes.
    const auto *bytes = reinterpret_cast<const unsigned char *>(tw.needle.constData());
    const Factorization up = maximalSuffix(bytes, length, false);
    const Factorization down = maximalSuffix(bytes, length, true);
    const Factorization &later = up.start > down.start ? up : down;
    tw.critical = later.start;
    tw.periodic = std::memcmp(bytes, bytes + later.period, static_cast<size_t>(tw.critical)) == 0;
    tw.period = tw.periodic ? later.period : std::max(tw.critical, length - tw.critical) + 1;
    tw.criticalByte = bytes[tw.critical];
    tw.criticalMask = letterMask(tw.criticalByte, mode);
    return tw;
}

void ByteMatcher::buildSkipTable() {
    const int64_t n = needle_.size();
    skipping_ = n >= SkipMinLength;
    if (!skipping_)
        return;
    // The shift after looking at the byte under the needle's last one: how
    // far its last place before the end is from the end (folded bytes share a
    // place), or the whole needle.
    std::array<int64_t, 256> shift;
    shift.fill(n);
    if (masked_) {
        // Each byte that matches a place: from the last place before the end
        // back, until every byte has its shift.
        std::array<bool, 256> known{};
        int left = 256;
        for (int64_t i = n - 2; i >= 0 && left > 0; --i)
            forEachInClass(static_cast<unsigned char>(needle_.constData()[i]),
                           static_cast<unsigned char>(mask_.constData()[i]), [&](unsigned char c) {
                               if (!known[c]) {
                                   known[c] = true;
                                   shift[c] = n - 1 - i;
                                   --left;
                               }
                           });
        skip_ = shift;
        return;
    }
    for (int64_t i = 0; i + 1 < n; ++i)
        shift[static_cast<unsigned char>(needle_.constData()[i])] = n - 1 - i;
    for (int c = 0; c < 256; ++c)
        skip_[c] = shift[fold_[c]];
}

void ByteMatcher::pickScans(Scan scan) {
    find_ = &ByteMatcher::findScalar<false>;
    findLast_ = &ByteMatcher::findScalar<true>;
#ifdef NIBBLER_X86
    const bool avx2 = scan == Scan::Best && __builtin_cpu_supports("avx2");
    if (scan == Scan::Sse2 || scan == Scan::Best) {
        find_ = avx2 ? &ByteMatcher::findAvx2<false> : &ByteMatcher::findSse2<false>;
        findLast_ = avx2 ? &ByteMatcher::findAvx2<true> : &ByteMatcher::findSse2<true>;
    }
#else
    (void)scan;
#endif
}

int64_t ByteMatcher::find(const char *haystack, int64_t length, int64_t from) const {
    const int64_t n = needle_.size();
    if (from < 0)
        from = 0;
    if (n == 0 || length - from < n)
        return -1;
    const int64_t last = length - n; // the last start that fits
    const auto *hay = reinterpret_cast<const unsigned char *>(haystack);
    const auto twoWay = [this, hay](int64_t start, int64_t end) {
        if (masked_)
            return findShiftAnd(hay, start, end);
        return mode_ == CaseMode::IgnoreCase
                   ? findTwoWay<true, false>(forward_, hay, 0, start, end)
                   : findTwoWay<false, false>(forward_, hay, 0, start, end);
    };
    if (linearOnly_)
        return twoWay(from, last);
    if (n == 1 && filter_.mask1 == 0 && find_ != &ByteMatcher::findScalar<false>) {
        const void *hit =
            std::memchr(haystack + from, filter_.byte1, static_cast<size_t>(length - from));
        return hit ? static_cast<const char *>(hit) - haystack : -1;
    }
    int64_t filterStretch = FilterStretch;
    FilterBytes filter = filter_;
    bool mayTune = masked_;
    for (;;) {
        Budget budget{from};
        int64_t stop = last; // the last start the filter examines this round
        if (skipping_) {
            const int64_t hit = findSkipping(hay, from, last, budget);
            if (hit >= 0)
                return hit;
            if (budget.resume < 0) {
                if (from > last)
                    return -1;
                // The shifts were short here: the filter, for a stretch.
                stop = std::min(last, from + filterStretch - 1);
                // Once it reaches past the buffer it stays: doubled on, it
                // would overflow in a long buffer that hands over often.
                if (filterStretch <= last)
                    filterStretch *= 2;
            }
        }
        if (budget.resume < 0) {
            const int64_t hit = find_(*this, filter, haystack, from, stop, budget);
            if (hit >= 0)
                return hit;
            if (budget.resume < 0) {
                if (stop == last)
                    return -1;
                from = stop + 1;
                continue;
            }
        }
        // Candidates come too often here. A masked pattern: the filter again
        // by the bytes that are rare here, once, if they are others.
        if (mayTune) {
            mayTune = false;
            const FilterBytes tuned = filterForSample(
                hay + budget.resume, std::min(TuneSampleBytes, length - budget.resume));
            if (!(tuned == filter)) {
                filter = tuned;
                from = budget.resume;
                continue;
            }
        }
        // The next stretch in linear time.
        const int64_t end = std::min(last, budget.resume + twoWayStretch(n) - 1);
        const int64_t twoWayHit = twoWay(budget.resume, end);
        if (twoWayHit >= 0 || end == last)
            return twoWayHit;
        from = end + 1;
        mayTune = masked_;
    }
}

bool ByteMatcher::matchesZeros() const {
    return std::all_of(needle_.cbegin(), needle_.cend(), [](char c) { return c == 0; });
}

int64_t ByteMatcher::count(const char *haystack, int64_t length) const {
    if (runs_ && !linearOnly_)
        return countRuns(haystack, length);
    if (needle_.size() != 1 || linearOnly_ || find_ == &ByteMatcher::findScalar<false>) {
        int64_t total = 0;
        for (int64_t at = find(haystack, length, 0); at >= 0; at = find(haystack, length, at + 1))
            ++total;
        return total;
    }
    // Byte-wide tallies of up to 255 rows of Lanes bytes each, then summed:
    // the compiler turns the inner loop into vector compares and adds.
    constexpr int64_t Lanes = 64;
    constexpr int64_t Rows = 255;
    const auto *p = reinterpret_cast<const unsigned char *>(haystack);
    const unsigned char byte = filter_.byte1, mask = filter_.mask1;
    int64_t total = 0;
    int64_t i = 0;
    while (length - i >= Lanes) {
        const int64_t rows = std::min(Rows, (length - i) / Lanes);
        std::array<unsigned char, Lanes> tally{};
        for (int64_t r = 0; r < rows; ++r, i += Lanes)
            for (int64_t j = 0; j < Lanes; ++j)
                tally[j] = static_cast<unsigned char>(tally[j] + ((p[i + j] | mask) == byte));
        for (const unsigned char t : tally)
            total += t;
    }
    for (; i < length; ++i)
        total += (p[i] | mask) == byte;
    return total;
}

namespace {
/// Bit j of a word of a run count is set where the byte at + j, ORed with
/// mask, is byte; the bits past the buffer's end are clear.
struct ScalarRunBits {
    ScalarRunBits(const unsigned char *hay, unsigned char runByte, unsigned char runMask)
        : p(hay)
        , byte(runByte)
        , mask(runMask) {}

    /// The word of the count bytes from at on (count <= 64).
    uint64_t tail(int64_t at, int64_t count) const {
        uint64_t bits = 0;
        for (int64_t j = 0; j < count; ++j)
            bits |= static_cast<uint64_t>((p[at + j] | mask) == byte) << j;
        return bits;
    }
    uint64_t word(int64_t at) const { return tail(at, 64); }

    const unsigned char *p;
    unsigned char byte, mask;
};

/// The number of places i in [0, length - k] where the k bits from i on of
/// the bit string that bits gives are all set: the occurrences of a needle of
/// k copies of one byte. Inlined into each scan's function.
template <typename Bits>
inline __attribute__((always_inline)) int64_t countRunStarts(const Bits &bits, int64_t length,
                                                             int64_t k) {
    const int64_t words = (length + 63) / 64;
    const auto wordAt = [&](int64_t j) -> uint64_t {
        const int64_t at = j * 64;
        if (j >= words)
            return 0;
        return at + 64 <= length ? bits.word(at) : bits.tail(at, length - at);
    };
    int64_t total = 0;
    if (k <= 64) {
        // The word and the next one as 128 bits, ANDed with themselves
        // shifted by 1, 2, 4, ... places: bit i then says that the bits from
        // i to i + have - 1 are set. Inside a run (both words all set) and
        // where the word is all clear, no shifts are needed.
        constexpr uint64_t all = ~uint64_t(0);
        uint64_t low = wordAt(0);
        for (int64_t j = 0; j < words; ++j) {
            const uint64_t high = wordAt(j + 1);
            if (low == all && high == all) {
                total += 64;
            } else if (low != 0) {
                uint64_t lo = low;
                uint64_t hi = high;
                for (int64_t have = 1; have < k;) {
                    const auto shift = static_cast<int>(std::min(have, k - have));
                    lo &= lo >> shift | hi << (64 - shift);
                    hi &= hi >> shift;
                    have += shift;
                }
                total += __builtin_popcountll(lo);
            }
            low = high;
        }
        return total;
    }
    // A run of more than 64 bits reaches a word's edge: only the runs across
    // edges count, a run of r bits r - k + 1 times.
    int64_t run = 0; // the length of the run of set bits that ends where the word begins
    for (int64_t j = 0; j < words; ++j) {
        const uint64_t w = wordAt(j);
        if (w == ~uint64_t(0)) {
            run += 64;
            continue;
        }
        run += __builtin_ctzll(~w);
        total += std::max<int64_t>(0, run - k + 1);
        run = __builtin_clzll(~w);
    }
    return total + std::max<int64_t>(0, run - k + 1);
}

#ifdef NIBBLER_X86
/// The bits of a run count 16 bytes at a time.
struct Sse2RunBits : ScalarRunBits {
    Sse2RunBits(const unsigned char *hay, unsigned char runByte, unsigned char runMask)
        : ScalarRunBits(hay, runByte, runMask)
        , v(_mm_set1_epi8(static_cast<char>(runByte)))
        , k(_mm_set1_epi8(static_cast<char>(runMask))) {}

    uint64_t word(int64_t at) const {
        uint64_t bits = 0;
        for (int64_t q = 0; q < 4; ++q) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at + 16 * q));
            const auto eq =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, k), v)));
            bits |= uint64_t(eq) << (16 * q);
        }
        return bits;
    }

    __m128i v, k;
};

/// The bits of a run count 32 bytes at a time.
struct Avx2RunBits : ScalarRunBits {
    __attribute__((target("avx2")))
    Avx2RunBits(const unsigned char *hay, unsigned char runByte, unsigned char runMask)
        : ScalarRunBits(hay, runByte, runMask)
        , v(_mm256_set1_epi8(static_cast<char>(runByte)))
        , k(_mm256_set1_epi8(static_cast<char>(runMask))) {}

    __attribute__((target("avx2"))) uint64_t word(int64_t at) const {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + at + 32));
        const auto low = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(a, k), v)));
        const auto high = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(b, k), v)));
        return low | uint64_t(high) << 32;
    }

    __m256i v, k;
};

int64_t countRunsSse2(const unsigned char *hay, int64_t length, int64_t k, unsigned char byte,
                      unsigned char mask) {
    return countRunStarts(Sse2RunBits(hay, byte, mask), length, k);
}

// flatten: the words' vector compares inlined in the loop, which a function
// of the default target may not take.
__attribute__((target("avx2"), flatten)) int64_t countRunsAvx2(const unsigned char *hay,
                                                               int64_t length, int64_t k,
                                                               unsigned char byte,
                                                               unsigned char mask) {
    return countRunStarts(Avx2RunBits(hay, byte, mask), length, k);
}
#endif
} // namespace

int64_t ByteMatcher::countRuns(const char *haystack, int64_t length) const {
    const auto *hay = reinterpret_cast<const unsigned char *>(haystack);
    const int64_t k = needle_.size();
#ifdef NIBBLER_X86
    if (find_ == &ByteMatcher::findAvx2<false>)
        return countRunsAvx2(hay, length, k, filter_.byte1, filter_.mask1);
    if (find_ == &ByteMatcher::findSse2<false>)
        return countRunsSse2(hay, length, k, filter_.byte1, filter_.mask1);
#endif
    return countRunStarts(ScalarRunBits(hay, filter_.byte1, filter_.mask1), length, k);
}

int64_t ByteMatcher::findSkipping(const unsigned char *hay, int64_t &from, int64_t last,
                                  Budget &budget) const {
    const int64_t n = needle_.size();
    const auto lastByte = static_cast<unsigned char>(needle_.constData()[n - 1]);
    const auto lastMask = static_cast<unsigned char>(masked_ ? mask_.constData()[n - 1] : 0xFF);
    int64_t start = from;
    int64_t sampleStart = start;
    int64_t steps = 0;
    while (start <= last) {
        const unsigned char c = hay[start + n - 1];
        if ((fold_[c] & lastMask) == lastByte) {
            const int64_t matched = matchLength(reinterpret_cast<const char *>(hay) + start);
            if (matched == n)
                return start;
            if (!charge(budget, start, matched))
                return -1;
        }
        start += skip_[c];
        if (++steps == SkipSample) {
            if (start - sampleStart < SkipSample * SkipMinShift)
                break;
            steps = 0;
            sampleStart = start;
        }
    }
    from = start;
    return -1;
}

bool ByteMatcher::charge(Budget &budget, int64_t start, int64_t matched) const {
    budget.spent += matched + CompareCost;
    if (budget.spent <= BudgetPerByte * (start - budget.origin) + budgetSlack(needle_.size()))
        return true;
    budget.resume = start + 1;
    return false;
}

int64_t ByteMatcher::findLast(const char *haystack, int64_t length, int64_t before) const {
    const int64_t n = needle_.size();
    if (n == 0 || length < n || before <= 0)
        return -1;
    int64_t last = std::min(before - 1, length - n); // the last start to try
    const auto *hay = reinterpret_cast<const unsigned char *>(haystack);
    if (linearOnly_)
        return findLastTwoWay(hay, 0, last);
    if (n == 1 && filter_.mask1 == 0 && findLast_ != &ByteMatcher::findScalar<true>) {
        const void *hit = ::memrchr(haystack, filter_.byte1, static_cast<size_t>(last + 1));
        return hit ? static_cast<const char *>(hit) - haystack : -1;
    }
    FilterBytes filter = filter_;
    bool mayTune = masked_;
    for (;;) {
        Budget budget{last};
        const int64_t hit = findLast_(*this, filter, haystack, 0, last, budget);
        if (hit >= 0 || budget.resume < 0)
            return hit;
        // As in find(); the sample ends with the occurrence at the filter's place.
        if (mayTune) {
            mayTune = false;
            const int64_t sampleEnd = budget.resume + n;
            const int64_t sampleStart = std::max<int64_t>(0, sampleEnd - TuneSampleBytes);
            const FilterBytes tuned = filterForSample(hay + sampleStart, sampleEnd - sampleStart);
            if (!(tuned == filter)) {
                filter = tuned;
                last = budget.resume;
                continue;
            }
        }
        mayTune = masked_;
        const int64_t first = std::max<int64_t>(0, budget.resume - twoWayStretch(n) + 1);
        const int64_t twoWayHit = findLastTwoWay(hay, first, budget.resume);
        if (twoWayHit >= 0 || first == 0)
            return twoWayHit;
        last = first - 1;
    }
}

bool ByteMatcher::chargeBack(Budget &budget, int64_t start, int64_t matched) const {
    budget.spent += matched + CompareCost;
    // Nothing is left to hand over below the first start.
    if (start == 0 ||
        budget.spent <= BudgetPerByte * (budget.origin - start) + budgetSlack(needle_.size()))
        return true;
    budget.resume = start - 1;
    return false;
}

int64_t ByteMatcher::findLastTwoWay(const unsigned char *hay, int64_t first, int64_t last) const {
    if (masked_)
        return findLastShiftAnd(hay, first, last);
    // Read backwards from the last byte of an occurrence at last, the text's
    // index r is the start last - r.
    const int64_t base = last + needle_.size() - 1;
    const int64_t r = mode_ == CaseMode::IgnoreCase
                          ? findTwoWay<true, true>(backward_, hay, base, 0, last - first)
                          : findTwoWay<false, true>(backward_, hay, base, 0, last - first);
    return r < 0 ? -1 : last - r;
}

template <bool Fold, bool Reverse>
int64_t ByteMatcher::findTwoWay(const TwoWay &tw, const unsigned char *hay, int64_t base,
                                int64_t from, int64_t lastStart) const {
    const auto *x = reinterpret_cast<const unsigned char *>(tw.needle.constData());
    const int64_t n = tw.needle.size();
    const int64_t crit = tw.critical;
    const auto at = [&](int64_t i) -> unsigned char {
        const unsigned char c = Reverse ? hay[base - i] : hay[i];
        if constexpr (Fold)
            return fold_[c];
        else
            return c;
    };
    int64_t j = from;
    // For a periodic needle: x[0, memory) is known to match at j.
    int64_t memory = 0;
    while (j <= lastStart) {
        int64_t i = std::max(crit, memory);
        if (i == crit && at(j + crit) != x[crit]) {
            // Each start would fail on its critical byte and move on by one.
            const int64_t k =
                nextCriticalByte<Reverse>(tw, hay, base, j + crit + 1, lastStart + crit);
            if (k < 0)
                return -1;
            j = k - crit;
            memory = 0;
        }
        // The right part, left to right.
        while (i < n && at(j + i) == x[i])
            ++i;
        if (i < n) {
            j += i - crit + 1;
            memory = 0;
            continue;
        }
        // The left part, right to left, down to what is known to match.
        int64_t left = crit;
        while (left > memory && at(j + left - 1) == x[left - 1])
            --left;
        if (left <= memory)
            return j;
        j += tw.period;
        if (tw.periodic)
            memory = n - tw.period;
    }
    return -1;
}

template <bool Reverse>
int64_t ByteMatcher::nextCriticalByte(const TwoWay &tw, const unsigned char *hay, int64_t base,
                                      int64_t from, int64_t to) const {
    const unsigned char byte = tw.criticalByte;
    const unsigned char mask = tw.criticalMask;
    // A few bytes one by one first: where the byte is common, a vector search
    // would start again at almost every byte.
    int64_t k = from;
    for (const int64_t stop = std::min(to, from + 15); k <= stop; ++k)
        if (((Reverse ? hay[base - k] : hay[k]) | mask) == byte)
            return k;
    if (k > to)
        return -1;
    if constexpr (Reverse) {
        const int64_t i = findMaskedByteBack(hay, base - to, base - k + 1, byte, mask, vectorSkip_);
        return i < 0 ? -1 : base - i;
    } else {
        return findMaskedByte(hay, k, to + 1, byte, mask, vectorSkip_);
    }
}

int64_t ByteMatcher::matchLength(const char *candidate) const {
    if (masked_)
        return matchLengthMasked(candidate);
    const int64_t n = needle_.size();
    const auto *p = reinterpret_cast<const unsigned char *>(candidate);
    const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
    const bool fold = mode_ == CaseMode::IgnoreCase;
    int64_t i = 0;
    // Eight bytes at a time; the first that differs is found without a branch
    // on each byte.
    for (; i + 8 <= n; i += 8) {
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, q + i, 8);
        if (fold)
            a = foldWord(a);
        if (a != b)
            return i + firstDifferentByte(a, b);
    }
    while (i < n && fold_[p[i]] == q[i])
        ++i;
    return i;
}

int64_t ByteMatcher::matchLengthMasked(const char *candidate) const {
    const int64_t n = needle_.size();
    const auto *p = reinterpret_cast<const unsigned char *>(candidate);
    const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
    const auto *k = reinterpret_cast<const unsigned char *>(mask_.constData());
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a = 0;
        uint64_t b = 0;
        uint64_t m = 0;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, q + i, 8);
        std::memcpy(&m, k + i, 8);
        if ((a & m) != b)
            return i + firstDifferentByte(a & m, b);
    }
    while (i < n && (p[i] & k[i]) == q[i])
        ++i;
    return i;
}

int64_t ByteMatcher::findShiftAnd(const unsigned char *hay, int64_t from, int64_t lastStart) const {
    // Bit i of the state: the needle's first i + 1 bytes match the text's
    // last i + 1 bytes read. A hit sets the needle's last bit.
    const int64_t n = needle_.size();
    const int64_t words = classWords_;
    const uint64_t *rows = classes_.data();
    const uint64_t top = uint64_t(1) << ((n - 1) % 64);
    const int64_t end = lastStart + n; // past the last byte of the last start
    if (words == 1) {
        uint64_t state = 0;
        for (int64_t i = from; i < end; ++i) {
            state = (state << 1 | 1) & rows[hay[i]];
            if (state & top)
                return i - n + 1;
        }
        return -1;
    }
    std::vector<uint64_t> state(static_cast<size_t>(words), 0);
    for (int64_t i = from; i < end; ++i) {
        const uint64_t *row = rows + hay[i] * words;
        uint64_t carry = 1;
        for (int64_t w = 0; w < words; ++w) {
            uint64_t &s = state[static_cast<size_t>(w)];
            const uint64_t out = s >> 63;
            s = (s << 1 | carry) & row[w];
            carry = out;
        }
        if (state.back() & top)
            return i - n + 1;
    }
    return -1;
}

int64_t ByteMatcher::findLastShiftAnd(const unsigned char *hay, int64_t first, int64_t last) const {
    // Read backwards from the last byte of an occurrence at last. Bit i of the
    // state: the needle's bytes from i on match the text from the byte just
    // read. A hit sets bit 0.
    const int64_t n = needle_.size();
    const int64_t words = classWords_;
    const uint64_t *rows = classes_.data();
    const uint64_t top = uint64_t(1) << ((n - 1) % 64);
    if (words == 1) {
        uint64_t state = 0;
        for (int64_t i = last + n - 1; i >= first; --i) {
            state = (state >> 1 | top) & rows[hay[i]];
            if (state & 1)
                return i;
        }
        return -1;
    }
    std::vector<uint64_t> state(static_cast<size_t>(words), 0);
    for (int64_t i = last + n - 1; i >= first; --i) {
        const uint64_t *row = rows + hay[i] * words;
        uint64_t carry = top; // into the last word: the needle's last byte
        for (int64_t w = words - 1; w >= 0; --w) {
            uint64_t &s = state[static_cast<size_t>(w)];
            const uint64_t out = s << 63;
            s = (s >> 1 | carry) & row[w];
            carry = out;
        }
        if (state.front() & 1)
            return i;
    }
    return -1;
}

namespace {
/// The starts [first, last] in blocks of Block starts, taken from the first
/// start up (forward) or from the last one down (Backward); at is the lowest
/// start of the current block. The starts left over, fewer than a block, are
/// [restFirst(), restLast()].
template <int64_t Block, bool Backward> struct Blocks {
    int64_t first, last;
    int64_t at = Backward ? last - (Block - 1) : first;

    bool more() const { return Backward ? at >= first : at + (Block - 1) <= last; }
    void next() { at += Backward ? -Block : Block; }
    int64_t restFirst() const { return Backward ? first : at; }
    int64_t restLast() const { return Backward ? at + (Block - 1) : last; }
};
} // namespace

template <bool Backward>
int64_t ByteMatcher::findScalar(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                                int64_t first, int64_t last, Budget &budget) {
    const auto *h = reinterpret_cast<const unsigned char *>(hay);
    for (int64_t k = 0; k <= last - first; ++k) {
        const int64_t i = Backward ? last - k : first + k;
        if ((h[i + f.offset1] | f.mask1) == f.byte1 && (h[i + f.offset2] | f.mask2) == f.byte2) {
            const int64_t matched = m.matchLength(hay + i);
            if (matched == m.needle_.size())
                return i;
            if (!(Backward ? m.chargeBack(budget, i, matched) : m.charge(budget, i, matched)))
                return -1;
        }
    }
    return -1;
}

template <bool Backward>
int64_t ByteMatcher::verifyCandidates(const char *hay, int64_t at, uint64_t bits,
                                      Budget &budget) const {
    while (bits) {
        const int bit = Backward ? 63 - __builtin_clzll(bits) : __builtin_ctzll(bits);
        const int64_t start = at + bit;
        const int64_t matched = matchLength(hay + start);
        if (matched == needle_.size())
            return start;
        if (!(Backward ? chargeBack(budget, start, matched) : charge(budget, start, matched)))
            return -1;
        bits &= ~(uint64_t(1) << bit);
    }
    return -1;
}

#ifdef NIBBLER_X86
namespace {
/// The filter bytes in every lane of 16: their values, the masks ORed into
/// the buffer's bytes first, and where the bytes for start 0 lie.
struct Sse2Filter {
    Sse2Filter(const char *hay, int64_t offset1, int64_t offset2, unsigned char byte1,
               unsigned char byte2, unsigned char mask1, unsigned char mask2)
        : v1(_mm_set1_epi8(static_cast<char>(byte1)))
        , v2(_mm_set1_epi8(static_cast<char>(byte2)))
        , k1(_mm_set1_epi8(static_cast<char>(mask1)))
        , k2(_mm_set1_epi8(static_cast<char>(mask2)))
        , p1(hay + offset1)
        , p2(hay + offset2) {}

    /// Bit k is set where start at + k of the 16 has both filter bytes in place.
    uint64_t candidates(int64_t at) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p1 + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p2 + at));
        const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, k1), v1),
                                         _mm_cmpeq_epi8(_mm_or_si128(b, k2), v2));
        return static_cast<uint32_t>(_mm_movemask_epi8(eq));
    }

    __m128i v1, v2, k1, k2;
    const char *p1, *p2;
};

/// The same in lanes of 32; the masks are ORed in only when Masked (ignoring
/// case), since an exact search has none.
template <bool Masked> struct Avx2Filter {
    __attribute__((target("avx2")))
    Avx2Filter(const char *hay, int64_t offset1, int64_t offset2, unsigned char byte1,
               unsigned char byte2, unsigned char mask1, unsigned char mask2)
        : v1(_mm256_set1_epi8(static_cast<char>(byte1)))
        , v2(_mm256_set1_epi8(static_cast<char>(byte2)))
        , k1(_mm256_set1_epi8(static_cast<char>(mask1)))
        , k2(_mm256_set1_epi8(static_cast<char>(mask2)))
        , p1(hay + offset1)
        , p2(hay + offset2) {}

    /// Byte k is all ones where start at + k has both filter bytes in place.
    __attribute__((target("avx2"))) __m256i matches(int64_t at) const {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p1 + at));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p2 + at));
        if constexpr (Masked) {
            a = _mm256_or_si256(a, k1);
            b = _mm256_or_si256(b, k2);
        }
        return _mm256_and_si256(_mm256_cmpeq_epi8(a, v1), _mm256_cmpeq_epi8(b, v2));
    }

    /// Bit k is set where start at + k of the 32 has both filter bytes in place.
    __attribute__((target("avx2"))) uint64_t candidates(int64_t at) const {
        return static_cast<uint32_t>(_mm256_movemask_epi8(matches(at)));
    }

    /// The same for the 64 starts of a round, tested together (candidates are
    /// rare): the low 32 bits for the first 32 starts, the high ones for the rest.
    __attribute__((target("avx2"))) uint64_t roundCandidates(int64_t at) const {
        const __m256i low = matches(at);
        const __m256i high = matches(at + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any))
            return 0;
        return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
               uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
    }

    __m256i v1, v2, k1, k2;
    const char *p1, *p2;
};
} // namespace

// The vector scans test a block of starts at once, the latest block first
// when Backward, and verify the candidates in the order of the scan. Every
// start of a block fits, so the loads end at most at the buffer's last byte.
template <bool Backward>
int64_t ByteMatcher::findSse2(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                              int64_t first, int64_t last, Budget &budget) {
    const Sse2Filter filter(hay, f.offset1, f.offset2, f.byte1, f.byte2, f.mask1, f.mask2);
    Blocks<16, Backward> blocks{first, last};
    for (; blocks.more(); blocks.next()) {
        const uint64_t bits = filter.candidates(blocks.at);
        if (bits == 0)
            continue;
        if (const int64_t hit = m.verifyCandidates<Backward>(hay, blocks.at, bits, budget);
            hit >= 0 || budget.resume >= 0)
            return hit;
    }
    return findScalar<Backward>(m, f, hay, blocks.restFirst(), blocks.restLast(), budget);
}

template <bool Backward, bool Masked>
__attribute__((target("avx2"))) int64_t
ByteMatcher::findAvx2Masked(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                            int64_t first, int64_t last, Budget &budget) {
    const Avx2Filter<Masked> filter(hay, f.offset1, f.offset2, f.byte1, f.byte2, f.mask1, f.mask2);
    Blocks<64, Backward> rounds{first, last};
    for (; rounds.more(); rounds.next()) {
        const uint64_t bits = filter.roundCandidates(rounds.at);
        if (bits == 0)
            continue;
        if (const int64_t hit = m.verifyCandidates<Backward>(hay, rounds.at, bits, budget);
            hit >= 0 || budget.resume >= 0)
            return hit;
    }
    Blocks<32, Backward> blocks{rounds.restFirst(), rounds.restLast()};
    for (; blocks.more(); blocks.next())
        if (const int64_t hit =
                m.verifyCandidates<Backward>(hay, blocks.at, filter.candidates(blocks.at), budget);
            hit >= 0 || budget.resume >= 0)
            return hit;
    return findScalar<Backward>(m, f, hay, blocks.restFirst(), blocks.restLast(), budget);
}

// Without letters to fold or free bits (an exact search, or a masked one by
// two exact bytes), the masks are zero.
template <bool Backward>
int64_t ByteMatcher::findAvx2(const ByteMatcher &m, const FilterBytes &f, const char *hay,
                              int64_t first, int64_t last, Budget &budget) {
    return (f.mask1 | f.mask2) != 0
               ? findAvx2Masked<Backward, true>(m, f, hay, first, last, budget)
               : findAvx2Masked<Backward, false>(m, f, hay, first, last, budget);
}
#endif
