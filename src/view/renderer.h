#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

struct ByteRange;
struct LineFormat;
struct CursorState;
struct TextMark;
struct ViewState;
class DisplaySurface;
class MessageService;
class ViewedFile;

/// Turns bytes of the open file into display lines and draws them: a whole page
/// from the top (full redraw) or one line that scrolls the picture (line step).
/// While IgnoreScrollChange is set it only formats the first line into LineText.
///
/// Every row it draws shows the cursor (Cursor.CursorOffset: a frame around
/// the byte's two digits and around its character) and the selection
/// (Cursor.Selection: its digits and characters white on navy; the blank
/// between two groups is navy when the bytes on both sides of it are
/// selected, so that a selection reads as one band, and white otherwise).
/// The hit line stays red under them. Lines formatted without drawing (the
/// search, the print job, the page copy) carry no marks.
class Renderer {
public:
    Renderer(ViewState &state, DisplaySurface &surface, MessageService &messages);

    /// Sets LineHeight from the surface, and ScrollRect: the surface's width
    /// and the height of a page's 16 rows (at most the surface's height).
    void measureDisplay();
    /// Told the file's length at every page drawn, so that what shows the
    /// length can follow a file that grows or shrinks while it is open.
    void setLengthHandler(std::function<void(int64_t)> handler) {
        lengthHandler_ = std::move(handler);
    }
    /// Told the digits of the offset labels (offsetDigits of the file's
    /// length) when a page is about to be drawn with another number of them
    /// than the page before, so that the display can change its font and its
    /// separator first; a first page is always told. A handler that changes
    /// the surface's text height calls measureDisplay.
    void setLabelDigitsHandler(std::function<void(int)> handler) {
        labelDigitsHandler_ = std::move(handler);
    }

    /// Reads up to count bytes at ReadOffset into PageBuffer and renders them;
    /// count is lowered to what the file still holds. Read errors are reported.
    /// A page of a file emptied since it opened clears the display and tells
    /// the length handler 0.
    void ReadAndShow(int &count);
    void RenderLines(int &count);
    /// The format-only mode: ReadAndShow with IgnoreScrollChange set, so that
    /// up to count bytes at ReadOffset are read into PageBuffer and their
    /// first line is formatted into LineText, which it returns; nothing is
    /// drawn. A line at the offset rendered last is formatted all the same.
    /// The search and the print job read their lines this way.
    const QByteArray &formatOnly(int &count);
    /// formatOnly through file, which stands for the open file (a view of it
    /// of the caller's own), instead of the open file itself.
    const QByteArray &formatOnly(int &count, ViewedFile *file);
    /// formatOnly for a PageBuffer the caller has already filled with the
    /// bytes at ReadOffset of a file of length bytes: nothing is read.
    const QByteArray &formatBuffered(int &count, int64_t length);
    /// Reads and redraws the page whose first line is PageTopOffset.
    void RedrawPage();
    /// RedrawPage for a repaint the user did not ask for (the display was
    /// uncovered): ReadOffset and LastRenderOffset are given back as they
    /// were, and a read failure is not told again while no read has
    /// succeeded since the last one that was told.
    void repaintPage();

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
    /// Draws again, as they stand now, the rows of the picture where the
    /// state's Cursor differs from before: the rows of the old and the new
    /// cursor byte, and those whose selected bytes changed. Rows not on the
    /// picture are not touched, and nothing is read: a row is drawn from the
    /// bytes it was drawn with last. Nothing is drawn when nothing changed,
    /// while IgnoreScrollChange is set or while a render runs.
    void showCursorChange(const CursorState &before);

    void ScrollImageUp();
    void ScrollImageDown();
    /// Clears the picture to white and puts the drawing position at the top.
    void clearDisplay();

    bool renderBusy() const { return RenderBusy; }
    /// Whether the last read of ReadAndShow, RenderLines or RedrawPage failed.
    bool readFailed() const { return readFailed_; }

private:
    /// The display's line format for labels of digits digits.
    LineFormat lineFormat(int digits) const;
    void readFailed(int code);
    /// ReadAndShow's read and render, through file (none: an empty file).
    void readAndShow(int &count, ViewedFile *file);
    /// length: the file's length, as the caller has just asked it; asked: the
    /// count the caller asked for (a page or a line).
    void renderBuffer(int &count, int64_t length, int asked);
    void drawOneLine(bool lineStep, int64_t lineOffset, const char *bytes, int count, int digits);
    /// Draws a formatted line at row y with the cursor and the selection.
    void drawRow(int y, int64_t lineOffset, QByteArrayView lineText, int count, int digits);
    /// The marks of a line's cursor and selected bytes, in drawRow's columns.
    int rowMarks(int64_t lineOffset, int count, int digits, std::span<TextMark, 4> marks) const;
    void redrawRowsTouching(std::span<const ByteRange> ranges);
    /// Moves the shown rows' record with the picture; rows pushed out go.
    void shiftShownRows(int dy);

    /// A row on the picture and the bytes it shows, so that it can be drawn
    /// again without reading the file (PageBuffer holds whatever the last
    /// read left, the search's included).
    struct ShownRow {
        bool used = false;
        int y = 0;
        int count = 0;
        int digits = 6;
        int64_t offset0 = 0;
        std::array<char, 16> bytes{};
    };

    ViewState &st_;
    DisplaySurface &surface_;
    MessageService &messages_;
    bool RenderBusy = false;
    bool readFailed_ = false;
    bool reporting_ = false;    ///< a read failure's box is on screen
    bool failureShown_ = false; ///< a failure was told and no read has succeeded since
    int quietRepeats_ = 0;      ///< QuietRepeats alive
    std::function<void(int64_t)> lengthHandler_;
    std::function<void(int)> labelDigitsHandler_;
    int labelDigitsTold_ = 0; ///< none told yet
    int y_ = 0;
    /// At most a page of rows; they never overlap.
    std::array<ShownRow, 16> shownRows_{};
};
