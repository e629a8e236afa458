#pragma once

#include "view/view_input.h"

#include <QFont>
#include <QObject>
#include <QSize>

class ByteCursor;
class ImageSurface;
class QKeyEvent;
class Scroller;
class Tbox;

/// The display's input and look: its clicks, drags, keys and wheel go to the
/// byte cursor and the scroller; an uncovered display draws its page again;
/// and a page whose offset labels need more digits than the design's six is
/// drawn in the largest fixed-pitch font in which its longer rows fit, with
/// the separator between the hex digits and the characters moved to match.
class DisplayController final : public QObject {
    Q_OBJECT
public:
    /// tbox shows surface, whose designed font (for files up to 16 MiB) it
    /// has now; size is the display's.
    DisplayController(Tbox &tbox, ImageSurface &surface, Scroller &scroller, ByteCursor &cursor);

    /// While a search runs, Escape is the search's: it leaves the selection.
    void setSearching(bool searching) { searching_ = searching; }

private:
    void connectDisplay();
    /// The separator between the hex and the character columns of rows whose
    /// offset labels have labelDigits digits, in the surface's font.
    void placeSeparator(int labelDigits);
    /// The renderer is about to draw a page whose labels have labelDigits digits.
    void labelDigitsChanged(int labelDigits);
    bool keyPressed(QKeyEvent *event);
    int displayCharWidth() const;

    Tbox &tbox_;
    ImageSurface &surface_;
    Scroller &scroller_;
    ByteCursor &cursor_;
    const QFont designedFont_;
    const QSize size_;
    WheelLines wheel_; ///< the wheel's angle over the display, into line steps
    bool searching_ = false;
};
