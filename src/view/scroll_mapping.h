#pragma once

#include <cstdint>

/// What the scroll bar's positions stand for, on pages of page bytes and lines
/// of line bytes (the page a whole number of lines; the design's 256 and 16).
/// A scroll bar has at most MaxScrollPositions + 1 positions. While the file
/// has no more pages than that, position v is the page at v * page, as many
/// positions as pages. A longer file spreads the positions evenly over its
/// page tops: position 0 is the first page, the maximum the last, and position
/// v the line boundary at or below v / maximum of the way from the first to
/// the last page; two positions are always at least a page apart.
///
/// Offsets here are 0-based; lengths and offsets up to 2^63 - 1.
inline constexpr int MaxScrollPositions = 2147483647;

/// The offset of the last page's top: the page holding the last byte (0 for
/// an empty file).
int64_t lastPageTop(int64_t length, int64_t page);

/// The scroll bar's maximum for a file of this length: one position per page,
/// at most MaxScrollPositions.
int scrollMaximumFor(int64_t length, int64_t page);

/// Whether every position of the scroll bar is one page (the file has at most
/// MaxScrollPositions pages); otherwise the positions are spread over the file.
bool scrollPositionsArePages(int64_t length, int64_t page);

/// The offset of the top line of the page that position value stands for, on
/// a scroll bar of this maximum for a file of this length.
int64_t pageOffsetForValue(int value, int maximum, int64_t length, int64_t page, int64_t line);

/// The position that stands for the view at offset: one page per position,
/// the page of the offset, at most the maximum; spread out, the last position
/// whose page top is at or before the offset.
int valueForOffset(int64_t offset, int maximum, int64_t length, int64_t page, int64_t line);
