#include "view/view_input.h"

std::optional<ViewKey> viewKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's keys come with their own modifier; it changes nothing here.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            return ViewKey::LineUp;
        case Qt::Key_Down:
            return ViewKey::LineDown;
        case Qt::Key_PageUp:
            return ViewKey::PageUp;
        case Qt::Key_PageDown:
            return ViewKey::PageDown;
        default:
            return std::nullopt;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        if (key == Qt::Key_Home)
            return ViewKey::FirstPage;
        if (key == Qt::Key_End)
            return ViewKey::LastPage;
    }
    return std::nullopt;
}

int WheelLines::take(int angleDelta) {
    // Toward the user is toward the end of the file.
    const long long toEnd = -static_cast<long long>(angleDelta);
    if ((toEnd > 0 && remainder_ < 0) || (toEnd < 0 && remainder_ > 0))
        remainder_ = 0;
    const long long total = remainder_ + toEnd;
    remainder_ = static_cast<int>(total % AnglePerLine);
    return static_cast<int>(total / AnglePerLine);
}
