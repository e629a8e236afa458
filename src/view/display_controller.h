#pragma once

#include "view/display_layout.h"
#include "view/view_input.h"

#include <QFont>
#include <QObject>

class ByteCursor;
class ImageSurface;
class QKeyEvent;
class Scroller;
class Tbox;

/// The display's input and look: its clicks, drags, keys and wheel go to the
/// byte cursor and the scroller; an uncovered display draws its page again.
///
/// Its look follows its size and the View menu's choices: the picture is as
/// large as the display, the font is the design's at the chosen zoom, the
/// viewport shows as many whole rows as fit and lines of the chosen width
/// (with Fit to window as many bytes as fit a row), grouping and characters.
/// A row too long for the display at that font (offset labels of many digits,
/// a line of 32 bytes in a narrow window) is drawn in the largest fixed-pitch
/// font in which it fits, down to 6 pixels, and as many rows of it as fit;
/// zoomed in beyond the design's size, the font is the zoom's and a long row
/// runs past the display's right edge.
/// The separator between the hex digits and the characters follows the
/// columns.
class DisplayController final : public QObject {
    Q_OBJECT
public:
    /// tbox shows surface, whose designed font (the design's size, for files
    /// up to 16 MiB) it has now.
    DisplayController(Tbox &tbox, ImageSurface &surface, Scroller &scroller, ByteCursor &cursor);

    /// While a search runs, Escape is the search's: it leaves the selection.
    void setSearching(bool searching) { searching_ = searching; }

    /// The View menu's choices: the display shows them at once.
    void setChoices(const DisplayChoices &choices);
    const DisplayChoices &choices() const { return choices_; }

private:
    void connectDisplay();
    /// The picture, the font, the rows and the line format for the display's
    /// size, the choices and the offset labels' digits; the page drawn again
    /// when any of them changed.
    void relayout();
    /// relayout once the render under way has ended.
    void relayoutLater();
    /// The design's font at the chosen zoom.
    QFont zoomedFont() const;
    /// The shape the display takes: lines as chosen (as many bytes as fit a
    /// row of the zoomed font), as many rows as fit in fittingFont.
    DisplayShape shape() const;
    /// The zoomed font, or a smaller one where rows of format would not fit
    /// the display's width in it.
    QFont fittingFont(const LineFormat &format) const;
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
    DisplayChoices choices_;
    int labelDigits_ = 6; ///< of the page drawn last
    WheelLines wheel_;    ///< the wheel's angle over the display, into line steps
    bool searching_ = false;
    bool relayoutQueued_ = false;
};
