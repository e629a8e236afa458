#include "view/display_controller.h"

#include "app/form_metrics.h"
#include "view/byte_cursor.h"
#include "view/image_surface.h"
#include "view/line_format.h"
#include "view/scroller.h"
#include "view/tbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
/// Files up to 16 MiB have labels of six digits: the design's rows.
constexpr int SmallFileLabelDigits = 6;
} // namespace

DisplayController::DisplayController(Tbox &tbox, ImageSurface &surface, Scroller &scroller,
                                     ByteCursor &cursor)
    : tbox_(tbox)
    , surface_(surface)
    , scroller_(scroller)
    , cursor_(cursor)
    , designedFont_(surface.font())
    , size_(surface.width(), surface.height()) {
    tbox_.setSurface(&surface_);
    placeSeparator(SmallFileLabelDigits);
    connect(&scroller_.renderer(), &Renderer::labelDigitsChanged, this,
            &DisplayController::labelDigitsChanged);
    connectDisplay();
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
    tbox_.setSeparator(x, tw(30), tw(4320));
    tbox_.update();
    cursor_.setCharWidth(advance);
}

void DisplayController::labelDigitsChanged(int labelDigits) {
    // A file up to 16 MiB is drawn in the designed font; a wider label takes
    // the largest fixed-pitch font in which its longer rows fit.
    const Viewport &view = scroller_.viewport();
    const int columns = 1 + view.format().withLabelDigits(labelDigits).maxLineChars();
    const QFont font = labelDigits <= SmallFileLabelDigits
                           ? designedFont_
                           : ImageSurface::fittingFixedFont(size_, columns, view.rows());
    if (font != surface_.font()) {
        surface_.setFont(font);
        scroller_.renderer().measureDisplay();
    }
    placeSeparator(labelDigits);
}
