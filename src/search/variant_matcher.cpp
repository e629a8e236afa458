/*
 * Searches a buffer for a text whose characters each have several byte forms. The constructor
 * filters the forms and derives the length bounds and the table of first bytes; nothing changes
 * them afterwards, as the searches are const. find and findLast walk the possible starts in
 * opposite directions and call matchAt only where the byte can begin the first character.
 */
#include "search/variant_matcher.h"

#include <algorithm>
#include <cstring>

VariantMatcher::VariantMatcher(QList<QList<QByteArray>> characters)
    : characters_(std::move(characters)) {
    // A character without forms, or an empty form, could match nothing sound.
    characters_.removeIf([](const QList<QByteArray> &forms) { return forms.isEmpty(); });
    for (QList<QByteArray> &forms : characters_)
        forms.removeIf([](const QByteArray &form) { return form.isEmpty(); });
    bool zeros = !characters_.isEmpty();
    for (const QList<QByteArray> &forms : characters_) {
        // A character that lost its last form to the filter makes the whole text unmatchable: with
        // characters_ empty, matchAt returns 0 and both searches return -1.
        if (forms.isEmpty()) {
            characters_.clear();
            min_ = max_ = zeroLength_ = 0;
            return;
        }
        int64_t shortest = forms.front().size(), longest = 0, zero = 0;
        for (const QByteArray &form : forms) {
            shortest = std::min<int64_t>(shortest, form.size());
            longest = std::max<int64_t>(longest, form.size());
            // Of prefix-free forms at most one is all zeros, since 00 begins 00 00, so the first
            // one found is enough.
            if (zero == 0 && std::all_of(form.cbegin(), form.cend(), [](char c) { return c == 0; }))
                zero = form.size();
        }
        min_ += shortest;
        max_ += longest;
        zeroLength_ += zero;
        zeros = zeros && zero > 0;
    }
    if (!zeros)
        zeroLength_ = 0;
    if (characters_.isEmpty())
        return;
    for (const QByteArray &form : characters_.front()) {
        const auto byte = static_cast<unsigned char>(form.front());
        // Forms may share a first byte; counting it once lets startBytes_ == 1 mean that
        // onlyStart_ is the sole candidate.
        if (!starts_[byte]) {
            starts_[byte] = true;
            ++startBytes_;
            onlyStart_ = byte;
        }
    }
}

int64_t VariantMatcher::matchAt(const char *haystack, int64_t length, int64_t at) const {
    if (characters_.isEmpty() || at < 0)
        return 0;
    int64_t pos = at;
    for (const QList<QByteArray> &forms : characters_) {
        bool matched = false;
        for (const QByteArray &form : forms) {
            const int64_t size = form.size();
            // Comparing with the bytes left keeps memcmp inside the buffer; a start beyond length
            // leaves a negative rest and fails too.
            if (size <= length - pos &&
                std::memcmp(haystack + pos, form.constData(), static_cast<size_t>(size)) == 0) {
                pos += size;
                matched = true;
                break;
            }
        }
        if (!matched)
            return 0;
    }
    return pos - at;
}

int64_t VariantMatcher::find(const char *haystack, int64_t length, int64_t from) const {
    if (characters_.isEmpty())
        return -1;
    const int64_t last = length - min_; // the last start that may fit
    const auto *p = reinterpret_cast<const unsigned char *>(haystack);
    for (int64_t i = std::max<int64_t>(from, 0); i <= last; ++i) {
        if (startBytes_ == 1) {
            // The span includes last itself. A buffer shorter than min_ makes last negative, and
            // the loop never starts.
            const void *at = std::memchr(p + i, onlyStart_, static_cast<size_t>(last - i + 1));
            if (!at)
                return -1;
            i = static_cast<const unsigned char *>(at) - p;
        } else if (!starts_[p[i]]) {
            continue;
        }
        if (matchAt(haystack, length, i) > 0)
            return i;
    }
    return -1;
}

int64_t VariantMatcher::findLast(const char *haystack, int64_t length, int64_t before) const {
    if (characters_.isEmpty())
        return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(haystack);
    // Only the start must lie before before; the hit itself may reach past it.
    for (int64_t i = std::min(before - 1, length - min_); i >= 0; --i)
        if (starts_[p[i]] && matchAt(haystack, length, i) > 0)
            return i;
    return -1;
}
