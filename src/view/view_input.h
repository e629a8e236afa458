#pragma once

#include <QtCore/qnamespace.h>

#include <optional>

/// What a key on the display does.
enum class ViewKey {
    LineUp,    ///< Up: one line step toward the start, as the Up button's
    LineDown,  ///< Down: one line step toward the end, as the Down button's
    PageUp,    ///< Page Up: the scroll bar's upper arrow
    PageDown,  ///< Page Down: the scroll bar's lower arrow
    FirstPage, ///< Ctrl+Home: the scroll bar's top end
    LastPage,  ///< Ctrl+End: the scroll bar's bottom end
};

/// The display's keys, from the keypad too; a key with other modifiers, or
/// any other key, is none of them.
[[nodiscard]] std::optional<ViewKey> viewKeyFor(int key, Qt::KeyboardModifiers modifiers);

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
