#include "view/scroll_mapping.h"

#include <algorithm>

namespace {
/// The design's page and line: the scroll bar's positions are pages of it.
constexpr int64_t LineBytes = 16;
constexpr int64_t PageBytes = 16 * LineBytes;
} // namespace

int64_t lastPageTop(int64_t length) {
    if (length <= 0)
        return 0;
    return (length - 1) / PageBytes * PageBytes;
}

int scrollMaximumFor(int64_t length) {
    const int64_t pages = std::max<int64_t>(0, length) / PageBytes;
    return static_cast<int>(std::min<int64_t>(pages, MaxScrollPositions));
}

bool scrollPositionsArePages(int64_t length) {
    return length / PageBytes <= MaxScrollPositions;
}

int64_t pageOffsetForValue(int value, int maximum, int64_t length) {
    if (value <= 0 || maximum <= 0)
        return 0;
    if (scrollPositionsArePages(length))
        return value >= maximum ? lastPageTop(length) : int64_t(value) * PageBytes;
    // value * span / maximum without overflow: span = q * maximum + r, and
    // value * r < 2^62 while value * q <= span.
    const uint64_t v = static_cast<uint64_t>(std::min(value, maximum));
    const uint64_t span = static_cast<uint64_t>(lastPageTop(length));
    const uint64_t m = static_cast<uint64_t>(maximum);
    const uint64_t at = v * (span / m) + v * (span % m) / m;
    return static_cast<int64_t>(at / LineBytes * LineBytes);
}

int valueForOffset(int64_t offset, int maximum, int64_t length) {
    if (offset <= 0 || maximum <= 0)
        return 0;
    if (scrollPositionsArePages(length))
        return static_cast<int>(std::min<int64_t>(offset / PageBytes, maximum));
    // The page tops grow with the position: the last one at or before offset.
    int64_t low = 0, high = maximum;
    while (low < high) {
        const int64_t mid = (low + high + 1) / 2;
        if (pageOffsetForValue(static_cast<int>(mid), maximum, length) <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    return static_cast<int>(low);
}
