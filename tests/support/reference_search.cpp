/*
 * Tries each start in turn and compares byte by byte, folding both sides when case is ignored.
 */
#include "support/reference_search.h"

std::vector<int64_t> referenceHits(const QByteArray &data, const QByteArray &needle,
                                   bool ignoreCase) {
    const auto fold = [ignoreCase](char c) {
        return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    std::vector<int64_t> hits;
    const qsizetype n = needle.size();
    // Stepping by one keeps overlaps: "aa" in "aaa" hits at 0 and 1.
    for (qsizetype i = 0; n > 0 && i + n <= data.size(); ++i) {
        qsizetype k = 0;
        while (k < n && fold(data[i + k]) == fold(needle[k]))
            ++k;
        if (k == n)
            hits.push_back(i);
    }
    return hits;
}
