/*
 * Keeps a view's position and page shape, storing new values before it emits a signal, so directly
 * connected slots read the new state.
 */
#include "view/viewport.h"

#include <algorithm>
#include <limits>

namespace {
LineFormat usable(LineFormat format) {
    format.bytesPerLine = std::clamp(format.bytesPerLine, 1, MaxBytesPerLine);
    format.bytesPerGroup = std::max(format.bytesPerGroup, 1);
    return format;
}
} // namespace

Viewport::Viewport(int rows, const LineFormat &format, QObject *parent)
    : QObject(parent)
    , rows_(std::max(rows, 1))
    , format_(usable(format)) {}

void Viewport::setLayout(int rows, const LineFormat &format) {
    // Clamped before the comparison, so asking a one-row view for 0 rows emits nothing.
    const int newRows = std::max(rows, 1);
    const LineFormat newFormat = usable(format);
    if (newRows == rows_ && newFormat == format_)
        return;
    rows_ = newRows;
    format_ = newFormat;
    emit layoutChanged();
}

int64_t Viewport::bottom() const {
    const int64_t toBottom = pageBytes() - lineBytes();
    constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
    // Tested by subtraction because the sum itself could overflow; 16 rows of 16 bytes give
    // toBottom 240.
    return PageTopOffset > Largest - toBottom ? Largest : PageTopOffset + toBottom;
}

void Viewport::showTop(int64_t top) {
    if (top == PageTopOffset)
        return;
    PageTopOffset = top;
    emit moved(top);
}

void Viewport::reset() {
    // Set before showTop, whose moved() slots may read it.
    ReadOffset = 0;
    showTop(0);
}
