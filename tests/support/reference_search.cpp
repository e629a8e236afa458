/*
 * Finds hits by trying the starts one by one. The plain and masked searches share hitsWhere and
 * differ only in how two bytes are compared; the variant search walks the data itself, because the
 * forms of a character may differ in length.
 */
#include "support/reference_search.h"

#include <algorithm>

namespace {
/// Every start i of an n-byte needle in data where same(data[i + k], k) holds
/// for each k.
template <typename Same>
std::vector<int64_t> hitsWhere(const QByteArray &data, qsizetype n, Same same) {
    std::vector<int64_t> hits;
    // An empty needle has no hits; 5 bytes of data and a 2-byte needle give starts 0 to 3.
    for (qsizetype i = 0; n > 0 && i + n <= data.size(); ++i) {
        qsizetype k = 0;
        while (k < n && same(data[i + k], k))
            ++k;
        if (k == n)
            hits.push_back(i);
    }
    return hits;
}
} // namespace

std::vector<int64_t> referenceHits(const QByteArray &data, const QByteArray &needle,
                                   bool ignoreCase) {
    const auto fold = [ignoreCase](char c) {
        return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return hitsWhere(data, needle.size(),
                     [&](char c, qsizetype k) { return fold(c) == fold(needle[k]); });
}

std::vector<int64_t> referenceMaskedHits(const QByteArray &data, const QByteArray &needle,
                                         const QByteArray &masks) {
    // masks must be at least as long as needle; a zero bit in a mask leaves that data bit free.
    return hitsWhere(data, needle.size(),
                     [&](char c, qsizetype k) { return (c & masks[k]) == (needle[k] & masks[k]); });
}

std::vector<int64_t> referenceVariantHits(const QByteArray &data,
                                          const QList<QList<QByteArray>> &characters, int step) {
    std::vector<int64_t> hits;
    for (qsizetype i = 0; i < data.size(); i += step) {
        qsizetype at = i;
        bool all = !characters.isEmpty();
        for (const QList<QByteArray> &forms : characters) {
            // The first form that fits is kept with no going back, so order matters where one form
            // begins another. Near the end mid() gives fewer bytes, which equal no longer form.
            const auto form = std::find_if(forms.cbegin(), forms.cend(), [&](const QByteArray &f) {
                return data.mid(at, f.size()) == f;
            });
            if (form == forms.cend()) {
                all = false;
                break;
            }
            at += form->size();
        }
        if (all)
            hits.push_back(i);
    }
    return hits;
}
