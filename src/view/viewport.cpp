#include "view/viewport.h"

#include <limits>

Viewport::Viewport(int rows, const LineFormat &format, QObject *parent)
    : QObject(parent)
    , rows_(rows)
    , format_(format) {}

int64_t Viewport::bottom() const {
    const int64_t toBottom = pageBytes() - lineBytes();
    constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
    return PageTopOffset > Largest - toBottom ? Largest : PageTopOffset + toBottom;
}

void Viewport::showTop(int64_t top) {
    if (top == PageTopOffset)
        return;
    PageTopOffset = top;
    emit moved(top);
}

void Viewport::reset() {
    ReadOffset = 0;
    showTop(0);
}
