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
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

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

/// The widths of the frame the window system draws around a window.
QMargins frameMargins(const QWidget *window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

/// How a window is placed on its screen.
struct Placement {
    enum class Kind {
        Centre, ///< centred
        Beside, ///< beside anchor, as placeBeside says
        Keep,   ///< where it is now
    };
    Kind kind = Kind::Centre;
    QPointer<QWidget> anchor;
};

void placeOnScreen(QWidget *window, const Placement &how);

/// Places its window again when the window's frame changes: the window system
/// tells the frame only once the window is shown, after it was first placed;
/// the window learns it at its next move, resize or activation. A window
/// placed beside another follows that one's first placement too: until both
/// frames are known and both were placed with them, every move of the other
/// places it beside it again.
class FrameWatch final : public QObject {
public:
    static constexpr const char *Name = "nibblerFrameWatch";

    explicit FrameWatch(QWidget *window)
        : QObject(window)
        , window_(window) {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }

    static FrameWatch *of(const QWidget *window) {
        return window ? window->findChild<FrameWatch *>(QLatin1String(Name),
                                                        Qt::FindDirectChildrenOnly)
                      : nullptr;
    }

    void placed(const Placement &how) {
        frame_ = frameMargins(window_);
        if (how_.anchor && how_.anchor != how.anchor)
            how_.anchor->removeEventFilter(this);
        if (how.kind == Placement::Kind::Beside && how.anchor && !following_) {
            how.anchor->installEventFilter(this);
            following_ = true;
        }
        how_ = how;
    }
    /// From now on the window stays where it is: its place is the user's.
    void keep() {
        stopFollowing();
        how_ = {Placement::Kind::Keep, nullptr};
    }
    /// Whether the window is shown and was placed with the frame it has.
    bool settled() const { return window_->isVisible() && frameMargins(window_) == frame_; }

    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        const bool placing = type == QEvent::Show || type == QEvent::Move ||
                             type == QEvent::Resize || type == QEvent::ActivationChange;
        if (!placing || placingNow_)
            return false;
        const Qt::WindowStates away =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (!window_->isVisible() || (window_->windowState() & away))
            return false;
        if (watched == window_ && frameMargins(window_) != frame_) {
            place();
        } else if (watched == how_.anchor && following_) {
            place();
            const FrameWatch *anchorWatch = of(how_.anchor);
            if (settled() && (!anchorWatch || anchorWatch->settled()))
                stopFollowing();
        }
        return false;
    }

private:
    void place() {
        placingNow_ = true;
        placeOnScreen(window_, how_);
        placingNow_ = false;
    }
    void stopFollowing() {
        if (following_ && how_.anchor)
            how_.anchor->removeEventFilter(this);
        following_ = false;
    }

    QWidget *window_;
    QMargins frame_;
    Placement how_;
    bool following_ = false;
    bool placingNow_ = false;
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

constexpr int Gap = 8;

/// The places beside the frame beside for a window of frame size: right of
/// it, left of it (the tops level), below and above it (the left edges level).
std::array<QPoint, 4> sidesOf(const QRect &beside, const QSize &size) {
    return {{{beside.right() + 1 + Gap, beside.top()},
             {beside.left() - Gap - size.width(), beside.top()},
             {beside.left(), beside.bottom() + 1 + Gap},
             {beside.left(), beside.top() - Gap - size.height()}}};
}

int64_t coveredArea(const QRect &a, const QRect &b) {
    const QRect covered = a.intersected(b);
    return covered.isEmpty() ? 0 : int64_t{covered.width()} * int64_t{covered.height()};
}

/// Where a window of frame size lies beside the frame beside on area: the
/// first of its sides that covers none of it; where each covers some, the one
/// that covers least, and how much.
std::pair<QPoint, int64_t> besideFrame(const QRect &beside, const QSize &size, const QRect &area) {
    std::optional<QPoint> best;
    int64_t bestCovered = 0;
    for (const QPoint &side : sidesOf(beside, size)) {
        const QPoint placed = ontoArea(side, size, area);
        const int64_t covered = coveredArea(QRect(placed, size), beside);
        if (!best || covered < bestCovered) {
            best = placed;
            bestCovered = covered;
        }
    }
    return {*best, bestCovered};
}

/// The least move of the frame anchor on area after which a window of frame
/// size has room on one of its sides; none when no move gives room (the area
/// is too small for both).
std::optional<QPoint> roomMakingMove(const QRect &anchor, const QSize &size, const QRect &area) {
    std::optional<QPoint> best;
    const auto consider = [&](QPoint move) {
        const QRect moved = anchor.translated(move);
        if (!area.contains(moved) || besideFrame(moved, size, area).second > 0)
            return;
        if (!best || move.manhattanLength() < best->manhattanLength())
            best = move;
    };
    // The anchor as far as needed from the side where the window goes.
    consider({area.right() + 1 - Gap - size.width() - anchor.right() - 1, 0});
    consider({area.left() + size.width() + Gap - anchor.left(), 0});
    consider({0, area.bottom() + 1 - Gap - size.height() - anchor.bottom() - 1});
    consider({0, area.top() + size.height() + Gap - anchor.top()});
    return best;
}

/// Where window goes beside anchor on area. Where no side of anchor has room
/// for it but the area has room for both, anchor (a normal top-level window)
/// moves the least that makes room on a side, and stays there.
std::optional<QPoint> besideAnchor(QWidget *window, QWidget *anchor, const QRect &area) {
    if (!anchor || !anchor->isVisible())
        return std::nullopt;
    const QSize size = window->frameGeometry().size();
    QRect beside = anchor->frameGeometry();
    auto [placed, covered] = besideFrame(beside, size, area);
    const Qt::WindowStates whole = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (covered > 0 && anchor->isWindow() && !(anchor->windowState() & whole)) {
        if (const std::optional<QPoint> move = roomMakingMove(beside, size, area)) {
            anchor->move(anchor->pos() + *move);
            if (FrameWatch *anchorWatch = FrameWatch::of(anchor))
                anchorWatch->keep();
            beside.translate(*move);
            placed = besideFrame(beside, size, area).first;
        }
    }
    return placed;
}

void placeOnScreen(QWidget *window, const Placement &how) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    shrinkToArea(window, area);
    const QSize size = window->frameGeometry().size();
    QPoint wanted = window->frameGeometry().topLeft();
    if (how.kind != Placement::Kind::Keep) {
        const QRect whole = screen->geometry();
        const QPoint centre(whole.x() + (whole.width() - size.width()) / 2,
                            whole.y() + (whole.height() - size.height()) / 2);
        wanted = how.kind == Placement::Kind::Beside
                     ? besideAnchor(window, how.anchor, area).value_or(centre)
                     : centre;
    }
    // Wholly on the area that panels and docks leave free.
    window->move(ontoArea(wanted, size, area));
    FrameWatch *watch = FrameWatch::of(window);
    if (!watch)
        watch = new FrameWatch(window);
    watch->placed(how);
}
} // namespace

void centreOnScreen(QWidget *window) {
    placeOnScreen(window, {Placement::Kind::Centre, nullptr});
}

void placeBeside(QWidget *window, QWidget *anchor) {
    placeOnScreen(window, {Placement::Kind::Beside, anchor});
}

void placeAt(QWidget *window, const QRect &geometry) {
    window->setGeometry(geometry);
    placeOnScreen(window, {Placement::Kind::Keep, nullptr});
}

void useDesignedFont(QWidget *window) {
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    window->setFont(font);
}
