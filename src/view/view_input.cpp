/*
 * Turns key codes and wheel angles into cursor moves and line steps. The key lookup keeps no
 * state, while WheelLines carries the unused angle from one call to the next.
 */
#include "view/view_input.h"

std::optional<CursorKeyPress> cursorKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's keys come with their own modifier; it changes nothing here.
    modifiers &= ~Qt::KeypadModifier;
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    // Shift is taken out first so that the exact comparisons below still match; Ctrl+Alt+Home
    // matches neither and gives nothing.
    modifiers &= ~Qt::ShiftModifier;
    const auto press = [extend](CursorKey k) { return CursorKeyPress{k, extend}; };
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left:
            return press(CursorKey::Left);
        case Qt::Key_Right:
            return press(CursorKey::Right);
        case Qt::Key_Up:
            return press(CursorKey::Up);
        case Qt::Key_Down:
            return press(CursorKey::Down);
        case Qt::Key_PageUp:
            return press(CursorKey::PageUp);
        case Qt::Key_PageDown:
            return press(CursorKey::PageDown);
        case Qt::Key_Home:
            return press(CursorKey::LineStart);
        case Qt::Key_End:
            return press(CursorKey::LineEnd);
        default:
            return std::nullopt;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        if (key == Qt::Key_Home)
            return press(CursorKey::FileStart);
        if (key == Qt::Key_End)
            return press(CursorKey::FileEnd);
    }
    return std::nullopt;
}

int WheelLines::take(int angleDelta) {
    // Toward the user is toward the end of the file.
    const long long toEnd = -static_cast<long long>(angleDelta);
    if ((toEnd > 0 && remainder_ < 0) || (toEnd < 0 && remainder_ > 0))
        remainder_ = 0;
    const long long total = remainder_ + toEnd;
    // Division truncates toward zero, so the remainder keeps the sign of total. From zero,
    // take(-50) returns 1 and keeps 10; take(-30) then makes 40, returns 1 and keeps 0, whereas
    // take(30) would drop the 10, return 0 and keep -30.
    remainder_ = static_cast<int>(total % AnglePerLine);
    return static_cast<int>(total / AnglePerLine);
}
