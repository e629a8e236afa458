#pragma once

#include <cstdint>

/// Brings the scroll bar's thumb to a place of the file, without the effect of
/// a move: the view's part of showing a place that another part found.
class ThumbPlacement {
public:
    virtual ~ThumbPlacement() = default;

    /// Puts the thumb where the page from the 1-based offset readOffset lies;
    /// the scroll bar's next move starts from there.
    virtual void placeThumbAt(int64_t readOffset) = 0;
};
