#pragma once

#include "view/char_codec.h"
#include "view/cursor_state.h"
#include "view/line_format.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TextMark;
class DisplaySurface;
class MessageService;
class ViewedDocument;
class Viewport;

/// Bytes drawn in a colour of their own instead of their row's: other hits of
/// a search on the page, bytes that changed on disk.
struct ByteInk {
    ByteRange bytes;
    uint32_t colour = 0; ///< 0xRRGGBB
    bool operator==(const ByteInk &) const = default;
};

/// Paints the lines of a viewport of the open file on the display surface:
/// a whole page from the top (full redraw) or one line that scrolls the
/// picture (line step). It formats lines only to draw them.
///
/// Every row it draws shows the cursor (a frame around the byte's two digits
/// and around its character) and the selection (their digits and characters
/// white on navy; the blank between two groups is navy when the bytes on both
/// sides of it are selected, so that a selection reads as one band, and white
/// otherwise), as the byte cursor last gave them (setMarks). The hit line
/// stays red under them, and so do the bytes given their own ink (setInks).
/// The "·" in the cells of a character's later bytes is drawn faint.
///
/// It draws as many rows as the viewport has, of its line format: a change of
/// either (Viewport::layoutChanged) measures the display again. Where the
/// format's characters take more than one byte, every read takes the few
/// bytes around the lines too (contextBytes), so that a character cut by a
/// line's end is drawn where it begins.
class Renderer final : public QObject {
    Q_OBJECT
public:
    /// The direction of a line step: toward the end of the file the picture
    /// scrolls up and the line is drawn at the bottom; toward the start it
    /// scrolls down and the line is drawn at the top.
    enum class LineStep { TowardEnd, TowardStart };

    Renderer(Viewport &viewport, DisplaySurface &surface, MessageService &messages);

    /// The document whose lines it draws; none while no file is open. A new
    /// one starts with no marks, no hit line and nothing drawn.
    void setDocument(ViewedDocument *document);

    /// Sets LineHeight from the surface, and ScrollRect: the surface's width
    /// and the height of the viewport's rows (at most the surface's height).
    /// What the picture showed is forgotten: the next page is drawn whole.
    void measureDisplay();
    int lineHeight() const { return LineHeight; }

    /// Reads up to count bytes at the viewport's ReadOffset into PageBuffer and
    /// renders them; count is lowered to what the file still holds. A count of
    /// one line's bytes is a line step in direction step, any other a page.
    /// A page asks the document the length as a view that shows it asks
    /// (refreshLength). Read errors are reported. A page of a file emptied
    /// since it opened clears the display.
    void ReadAndShow(int &count, LineStep step = LineStep::TowardEnd);
    /// Draws bytes, the page from the 0-based line top0 that another part has
    /// read (the search's hit), whole: nothing is read but the file's length.
    void showPage(int64_t top0, QByteArrayView bytes);
    /// Reads and redraws the page whose first line is the viewport's top.
    void RedrawPage();
    /// RedrawPage for a repaint the user did not ask for (the display was
    /// uncovered): ReadOffset and LastRenderOffset are given back as they
    /// were, and a read failure is not told again while no read has
    /// succeeded since the last one that was told.
    void repaintPage();
    bool redrawing() const { return Redrawing; }
    /// The next render draws whatever offset it gets, the one rendered last
    /// too: the file may hold other bytes there now.
    void forgetLastRender() { LastRenderOffset.reset(); }

    /// While it lives, every read of the renderer is quiet as repaintPage's:
    /// for the steps that end an action whose failure was told already, or
    /// (Told::Later) is about to be told by the caller.
    class QuietRepeats {
    public:
        enum class Told { AsItHappened, Later };
        explicit QuietRepeats(Renderer &renderer, Told told = Told::AsItHappened)
            : renderer_(renderer) {
            ++renderer_.quietRepeats_;
            if (told == Told::Later)
                renderer_.failureShown_ = true;
        }
        ~QuietRepeats() { --renderer_.quietRepeats_; }
        QuietRepeats(const QuietRepeats &) = delete;
        QuietRepeats &operator=(const QuietRepeats &) = delete;

    private:
        Renderer &renderer_;
    };
    /// While it lives, the page is not redrawn (RedrawPage, repaintPage) and
    /// no marks are drawn: a dialog opens or closes over the display, the
    /// window is first shown.
    class HeldRepaints {
    public:
        explicit HeldRepaints(Renderer &renderer)
            : renderer_(renderer) {
            ++renderer_.repaintsHeld_;
        }
        ~HeldRepaints() { --renderer_.repaintsHeld_; }
        HeldRepaints(const HeldRepaints &) = delete;
        HeldRepaints &operator=(const HeldRepaints &) = delete;

    private:
        Renderer &renderer_;
    };

    enum class MarksDrawn { Now, WithTheNextPage };
    /// The cursor and the selection to show. Now: the rows of the picture
    /// where they differ from the marks before are drawn again at once (the
    /// old and the new cursor byte, the bytes whose selection changed); rows
    /// not on the picture are not touched, and nothing is read: a row is drawn
    /// from the bytes it was drawn with last. WithTheNextPage: a page is about
    /// to be drawn anyway.
    void setMarks(const CursorState &now, MarksDrawn drawn = MarksDrawn::Now);
    /// The hit line, drawn red: the 0-based offset of its first byte; none
    /// when no hit is shown. Taken at the next row drawn.
    void setHitLine(std::optional<int64_t> line0) { hitLine_ = line0; }
    /// Who gives a set of inks: each owner replaces only its own, and a
    /// later layer is drawn over an earlier one.
    enum class InkLayer { OtherHits, ChangedOnDisk };
    static constexpr size_t InkLayers = 2;
    /// The bytes drawn in layer's inks from now on. The rows on the picture
    /// whose inks change are drawn again at once, from the bytes they showed:
    /// nothing is read. Inks are for the bytes near the page (every row goes
    /// through them all): callers give those of the page on view.
    void setInks(InkLayer layer, std::vector<ByteInk> inks);
    const std::vector<ByteInk> &inks(InkLayer layer) const {
        return inks_[static_cast<size_t>(layer)];
    }
    /// The bytes of the rows on the picture from its first row on, as they
    /// were drawn (nothing is read), as far as the rows follow each other:
    /// for a part that colours bytes by what they hold.
    struct ShownBytes;
    ShownBytes shownRun() const;

    void ScrollImageUp();
    void ScrollImageDown();
    /// Clears the picture to white and puts the drawing position at the top.
    void clearDisplay();

    bool renderBusy() const { return RenderBusy; }
    /// Whether the last read of ReadAndShow, showPage or RedrawPage failed.
    bool readFailed() const { return readFailed_; }
    /// Whether a page or a line is being read and drawn now (ReadAndShow,
    /// showPage): a listener of the length that page asked for is called from
    /// inside the drawing.
    bool drawing() const { return drawing_ > 0; }

    /// A row of the picture and the bytes it was drawn from.
    struct ShownBytes {
        int64_t offset0 = 0;
        QByteArray bytes;
        bool operator==(const ShownBytes &) const = default;
    };
    /// The rows on the picture now, from the lowest offset; none on a clear display.
    std::vector<ShownBytes> shownBytes() const;
    /// One past the last byte the picture shows; 0 on a clear display.
    int64_t shownEnd() const;
    /// The digits of the offset labels of the last page drawn whole; 0 before the first.
    int labelDigits() const { return labelDigitsTold_; }

signals:
    /// The digits of the offset labels (offsetDigits of the file's length)
    /// when a page is about to be drawn with another number of them than the
    /// page before; a first page is always told. A listener that changes the
    /// surface's text height calls measureDisplay.
    void labelDigitsChanged(int digits);

private:
    void readFailed(int code);
    /// length: the file's length, as just asked; asked: the count the caller
    /// asked for (a page or a line).
    void renderBuffer(int &count, int64_t length, int asked, LineStep step);
    /// Draws the count bytes from index start of run as a line, at the next
    /// row or (step) one line step on.
    void drawOneLine(std::optional<LineStep> step, const ContextBytes &run, qsizetype start,
                     int count, int digits);
    /// Formats the line of count bytes from index start of run and draws it at
    /// row y with the cursor and the selection.
    void drawRow(int y, const ContextBytes &run, qsizetype start, int count, int digits);
    /// The most marks a row has: one for each run of faint cells (every other
    /// byte), two for each ink of a byte, two for the selection and two for
    /// the cursor.
    static constexpr size_t MaxRowMarks = MaxBytesPerLine / 2 + 1 + 2 * MaxBytesPerLine + 4;
    /// The marks of a line's faint cells, inks, cursor and selected bytes, in
    /// drawRow's columns.
    int rowMarks(const LineFormat &format, int64_t lineOffset, int count,
                 std::span<const CharCell> cells, std::span<TextMark, MaxRowMarks> marks) const;
    void redrawRowsTouching(std::span<const ByteRange> ranges);
    /// Moves the shown rows' record with the picture; rows pushed out go.
    void shiftShownRows(int dy);
    /// The viewport's line format for labels of digits digits.
    LineFormat lineFormat(int digits) const;

    /// A row on the picture and the bytes it shows with their context, so
    /// that it can be drawn again without reading the file.
    struct ShownRow {
        static constexpr int MaxBytes = MaxBytesPerLine + 2 * CharContextBytes;
        bool used = false;
        int y = 0;
        int count = 0;
        int lead = 0;  ///< context bytes before the line's
        int trail = 0; ///< context bytes after them
        int digits = 6;
        int64_t offset0 = 0;
        std::array<char, MaxBytes> bytes{};
    };

    Viewport &viewport_;
    DisplaySurface &surface_;
    MessageService &messages_;
    ViewedDocument *document_ = nullptr;
    /// The bytes last read for the display: PageLead bytes of context before
    /// the read's first, and after its last what the format's context needs.
    QByteArray PageBuffer;
    int PageLead = 0;
    /// The 0-based offset rendered last; none: the next render draws whatever
    /// offset it gets.
    std::optional<int64_t> LastRenderOffset;
    bool Redrawing = false;
    bool RenderBusy = false;
    /// The height of a row: the height of the text "A" in the display's font.
    int LineHeight = 0;
    /// The area the pixel scroll moves: the surface's width, the rows' height.
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } ScrollRect;
    /// What the pixel scroll uncovers is filled with: white.
    uint32_t BackColour = 0xFFFFFF;
    CursorState marks_;
    std::optional<int64_t> hitLine_;
    std::array<std::vector<ByteInk>, InkLayers> inks_;
    bool readFailed_ = false;
    bool reporting_ = false;    ///< a read failure's box is on screen
    bool failureShown_ = false; ///< a failure was told and no read has succeeded since
    int quietRepeats_ = 0;      ///< QuietRepeats alive
    int repaintsHeld_ = 0;      ///< HeldRepaints alive
    int labelDigitsTold_ = 0;   ///< none told yet
    int drawing_ = 0;           ///< ReadAndShow and showPage under way
    int y_ = 0;
    /// At most a page of rows; they never overlap.
    std::vector<ShownRow> shownRows_;
};
