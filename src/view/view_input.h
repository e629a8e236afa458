#pragma once

#include <QtCore/qnamespace.h>

#include <optional>

/// A line or page move of the view, as the scroller takes it from the cursor.
enum class ViewKey {
    LineUp,    ///< one line step toward the start, as the Up button's
    LineDown,  ///< one line step toward the end, as the Down button's
    PageUp,    ///< the scroll bar's upper arrow
    PageDown,  ///< the scroll bar's lower arrow
    FirstPage, ///< the scroll bar's top end
    LastPage,  ///< the scroll bar's bottom end
};

/// What a key on the display does to the byte cursor.
enum class CursorKey {
    Left,      ///< one byte toward the start
    Right,     ///< one byte toward the end
    Up,        ///< one line (16 bytes) toward the start
    Down,      ///< one line toward the end
    PageUp,    ///< 256 bytes toward the start
    PageDown,  ///< 256 bytes toward the end
    LineStart, ///< Home: the first byte of the cursor's line
    LineEnd,   ///< End: the last byte of the cursor's line
    FileStart, ///< Ctrl+Home: the file's first byte
    FileEnd,   ///< Ctrl+End: the file's last byte
};

struct CursorKeyPress {
    CursorKey key = CursorKey::Left;
    bool extend = false; ///< with Shift: the selection grows from its anchor
    bool operator==(const CursorKeyPress &) const = default;
};

/// The display's cursor keys, from the keypad too, each also with Shift; a key
/// with other modifiers, or any other key, is none of them.
[[nodiscard]] std::optional<CursorKeyPress> cursorKeyFor(int key, Qt::KeyboardModifiers modifiers);

/// Turns the mouse wheel's angle into line steps: three per notch (120, that
/// is 15 degrees), one per 40 of a high-resolution wheel. What is left over
/// is kept for the next turn the same way; a turn the other way drops it.
class WheelLines {
public:
    static constexpr int AnglePerLine = 40;

    /// angleDelta as the window system gives it, positive for a wheel turned
    /// away from the user. Returns the line steps, positive toward the end of
    /// the file (a wheel turned toward the user).
    int take(int angleDelta);
    /// The angle not yet turned into a line step, in the same sign.
    int remainder() const { return remainder_; }

private:
    int remainder_ = 0;
};
