/*
 * Builds immutable, shared patterns that own their matcher, and hands out needles that point into
 * it. Each factory fills either bytes_ or forms_, and needle() relies on one of them being set.
 */
#include "search/search_pattern.h"

#include <algorithm>

std::shared_ptr<const SearchPattern> SearchPattern::ofBytes(const QByteArray &bytes,
                                                            ByteMatcher::CaseMode mode, int step) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<SearchPattern> pattern(new SearchPattern);
    pattern->bytes_.emplace(bytes, mode);
    pattern->step_ = step;
    return pattern;
}

std::shared_ptr<const SearchPattern> SearchPattern::ofMasked(const QByteArray &bytes,
                                                             const QByteArray &masks) {
    std::shared_ptr<SearchPattern> pattern(new SearchPattern);
    pattern->bytes_.emplace(bytes, masks);
    return pattern;
}

std::shared_ptr<const SearchPattern> SearchPattern::ofForms(const QList<QList<QByteArray>> &forms,
                                                            int step) {
    // Also true for an empty list, which then becomes an empty byte text.
    const bool one = std::all_of(forms.cbegin(), forms.cend(),
                                 [](const QList<QByteArray> &f) { return f.size() == 1; });
    // Forms {"a"}, {"b"} join to "ab" and take the plain byte matcher, keeping the step.
    if (one) {
        QByteArray bytes;
        for (const QList<QByteArray> &f : forms)
            bytes += f.front();
        return ofBytes(bytes, ByteMatcher::CaseMode::Exact, step);
    }
    std::shared_ptr<SearchPattern> pattern(new SearchPattern);
    pattern->forms_.emplace(forms);
    pattern->step_ = step;
    return pattern;
}

SearchNeedle SearchPattern::needle() const {
    return bytes_ ? SearchNeedle(*bytes_, step_) : SearchNeedle(*forms_, step_);
}
