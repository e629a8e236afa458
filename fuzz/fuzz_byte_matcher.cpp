// libFuzzer target: the matcher against the plain reference search. The input
// gives the needle and the haystack; every occurrence found with find from the
// first start on, and with findLast from the end back, must be the reference's,
// and count() must count as many, in every scan mode and the case mode or the
// masks the input picks.
//
// The input: a flags byte (bit 0: ignore case; bit 1: the needle is cut from
// the haystack; bit 2: the needle has masks; bits 3-7: how often the haystack
// is repeated), two bytes of the needle's length (little-endian, below 1024)
// or, with bit 1, its offset and length in the haystack, then with bit 2 the
// masks' kinds (MaskKindBytes bytes, two bits a needle byte, repeated for a
// longer needle: FF, F0, 0F or 00), then the needle's bytes (without bit 1)
// and the haystack's. Repeating the haystack reaches the lengths at which the
// filter hands stretches to the linear search.
#include "search/byte_matcher.h"
#include "support/reference_search.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
/// At most this many bytes are searched, and needle length times haystack
/// length stays below MaxWork, so that the reference search stays quick.
constexpr qsizetype MaxHaystack = qsizetype(1) << 17;
constexpr qsizetype MaxWork = qsizetype(1) << 25;
constexpr qsizetype MaskKindBytes = 16;

std::vector<int64_t> forwardHits(const ByteMatcher &matcher, const QByteArray &hay) {
    std::vector<int64_t> hits;
    for (int64_t hit = matcher.find(hay.constData(), hay.size(), 0); hit >= 0;
         hit = matcher.find(hay.constData(), hay.size(), hit + 1))
        hits.push_back(hit);
    return hits;
}

std::vector<int64_t> backwardHits(const ByteMatcher &matcher, const QByteArray &hay) {
    std::vector<int64_t> hits;
    for (int64_t hit = matcher.findLast(hay.constData(), hay.size(), hay.size()); hit >= 0;
         hit = matcher.findLast(hay.constData(), hay.size(), hit))
        hits.push_back(hit);
    std::reverse(hits.begin(), hits.end());
    return hits;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    const bool ignoreCase = data[0] & 1;
    const bool cutFromHaystack = data[0] & 2;
    const bool masked = data[0] & 4;
    const int repeats = 1 + (data[0] >> 3);
    QByteArray rest(reinterpret_cast<const char *>(data + 3), static_cast<qsizetype>(size - 3));
    QByteArray kinds;
    if (masked) {
        kinds = rest.left(MaskKindBytes);
        rest.remove(0, kinds.size());
        if (kinds.isEmpty())
            return 0;
    }

    QByteArray needle;
    QByteArray part;
    if (cutFromHaystack) {
        part = rest;
        if (part.isEmpty())
            return 0;
        const qsizetype offset = data[1] % part.size();
        needle = part.mid(offset, 1 + data[2]);
    } else {
        const qsizetype length = std::min<qsizetype>((data[1] | data[2] << 8) % 1024, rest.size());
        needle = rest.left(length);
        part = rest.mid(length);
    }
    const qsizetype limit = std::min(
        MaxHaystack, std::max(part.size(), MaxWork / std::max<qsizetype>(1, needle.size())));
    const QByteArray haystack = part.repeated(repeats).left(limit);

    QByteArray masks;
    for (qsizetype i = 0; masked && i < needle.size(); ++i) {
        static constexpr char kindMasks[] = {'\xFF', '\xF0', '\x0F', '\x00'};
        const auto code = static_cast<unsigned char>(kinds[i / 4 % kinds.size()]);
        masks.append(kindMasks[code >> (i % 4 * 2) & 3]);
    }
    const std::vector<int64_t> expected = masked ? referenceMaskedHits(haystack, needle, masks)
                                                 : referenceHits(haystack, needle, ignoreCase);
    const auto mode = ignoreCase ? ByteMatcher::CaseMode::IgnoreCase : ByteMatcher::CaseMode::Exact;
    for (const auto scan : {ByteMatcher::Scan::Best, ByteMatcher::Scan::Sse2,
                            ByteMatcher::Scan::Scalar, ByteMatcher::Scan::Linear}) {
        const ByteMatcher matcher =
            masked ? ByteMatcher(needle, masks, scan) : ByteMatcher(needle, mode, scan);
        if (forwardHits(matcher, haystack) != expected ||
            backwardHits(matcher, haystack) != expected ||
            matcher.count(haystack.constData(), haystack.size()) !=
                static_cast<int64_t>(expected.size()))
            std::abort();
    }
    return 0;
}
