#include "app/form_metrics.h"

#include "app/twips.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <optional>

double logicalDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

namespace {
/// Makes a window whose frame is larger than area as large as area allows;
/// a window of fixed size keeps a fixed size.
void shrinkToArea(QWidget *window, const QRect &area) {
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize limit = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = window->size();
    if (size.width() <= limit.width() && size.height() <= limit.height())
        return;
    const QSize fitted = size.boundedTo(limit);
    // A layout that holds the window at its contents' size gives way to the screen.
    if (QLayout *layout = window->layout();
        layout && layout->sizeConstraint() == QLayout::SetFixedSize)
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(fitted);
        return;
    }
    window->setMinimumSize(window->minimumSize().boundedTo(fitted));
    window->resize(fitted);
}

void placeOnScreen(QWidget *window, QWidget *anchor);

/// The widths of the frame the window system draws around a window.
QMargins frameMargins(const QWidget *window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

/// Places its window again when the window's frame changes: the window system
/// tells the frame only once the window is shown, after it was first placed;
/// the window learns it at its next move, resize or activation.
class FrameWatch final : public QObject {
public:
    static constexpr const char *Name = "nibblerFrameWatch";

    explicit FrameWatch(QWidget *window)
        : QObject(window)
        , window_(window) {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }

    void placed(QWidget *anchor) {
        frame_ = frameMargins(window_);
        anchor_ = anchor;
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (watched != window_ || (type != QEvent::Show && type != QEvent::Move &&
                                   type != QEvent::Resize && type != QEvent::ActivationChange))
            return false;
        const Qt::WindowStates away =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (window_->isVisible() && !(window_->windowState() & away) &&
            frameMargins(window_) != frame_)
            placeOnScreen(window_, anchor_);
        return false;
    }

private:
    QWidget *window_;
    QMargins frame_;
    QPointer<QWidget> anchor_;
};
} // namespace

int tw(double twips) {
    return twipsToPixels(twips, logicalDpi());
}

QRect twRect(double left, double top, double width, double height) {
    return {tw(left), tw(top), tw(width), tw(height)};
}

namespace {
/// The corner wanted for a window of frame size, moved so that the window lies
/// wholly on area; the top left corner (title bar, menus) first where even the
/// window is larger.
QPoint ontoArea(const QPoint &wanted, const QSize &size, const QRect &area) {
    return {
        std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
        std::clamp(wanted.y(), area.top(),
                   std::max(area.top(), area.bottom() + 1 - size.height()))};
}

/// Where a window of frame size lies beside anchor on area: right of it, left
/// of it (its top at anchor's), below or above it (its left at anchor's), the
/// first of them that covers none of anchor; where each covers some, the one
/// that covers least.
std::optional<QPoint> besideAnchor(const QWidget *anchor, const QSize &size, const QRect &area) {
    if (!anchor || !anchor->isVisible())
        return std::nullopt;
    constexpr int Gap = 8;
    const QRect beside = anchor->frameGeometry();
    const QPoint sides[] = {{beside.right() + 1 + Gap, beside.top()},
                            {beside.left() - Gap - size.width(), beside.top()},
                            {beside.left(), beside.bottom() + 1 + Gap},
                            {beside.left(), beside.top() - Gap - size.height()}};
    std::optional<QPoint> best;
    int64_t bestCovered = 0;
    for (const QPoint &side : sides) {
        const QPoint placed = ontoArea(side, size, area);
        const QRect covered = QRect(placed, size).intersected(beside);
        const int64_t area2 =
            covered.isEmpty() ? 0 : int64_t{covered.width()} * int64_t{covered.height()};
        if (!best || area2 < bestCovered) {
            best = placed;
            bestCovered = area2;
        }
    }
    return best;
}

void placeOnScreen(QWidget *window, QWidget *anchor) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    shrinkToArea(window, area);
    const QRect whole = screen->geometry();
    const QSize size = window->frameGeometry().size();
    const QPoint centre(whole.x() + (whole.width() - size.width()) / 2,
                        whole.y() + (whole.height() - size.height()) / 2);
    const QPoint wanted = besideAnchor(anchor, size, area).value_or(centre);
    // Wholly on the area that panels and docks leave free.
    window->move(ontoArea(wanted, size, area));
    auto *watch = window->findChild<FrameWatch *>(QLatin1String(FrameWatch::Name),
                                                  Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new FrameWatch(window);
    watch->placed(anchor);
}
} // namespace

void centreOnScreen(QWidget *window) {
    placeOnScreen(window, nullptr);
}

void placeBeside(QWidget *window, QWidget *anchor) {
    placeOnScreen(window, anchor);
}

void useDesignedFont(QWidget *window) {
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    window->setFont(font);
}
