/*
 * Compares whole-pixel centres, frame against full screen geometry; rounding of even sizes can
 * shift them by one.
 */
#include "support/ui/window_checks.h"

#include <QScreen>
#include <QWidget>

bool centredOnScreen(const QWidget &window) {
    const QRect screen = window.screen()->geometry();
    const QPoint centre = window.frameGeometry().center();
    return qAbs(centre.x() - screen.center().x()) <= 1 &&
           qAbs(centre.y() - screen.center().y()) <= 1;
}
