#include "view/display_controller.h"

#include "app/form_metrics.h"
#include "view/byte_cursor.h"
#include "view/image_surface.h"
#include "view/line_format.h"
#include "view/scroller.h"
#include "view/tbox.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
/// Files up to 16 MiB have labels of six digits: the design's rows.
constexpr int SmallFileLabelDigits = 6;
/// The smallest font the display takes, in pixels.
constexpr int SmallestFontPixels = 6;
} // namespace

DisplayController::DisplayController(Tbox &tbox, ImageSurface &surface, Scroller &scroller,
                                     ByteCursor &cursor)
    : tbox_(tbox)
    , surface_(surface)
    , scroller_(scroller)
    , cursor_(cursor)
    , designedFont_(surface.font()) {
    tbox_.setSurface(&surface_);
    placeSeparator(SmallFileLabelDigits);
    connect(&scroller_.renderer(), &Renderer::labelDigitsChanged, this,
            &DisplayController::labelDigitsChanged);
    connect(&tbox_, &Tbox::resized, this, &DisplayController::relayout);
    connectDisplay();
}

void DisplayController::setChoices(const DisplayChoices &choices) {
    choices_ = choices;
    relayout();
}

QFont DisplayController::zoomedFont() const {
    if (choices_.zoomPercent == 100)
        return designedFont_;
    QFont font = designedFont_;
    const double pixels = std::max(1, designedFont_.pixelSize()) * choices_.zoomPercent / 100.0;
    font.setPixelSize(std::max(SmallestFontPixels, static_cast<int>(std::lround(pixels))));
    return font;
}

DisplayShape DisplayController::shape() const {
    const QFontMetrics zoomed(zoomedFont());
    DisplayShape shape =
        displayShape(choices_, tbox_.width(), tbox_.height(),
                     zoomed.horizontalAdvance(QLatin1Char('0')), zoomed.height(), labelDigits_);
    // As many rows as fit in the font the lines are drawn in.
    shape.rows = displayShape(choices_, tbox_.width(), tbox_.height(), 1,
                              QFontMetrics(fittingFont(shape.format)).height(), labelDigits_)
                     .rows;
    return shape;
}

QFont DisplayController::fittingFont(const LineFormat &format) const {
    QFont font = zoomedFont();
    // A zoom in is the user's: the rows may run past the right edge then.
    if (choices_.zoomPercent > 100)
        return font;
    const int columns = rowCells(format.withLabelDigits(labelDigits_));
    for (int pixels = font.pixelSize(); pixels > SmallestFontPixels; --pixels) {
        if (QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * columns <= tbox_.width())
            break;
        font.setPixelSize(pixels - 1);
    }
    return font;
}

void DisplayController::relayout() {
    relayoutQueued_ = false;
    // The picture is as large as the display; a new one is blank.
    const QSize size = tbox_.size();
    const bool resized = size != QSize(surface_.width(), surface_.height());
    if (resized)
        surface_.resize(size);
    const DisplayShape now = shape();
    const QFont font = fittingFont(now.format);
    const bool newFont = font != surface_.font();
    if (newFont)
        surface_.setFont(font);
    Viewport &view = scroller_.viewport();
    Renderer &renderer = scroller_.renderer();
    if (now.rows != view.rows() || now.format != view.format()) {
        // The renderer measures the display, the scroller draws the new page.
        view.setLayout(now.rows, now.format);
    } else if (resized || newFont) {
        renderer.measureDisplay();
        renderer.repaintPage();
    }
    placeSeparator(labelDigits_);
}

void DisplayController::relayoutLater() {
    if (relayoutQueued_)
        return;
    relayoutQueued_ = true;
    QMetaObject::invokeMethod(this, &DisplayController::relayout, Qt::QueuedConnection);
}

void DisplayController::connectDisplay() {
    Renderer &renderer = scroller_.renderer();
    tbox_.setRepaintHandler([&renderer] {
        if (!renderer.redrawing())
            renderer.repaintPage();
    });
    // A click on the display stops automatic scrolling.
    tbox_.setClickHandler([this] {
        if (scroller_.autoScrolling())
            scroller_.StopAutoScroll();
    });
    // The wheel over the display steps lines; over the scroll bar it is the bar's.
    tbox_.setWheelHandler([this](QWheelEvent *event) {
        if (scroller_.fileOpen())
            scroller_.wheelLines(wheel_.take(event->angleDelta().y()));
        event->accept();
    });
    tbox_.setKeyHandler([this](QKeyEvent *event) { return keyPressed(event); });
    tbox_.setMouseHandler([this](Tbox::MouseStep step, QMouseEvent *event) {
        const QPoint at = event->position().toPoint();
        switch (step) {
        case Tbox::MouseStep::Press:
            cursor_.press(at.x(), at.y(), event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        case Tbox::MouseStep::Move:
            cursor_.dragTo(at.x(), at.y());
            return;
        case Tbox::MouseStep::Release:
            cursor_.release();
            return;
        }
    });
}

bool DisplayController::keyPressed(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!searching_)
            cursor_.clearSelection();
        return true;
    }
    const std::optional<CursorKeyPress> key = cursorKeyFor(event->key(), event->modifiers());
    if (!key)
        return false;
    cursor_.key(*key);
    return true;
}

int DisplayController::displayCharWidth() const {
    return QFontMetrics(surface_.font()).horizontalAdvance(QLatin1Char('0'));
}

void DisplayController::placeSeparator(int labelDigits) {
    // The separator runs between the last hex digit and the first character,
    // wherever the font puts them: at its designed place when that lies
    // between them, else in the middle of the four blanks.
    const int advance = displayCharWidth();
    const LineFormat format = scroller_.viewport().format().withLabelDigits(labelDigits);
    // The display's rows begin with a blank.
    const int hexEnd = advance * (1 + format.hexEndColumn());
    const int charsStart = advance * (1 + format.charColumn(0));
    int x = tw(5730);
    if (x < hexEnd || x > charsStart)
        x = (hexEnd + charsStart) / 2;
    // It runs from near the top to the display's bottom.
    tbox_.setSeparator(x, tw(30), std::max(tw(4320), tbox_.height()));
    tbox_.update();
    cursor_.setCharWidth(advance);
}

void DisplayController::labelDigitsChanged(int labelDigits) {
    // The page about to be drawn takes the font its rows fit, as a file up
    // to 16 MiB the zoomed font; as many bytes as fit a row with the wider
    // labels are another line, for the next page.
    labelDigits_ = labelDigits;
    const Viewport &view = scroller_.viewport();
    const DisplayShape drawn{view.rows(), view.format()};
    if (shape() != drawn)
        relayoutLater();
    const QFont font = fittingFont(drawn.format);
    if (font != surface_.font()) {
        surface_.setFont(font);
        scroller_.renderer().measureDisplay();
    }
    placeSeparator(labelDigits);
}
