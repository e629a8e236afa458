#pragma once

#include "search/byte_matcher.h"
#include "search/search_needle.h"
#include "search/variant_matcher.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

/// What a search looks for, with the matcher that finds it, made once for a
/// search and shared by what shows its hits (the search's state, the list of
/// Find all): the bytes of a text, exactly or with the ASCII letters folded;
/// a hex pattern with free bits; or a text whose characters have several
/// forms (Ignore Case in an encoding of the View menu). A text encoded in
/// UTF-16 is found only at even offsets (step 2).
class SearchPattern {
public:
    [[nodiscard]] static std::shared_ptr<const SearchPattern>
    ofBytes(const QByteArray &bytes, ByteMatcher::CaseMode mode, int step = 1);
    [[nodiscard]] static std::shared_ptr<const SearchPattern> ofMasked(const QByteArray &bytes,
                                                                       const QByteArray &masks);
    /// A text of alternatives (caseVariants); a text whose characters have
    /// one form each is its bytes, exactly.
    [[nodiscard]] static std::shared_ptr<const SearchPattern>
    ofForms(const QList<QList<QByteArray>> &forms, int step = 1);

    /// The needle the file search takes; valid while the pattern lives.
    SearchNeedle needle() const;
    int64_t maxLength() const { return needle().maxLength(); }
    /// The length of the hit at at in bytes whose first is the file's offset
    /// base, 0 when none lies there (the bytes there changed).
    int64_t hitAt(QByteArrayView bytes, int64_t at, int64_t base) const {
        return needle().matchAt(bytes.data(), bytes.size(), at, base);
    }

private:
    SearchPattern() = default;

    std::optional<ByteMatcher> bytes_;
    std::optional<VariantMatcher> forms_;
    int step_ = 1;
};
