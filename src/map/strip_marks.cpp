/*
 * Converts byte stretches into strip rows, for the page's frame and the hit ticks, and picks the
 * stretch size and the class colours. Both conversions find a stretch's first and last byte, keep
 * them within the file and pass them to rowOf().
 */
#include "map/strip_marks.h"

#include <algorithm>

std::optional<PageRows> pageRows(const MapRows &rows, int64_t top, int64_t pageBytes) {
    if (rows.count == 0 || pageBytes <= 0)
        return std::nullopt;
    const int64_t first = std::clamp<int64_t>(top, 0, rows.length - 1);
    // The page's last byte, without an overflow for a page near 2^63.
    const int64_t last =
        pageBytes - 1 >= rows.length - 1 - first ? rows.length - 1 : first + pageBytes - 1;
    return PageRows{rows.rowOf(first), rows.rowOf(last)};
}

std::vector<bool> tickedRows(const MapRows &rows, int64_t stretchBytes,
                             const std::vector<bool> &hit) {
    std::vector<bool> ticked(static_cast<size_t>(rows.count), false);
    if (rows.count == 0 || stretchBytes <= 0)
        return ticked;
    // Counts the stretches that begin inside the file: 100 bytes in stretches of 32 give 99 / 32 +
    // 1 = 4. This also keeps i * stretchBytes below the length.
    const auto stretches =
        std::min<size_t>(hit.size(), static_cast<size_t>((rows.length - 1) / stretchBytes + 1));
    for (size_t i = 0; i < stretches; ++i) {
        if (!hit[i])
            continue;
        const auto start = static_cast<int64_t>(i) * stretchBytes;
        // Compares by subtraction, as start + stretchBytes could overflow for a huge stretch.
        const int64_t last = stretchBytes - 1 >= rows.length - 1 - start ? rows.length - 1
                                                                         : start + stretchBytes - 1;
        const int to = rows.rowOf(last);
        for (int r = rows.rowOf(start); r <= to; ++r)
            ticked[static_cast<size_t>(r)] = true;
    }
    return ticked;
}

int64_t tickStretchBytes(int64_t length) {
    const int64_t lines = length <= 0 ? 1 : (length - 1) / 16 + 1;
    // Both divisions round up: 262145 bytes are 16385 lines, one too many for 16-byte stretches,
    // so each takes 32 bytes.
    return 16 * ((lines - 1) / TickStretches + 1);
}

uint32_t classColour(ByteClass c) {
    switch (c) {
    case ByteClass::Hole:
        return MapColour::HoleGround;
    case ByteClass::Zeros:
        return MapColour::Zeros;
    case ByteClass::Text:
        return MapColour::Text;
    case ByteClass::HighEntropy:
        return MapColour::HighEntropy;
    case ByteClass::Binary:
        return MapColour::Binary;
    case ByteClass::Unreadable:
        return MapColour::Unreadable;
    }
    return MapColour::Empty;
}
