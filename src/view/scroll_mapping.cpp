/*
 * Converts between file offsets and scroll bar positions in integer arithmetic, without shared
 * state. Both directions ask scrollPositionsArePages which mapping holds, so they must be given
 * the same length and page.
 */
#include "view/scroll_mapping.h"

#include <algorithm>

int64_t lastPageTop(int64_t length, int64_t page) {
    if (length <= 0 || page <= 0)
        return 0;
    // The - 1 keeps a full last page: 512 bytes on pages of 256 give 256, not 512.
    return (length - 1) / page * page;
}

int scrollMaximumFor(int64_t length, int64_t page) {
    if (page <= 0)
        return 0;
    const int64_t pages = std::max<int64_t>(0, length) / page;
    return static_cast<int>(std::min<int64_t>(pages, MaxScrollPositions));
}

bool scrollPositionsArePages(int64_t length, int64_t page) {
    return page <= 0 || length / page <= MaxScrollPositions;
}

int64_t pageOffsetForValue(int value, int maximum, int64_t length, int64_t page, int64_t line) {
    if (value <= 0 || maximum <= 0 || page <= 0 || line <= 0)
        return 0;
    if (scrollPositionsArePages(length, page))
        return value >= maximum ? lastPageTop(length, page) : int64_t(value) * page;
    // value * span / maximum without overflow: span = q * maximum + r, and
    // value * r < 2^62 while value * q <= span.
    const uint64_t v = static_cast<uint64_t>(std::min(value, maximum));
    const uint64_t span = static_cast<uint64_t>(lastPageTop(length, page));
    const uint64_t m = static_cast<uint64_t>(maximum);
    // With v = 3, span = 10 and m = 4 this is 3 * 2 + 3 * 2 / 4 = 7, the same as 30 / 4.
    const uint64_t at = v * (span / m) + v * (span % m) / m;
    return static_cast<int64_t>(at / static_cast<uint64_t>(line) * static_cast<uint64_t>(line));
}

int valueForOffset(int64_t offset, int maximum, int64_t length, int64_t page, int64_t line) {
    if (offset <= 0 || maximum <= 0 || page <= 0)
        return 0;
    if (scrollPositionsArePages(length, page))
        return static_cast<int>(std::min<int64_t>(offset / page, maximum));
    // The page tops grow with the position: the last one at or before offset.
    int64_t low = 0, high = maximum;
    while (low < high) {
        // Rounding up makes low = mid advance: between 4 and 5, mid is 5, where 4 would loop
        // forever. The page top at low stays at or before offset.
        const int64_t mid = (low + high + 1) / 2;
        if (pageOffsetForValue(static_cast<int>(mid), maximum, length, page, line) <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    return static_cast<int>(low);
}
