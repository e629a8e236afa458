#pragma once

#include <cstdint>
#include <optional>

/// A stretch of the open file, both ends included, as 0-based offsets.
struct ByteRange {
    int64_t first = 0;
    int64_t last = 0;

    int64_t length() const { return last - first + 1; }
    bool contains(int64_t at) const { return at >= first && at <= last; }
    bool operator==(const ByteRange &) const = default;
};

/// The byte cursor and the selection, as 0-based offsets into the open file:
/// a byte of the file whenever one is open, 0 otherwise.
struct CursorState {
    int64_t CursorOffset = 0;
    /// The selected bytes; none when empty. The cursor is on one of its ends
    /// while keys or the mouse extend it.
    std::optional<ByteRange> Selection;
    /// Where the selection that keys or the mouse extend started: its other
    /// end. Meaningful only while there is a selection.
    int64_t Anchor = 0;

    bool operator==(const CursorState &) const = default;
};
