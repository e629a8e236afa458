#pragma once

#include <cstdint>

/// The program's designed colours, as 0xRRGGBB.
namespace Colour {
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0xFF0000;
/// The other hits of a search on the page: lighter than the hit line's red,
/// still 3.3 : 1 on white.
constexpr uint32_t LightRed = 0xE86060;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Grey = 0x808080;      ///< the main window's background, the dark bevel
constexpr uint32_t LightGrey = 0xC0C0C0; ///< the dialogs' background
constexpr uint32_t Navy = 0x000080;      ///< a selection, a title bar
} // namespace Colour
