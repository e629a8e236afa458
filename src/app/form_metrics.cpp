#include "app/form_metrics.h"

#include "app/twips.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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
    /// Centre: the inner size of a window to stand beside it, whose room the
    /// centring leaves where the area has it.
    QSize companion;
};

void placeOnScreen(QWidget *window, const Placement &how);

/// Places its window again when the window's frame changes: the window system
/// tells the frame only once the window is shown, after it was first placed;
/// the window learns it at its next move, resize or activation. A window
/// placed beside another follows that one's first placement too: until both
/// frames are known and both were placed with them, every move of the other
/// places it beside it again. Later, where the other grows under it (a strip
/// shown, an edge dragged), it is placed beside it again; where the user put
/// it over the other, it stays.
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
        userPlaced_ = false;
        if (how_.anchor && how_.anchor != how.anchor) {
            how_.anchor->removeEventFilter(this);
            watchingAnchor_ = false;
        }
        if (how.kind == Placement::Kind::Beside && how.anchor) {
            if (!watchingAnchor_ || how_.anchor != how.anchor)
                how.anchor->installEventFilter(this);
            watchingAnchor_ = true;
            following_ = true;
        }
        how_ = how;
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
        // Maximized or minimized, the window has been placed by the window
        // system and the user: it is not placed again, nor when restored (its
        // restored geometry comes a moment after its state).
        if (watched == window_ && (window_->windowState() & away))
            userPlaced_ = true;
        if (!window_->isVisible() || (window_->windowState() & away) || userPlaced_)
            return false;
        // While the window manager takes the window over, the window system
        // may tell a frame narrower than the window itself: no frame to
        // place by yet.
        const QMargins frame = frameMargins(window_);
        const bool told =
            frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
        if (watched == window_ && told && frame != frame_) {
            place();
        } else if (watched == how_.anchor && following_) {
            place();
            const FrameWatch *anchorWatch = of(how_.anchor);
            if (settled() && (!anchorWatch || anchorWatch->settled()))
                stopFollowing();
        } else if (watched == how_.anchor && type == QEvent::Resize) {
            anchorResized(static_cast<const QResizeEvent &>(*event));
        }
        return false;
    }

private:
    void place() {
        placingNow_ = true;
        placeOnScreen(window_, how_);
        placingNow_ = false;
    }
    void stopFollowing() { following_ = false; }
    /// Where the anchor's resize made it cover the window where it did not
    /// before, the window is placed beside it again, once the window system
    /// has the anchor's new frame; a maximized anchor covers what it covers.
    void anchorResized(const QResizeEvent &resize) {
        const QWidget *anchor = how_.anchor;
        if (!anchor || !resize.oldSize().isValid())
            return;
        const FrameWatch *anchorWatch = of(anchor);
        const QMargins frame = anchorWatch ? anchorWatch->frame_ : QMargins();
        const QRect before =
            QRect(anchor->geometry().topLeft(), resize.oldSize()).marginsAdded(frame);
        QMetaObject::invokeMethod(
            this,
            [this, before] {
                const QWidget *grown = how_.anchor;
                if (!grown || !grown->isVisible() || !window_->isVisible() || userPlaced_ ||
                    (grown->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    return;
                const QRect mine = window_->frameGeometry();
                if (mine.intersects(grown->frameGeometry()) && !mine.intersects(before))
                    place();
            },
            Qt::QueuedConnection);
    }

    QWidget *window_;
    QMargins frame_;
    Placement how_;
    bool following_ = false;
    bool watchingAnchor_ = false;
    bool placingNow_ = false;
    bool userPlaced_ = false;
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
/// it, left of it (the tops level), below and above it (the left edges
/// level); then the four corners diagonal to it.
std::array<QPoint, 8> sidesOf(const QRect &beside, const QSize &size) {
    const int right = beside.right() + 1 + Gap, left = beside.left() - Gap - size.width();
    const int below = beside.bottom() + 1 + Gap, above = beside.top() - Gap - size.height();
    return {{{right, beside.top()},
             {left, beside.top()},
             {beside.left(), below},
             {beside.left(), above},
             {right, below},
             {left, below},
             {right, above},
             {left, above}}};
}

int64_t coveredArea(const QRect &a, const QRect &b) {
    const QRect covered = a.intersected(b);
    return covered.isEmpty() ? 0 : int64_t{covered.width()} * int64_t{covered.height()};
}

/// Where a window of frame size lies beside the frame beside on area: the
/// first of its places that covers none of it; where each covers some, the
/// one that covers least, and how much.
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

/// Where window goes beside anchor on area.
std::optional<QPoint> besideAnchor(const QWidget *window, const QWidget *anchor,
                                   const QRect &area) {
    if (!anchor || !anchor->isVisible())
        return std::nullopt;
    return besideFrame(anchor->frameGeometry(), window->frameGeometry().size(), area).first;
}

/// The top left corner that centres a window of frame size on whole, moved
/// so that a window of frame companion has room right of it on area, else
/// below it, where area has room for both; else the area's top left corner.
QPoint centredWithRoom(const QSize &size, const QSize &companion, const QRect &whole,
                       const QRect &area) {
    QPoint centre(whole.x() + (whole.width() - size.width()) / 2,
                  whole.y() + (whole.height() - size.height()) / 2);
    if (companion.isEmpty())
        return centre;
    if (size.width() + Gap + companion.width() <= area.width()) {
        const int right = area.right() + 1 - Gap - companion.width() - size.width();
        centre.setX(std::min(centre.x(), right));
    } else if (size.height() + Gap + companion.height() <= area.height()) {
        const int below = area.bottom() + 1 - Gap - companion.height() - size.height();
        centre.setY(std::min(centre.y(), below));
    } else {
        // No room for both: the companion in the corner diagonal to it
        // covers the least of it.
        centre = area.topLeft();
    }
    return centre;
}

void placeOnScreen(QWidget *window, const Placement &how) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    shrinkToArea(window, area);
    const QSize size = window->frameGeometry().size();
    const QPoint now = window->frameGeometry().topLeft();
    QPoint wanted = now;
    if (how.kind != Placement::Kind::Keep) {
        // A companion's frame is taken to be as wide as the window's own.
        const QSize frame = size - window->size();
        const QSize companion = how.companion.isEmpty() ? QSize() : how.companion + frame;
        const QPoint centre = centredWithRoom(size, companion, screen->geometry(), area);
        wanted = how.kind == Placement::Kind::Beside
                     ? besideAnchor(window, how.anchor, area).value_or(centre)
                     : centre;
    }
    // Wholly on the area that panels and docks leave free. A window that
    // stays where it is is not moved: before the window system gives its
    // frame a move would put the frame where its inner area was asked to be.
    const QPoint placed = ontoArea(wanted, size, area);
    if (placed != now || how.kind != Placement::Kind::Keep)
        window->move(window->pos() + (placed - now));
    FrameWatch *watch = FrameWatch::of(window);
    if (!watch)
        watch = new FrameWatch(window);
    watch->placed(how);
}
} // namespace

void centreOnScreen(QWidget *window, const QSize &companion) {
    placeOnScreen(window, {Placement::Kind::Centre, nullptr, companion});
}

void placeBeside(QWidget *window, QWidget *anchor) {
    placeOnScreen(window, {Placement::Kind::Beside, anchor, {}});
}

bool standsCentred(const QWidget *window) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPoint centre = window->frameGeometry().center(), wanted = screen->geometry().center();
    return std::abs(centre.x() - wanted.x()) <= 1 && std::abs(centre.y() - wanted.y()) <= 1;
}

void placeAt(QWidget *window, const QRect &geometry) {
    window->setGeometry(geometry);
    placeOnScreen(window, {Placement::Kind::Keep, nullptr, {}});
}

void useDesignedFont(QWidget *window) {
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    window->setFont(font);
}
