#pragma once

#include <cmath>

/// Layouts are designed in twips (1440 to the inch); at 96 dpi a pixel is 15 twips.
inline int twipsToPixels(double twips, double dpi = 96.0) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
