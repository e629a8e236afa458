#include "search/byte_matcher.h"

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
} // namespace

ByteMatcher::ByteMatcher(QByteArrayView needle, CaseMode mode, Scan scan)
    : needle_(needle.toByteArray())
    , mode_(mode) {
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        // Only the ASCII letters fold; other bytes keep their value.
        fold_[c] = mode == CaseMode::IgnoreCase && isUpper(byte)
                       ? static_cast<unsigned char>(c + 32)
                       : byte;
    }
    for (char &c : needle_)
        c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);

    const auto at = [this](int64_t i) {
        return static_cast<unsigned char>(needle_.constData()[i]);
    };
    const int64_t n = needle_.size();
    for (int64_t i = 1; i < n; ++i)
        if (foldedRank(at(i), mode) < foldedRank(at(offset1_), mode))
            offset1_ = i;
    offset2_ = offset1_;
    for (int64_t i = 0; i < n; ++i) {
        if (i == offset1_)
            continue;
        if (offset2_ == offset1_ || foldedRank(at(i), mode) < foldedRank(at(offset2_), mode))
            offset2_ = i;
    }
    if (n > 0) {
        byte1_ = at(offset1_);
        byte2_ = at(offset2_);
    }
    const auto maskFor = [mode](unsigned char c) -> unsigned char {
        return mode == CaseMode::IgnoreCase && isLower(c) ? 0x20 : 0x00;
    };
    mask1_ = maskFor(byte1_);
    mask2_ = maskFor(byte2_);

    find_ = &ByteMatcher::findScalar;
#ifdef NIBBLER_X86
    if (scan == Scan::Sse2)
        find_ = &ByteMatcher::findSse2;
    else if (scan == Scan::Best)
        find_ = __builtin_cpu_supports("avx2") ? &ByteMatcher::findAvx2 : &ByteMatcher::findSse2;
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
    if (n == 1 && mask1_ == 0 && find_ != &ByteMatcher::findScalar) {
        const void *hit = std::memchr(haystack + from, byte1_, static_cast<size_t>(length - from));
        return hit ? static_cast<const char *>(hit) - haystack : -1;
    }
    return find_(*this, haystack, length, from);
}

bool ByteMatcher::matchesAt(const char *candidate) const {
    const int64_t n = needle_.size();
    if (mode_ == CaseMode::Exact)
        return std::memcmp(candidate, needle_.constData(), static_cast<size_t>(n)) == 0;
    const auto *p = reinterpret_cast<const unsigned char *>(candidate);
    const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
    for (int64_t i = 0; i < n; ++i)
        if (fold_[p[i]] != q[i])
            return false;
    return true;
}

int64_t ByteMatcher::findScalar(const ByteMatcher &m, const char *hay, int64_t length,
                                int64_t from) {
    const auto *h = reinterpret_cast<const unsigned char *>(hay);
    const int64_t last = length - m.needle_.size(); // the last start that fits
    for (int64_t i = from; i <= last; ++i) {
        if ((h[i + m.offset1_] | m.mask1_) == m.byte1_ &&
            (h[i + m.offset2_] | m.mask2_) == m.byte2_ && m.matchesAt(hay + i))
            return i;
    }
    return -1;
}

#ifdef NIBBLER_X86
int64_t ByteMatcher::findSse2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from) {
    const int64_t last = length - m.needle_.size();
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(m.byte1_));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(m.byte2_));
    const __m128i k1 = _mm_set1_epi8(static_cast<char>(m.mask1_));
    const __m128i k2 = _mm_set1_epi8(static_cast<char>(m.mask2_));
    const char *p1 = hay + m.offset1_;
    const char *p2 = hay + m.offset2_;
    int64_t i = from;
    // Starts i .. i + 15 are tested at once; the loads end at most at the
    // buffer's last byte because every start tested fits.
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p1 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p2 + i));
        const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, k1), v1),
                                         _mm_cmpeq_epi8(_mm_or_si128(b, k2), v2));
        const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(eq));
        if (bits == 0)
            continue;
        if (const int64_t hit = m.verifyCandidates(hay, i, bits); hit >= 0)
            return hit;
    }
    return findScalar(m, hay, length, i);
}

namespace {
/// Bit k is set where start at + k has both filter bytes in place.
__attribute__((target("avx2"))) inline uint32_t
avx2Candidates(const char *p1, const char *p2, __m256i v1, __m256i v2, __m256i k1, __m256i k2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p2));
    const __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, k1), v1),
                                        _mm256_cmpeq_epi8(_mm256_or_si256(b, k2), v2));
    return static_cast<uint32_t>(_mm256_movemask_epi8(eq));
}
} // namespace

int64_t ByteMatcher::verifyCandidates(const char *hay, int64_t at, uint32_t bits) const {
    while (bits) {
        const int64_t start = at + __builtin_ctz(bits);
        if (matchesAt(hay + start))
            return start;
        bits &= bits - 1;
    }
    return -1;
}

__attribute__((target("avx2"))) int64_t ByteMatcher::findAvx2(const ByteMatcher &m, const char *hay,
                                                              int64_t length, int64_t from) {
    const int64_t last = length - m.needle_.size();
    const __m256i v1 = _mm256_set1_epi8(static_cast<char>(m.byte1_));
    const __m256i v2 = _mm256_set1_epi8(static_cast<char>(m.byte2_));
    const __m256i k1 = _mm256_set1_epi8(static_cast<char>(m.mask1_));
    const __m256i k2 = _mm256_set1_epi8(static_cast<char>(m.mask2_));
    const char *p1 = hay + m.offset1_;
    const char *p2 = hay + m.offset2_;
    int64_t i = from;
    // Two vectors per round, tested together: candidates are rare.
    for (; i + 63 <= last; i += 64) {
        const uint32_t low = avx2Candidates(p1 + i, p2 + i, v1, v2, k1, k2);
        const uint32_t high = avx2Candidates(p1 + i + 32, p2 + i + 32, v1, v2, k1, k2);
        if ((low | high) == 0)
            continue;
        if (const int64_t hit = m.verifyCandidates(hay, i, low); hit >= 0)
            return hit;
        if (const int64_t hit = m.verifyCandidates(hay, i + 32, high); hit >= 0)
            return hit;
    }
    for (; i + 31 <= last; i += 32)
        if (const int64_t hit =
                m.verifyCandidates(hay, i, avx2Candidates(p1 + i, p2 + i, v1, v2, k1, k2));
            hit >= 0)
            return hit;
    return findScalar(m, hay, length, i);
}
#else
int64_t ByteMatcher::findSse2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from) {
    return findScalar(m, hay, length, from);
}

int64_t ByteMatcher::findAvx2(const ByteMatcher &m, const char *hay, int64_t length, int64_t from) {
    return findScalar(m, hay, length, from);
}
#endif
