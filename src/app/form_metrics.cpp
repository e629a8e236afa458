#include "app/form_metrics.h"

#include "app/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
double logicalDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

/// Makes a window whose frame is larger than area as large as area allows;
/// a window of fixed size keeps a fixed size.
void shrinkToArea(QWidget *window, const QRect &area) {
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize limit = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = window->size();
    if (size.width() <= limit.width() && size.height() <= limit.height())
        return;
    const QSize fitted = size.boundedTo(limit);
    if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(fitted);
        return;
    }
    window->setMinimumSize(window->minimumSize().boundedTo(fitted));
    window->resize(fitted);
}
} // namespace

int tw(double twips) {
    return twipsToPixels(twips, logicalDpi());
}

QRect twRect(double left, double top, double width, double height) {
    return {tw(left), tw(top), tw(width), tw(height)};
}

void centreOnScreen(QWidget *window) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    shrinkToArea(window, area);
    const QRect whole = screen->geometry();
    const QSize size = window->frameGeometry().size();
    const int x = whole.x() + (whole.width() - size.width()) / 2;
    const int y = whole.y() + (whole.height() - size.height()) / 2;
    // Wholly on the area that panels and docks leave free; the top left corner
    // (title bar, menus) first where even the shrunk window is larger.
    window->move(
        std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width())),
        std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
}
