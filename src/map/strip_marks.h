#pragma once

#include "app/colours.h"
#include "map/bucket_counts.h"
#include "map/map_layout.h"

#include <cstdint>
#include <optional>
#include <vector>

/// The rows of a strip that the page on view covers, first to last: the rows
/// its frame goes round.
struct PageRows {
    int first = 0, last = 0;
    bool operator==(const PageRows &) const = default;
};

/// The rows that show the page of pageBytes bytes from the 0-based top; a
/// page that runs past the file's end ends at its last row, a top past the
/// end (a file that shrank under the view) is on the last row. None for a
/// strip without rows or an empty page.
std::optional<PageRows> pageRows(const MapRows &rows, int64_t top, int64_t pageBytes);

/// Which rows hold a hit: stretch i of hit covers the file's bytes
/// [i * stretchBytes, (i + 1) * stretchBytes), and every row that shares a
/// byte with a marked stretch is ticked. Stretches past the file's end tick
/// nothing. One flag a row of rows (rows.count).
std::vector<bool> tickedRows(const MapRows &rows, int64_t stretchBytes,
                             const std::vector<bool> &hit);

/// The stretch a search fills for the ticks of a file of length bytes: whole
/// 16-byte lines (the rows' own unit), TickStretches of them at most, so that
/// a row of any strip holds several and a tick is off by a row at most.
inline constexpr int64_t TickStretches = 16384;
int64_t tickStretchBytes(int64_t length);

/// The colour (0xRRGGBB) a row of each class is drawn in, the same on every
/// desktop theme; a hole is hatched in HoleHatch on HoleGround.
namespace MapColour {
constexpr uint32_t HoleGround = Colour::White;
constexpr uint32_t HoleHatch = Colour::Grey;
constexpr uint32_t Zeros = Colour::LightGrey;
constexpr uint32_t Text = Colour::Green;
constexpr uint32_t HighEntropy = 0x800000; ///< dark red
constexpr uint32_t Binary = 0x0000FF;      ///< blue
constexpr uint32_t Unreadable = Colour::Black;
/// A row not mapped yet, and the rows below a short file's: the window's grey.
constexpr uint32_t Empty = Colour::Grey;
/// The hit ticks, in the lane at the strip's left edge.
constexpr uint32_t Tick = Colour::White;
/// The page's frame: a light line inside a dark one, seen on every class.
constexpr uint32_t FrameOuter = Colour::Black;
constexpr uint32_t FrameInner = 0xFFFF00;
} // namespace MapColour

/// The colour of a class's rows (a hole's ground).
uint32_t classColour(ByteClass c);
