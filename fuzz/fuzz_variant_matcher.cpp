// libFuzzer target: the matcher of a text whose characters have several forms
// (Ignore Case in the view's encodings), through the file search's needle,
// against the plain reference search. Every hit found with find from the
// first start on and with findLast from the end back must be the
// reference's, count() must count as many, and each hit's length must be
// what matchAt says.
//
// The input: a flags byte (bit 0: UTF-16's step of 2; bits 1-3: the number
// of characters, 1 to 8), then for each character a byte whose low 2 bits
// are its forms less one (1 to 4) and, for each form, a byte with its length
// (1 to 4, low 2 bits) and that many bytes; the forms of a character are made
// prefix-free by dropping those that begin another; the rest is the haystack.
#include "search/search_needle.h"
#include "search/variant_matcher.h"
#include "support/reference_search.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
constexpr qsizetype MaxHaystack = qsizetype(1) << 15;

/// Reads a byte of the input; 0 past its end.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

bool prefixOfAnother(const QByteArray &form, const QList<QByteArray> &forms) {
    for (const QByteArray &other : forms)
        if (other != form && other.startsWith(form))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t flags = in.next();
    const int step = flags & 1 ? 2 : 1;
    const int characters = 1 + ((flags >> 1) & 7);
    QList<QList<QByteArray>> forms;
    for (int c = 0; c < characters; ++c) {
        QList<QByteArray> these;
        const int count = 1 + (in.next() & 3);
        for (int f = 0; f < count; ++f) {
            QByteArray form;
            const int length = 1 + (in.next() & 3);
            for (int b = 0; b < length; ++b)
                form.append(static_cast<char>(in.next()));
            if (!these.contains(form))
                these.append(form);
        }
        QList<QByteArray> prefixFree;
        for (const QByteArray &form : these)
            if (!prefixOfAnother(form, these))
                prefixFree.append(form);
        forms.append(prefixFree);
    }
    const QByteArray hay(
        reinterpret_cast<const char *>(data + in.at),
        static_cast<qsizetype>(std::min<size_t>(size - std::min(size, in.at), MaxHaystack)));
    const VariantMatcher matcher(forms);
    const SearchNeedle needle(matcher, step);
    const std::vector<int64_t> expected = referenceVariantHits(hay, forms, step);

    std::vector<int64_t> forward;
    for (int64_t at = needle.find(hay.constData(), hay.size(), 0, 0); at >= 0;
         at = needle.find(hay.constData(), hay.size(), at + 1, 0)) {
        forward.push_back(at);
        if (needle.matchAt(hay.constData(), hay.size(), at, 0) <= 0)
            std::abort();
    }
    if (forward != expected)
        std::abort();
    std::vector<int64_t> backward;
    for (int64_t at = needle.findLast(hay.constData(), hay.size(), hay.size(), 0); at >= 0;
         at = needle.findLast(hay.constData(), hay.size(), at, 0))
        backward.insert(backward.begin(), at);
    if (backward != expected)
        std::abort();
    if (needle.count(hay.constData(), hay.size(), hay.size(), 0) !=
        static_cast<int64_t>(expected.size()))
        std::abort();
    return 0;
}
