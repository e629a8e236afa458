#pragma once

#include "view/cursor_state.h"
#include "view/line_format.h"
#include "view/view_input.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class MessageService;
class Renderer;
class Scroller;
class ViewedDocument;
class Viewport;

/// The byte a cursor key takes the cursor to from the 0-based offset cursor in
/// a file of length bytes (at least one), on lines of line bytes and pages of
/// page bytes. Left and Right stop at the file's ends; Up and Down keep the
/// column and stay on the first or last line (Down into a shorter last line
/// takes its last byte); Page Up and Page Down move a page, at most to the
/// file's ends.
[[nodiscard]] int64_t cursorTarget(int64_t cursor, CursorKey key, int64_t length, int line = 16,
                                   int64_t page = 256);

/// The cursor goes to target. Extending, the selection runs from its anchor
/// (the cursor's byte when nothing was selected) to target; otherwise nothing
/// stays selected.
void moveCursorTo(CursorState &cursor, int64_t target, bool extend);

/// Where the cursor stands once the page (of page bytes) on view moved from
/// the 0-based page top oldTop0 to newTop0 in a file of length bytes: on its
/// byte while that is on the new page, else on the same row and column of the
/// new page, never past the last byte.
[[nodiscard]] int64_t cursorOnMovedPage(int64_t cursor, int64_t oldTop0, int64_t newTop0,
                                        int64_t length, int64_t page = 256);

/// What a point on the display is measured against.
struct DisplayGeometry {
    int charWidth = 0;   ///< the advance of the display font's characters
    int lineHeight = 0;  ///< the height of a row
    int labelDigits = 6; ///< the digits of the rows' offset labels
    int64_t pageTop0 = 0;
    int64_t fileLength = 0;
    int rows = 16;
    LineFormat format; ///< its label digits are labelDigits
};

/// The byte at the point (x, y) of the display, whose rows are a blank and a
/// line of the geometry's format (the offset label, three blanks, the groups of
/// hex digits, four blanks, the characters). A point on a byte's two hex
/// digits or on its character is that byte; anywhere else the nearest byte of
/// that row (a point above the first row is on the first, one below the last
/// row on the last); a byte past the file's last is its last. Nothing without
/// a file or a measured display.
[[nodiscard]] std::optional<int64_t> byteAtPoint(const DisplayGeometry &geometry, int x, int y);

/// The status line: "Offset 1F3A" (the cursor in the rows' label width) and,
/// with a selection, "   Selected 0x20 (32) bytes: 1F30–1F4F".
[[nodiscard]] QString cursorStatusText(const CursorState &cursor, int labelDigits);

/// The byte cursor and the selection of the open file: the display's keys and
/// mouse, Select all and Select range, a search hit, and the cursor's
/// following of the page when the scroller moves it. It owns the cursor's
/// state; every change is drawn by the renderer and told by cursorMoved().
class ByteCursor final : public QObject {
    Q_OBJECT
public:
    ByteCursor(Scroller &scroller, MessageService &messages);

    /// The cursor and the selection now.
    const CursorState &state() const { return Cursor; }
    /// The advance of the display font's characters, for the mouse.
    void setCharWidth(int width) { charWidth_ = width; }

    /// A file was opened and its first page shown: the cursor is its first byte.
    void fileOpened(ViewedDocument &document);
    /// The file was closed: no cursor, nothing selected.
    void fileClosed();
    /// The file open before was opened again from its path (File > Reload),
    /// its page shown: the cursor and the selection are where they were, as
    /// far as the file still holds them.
    void fileReloaded();
    /// A cursor key on the display. The page follows: a line step (the arrow
    /// buttons') when a line move leaves it, exactly a page for a page move.
    /// Stops automatic scrolling first.
    void key(CursorKeyPress press);
    /// The left button went down at (x, y) of the display: the cursor goes
    /// there and nothing is selected, or with extend the selection runs from
    /// its anchor to there. A drag follows until release.
    void press(int x, int y, bool extend);
    /// The mouse moved to (x, y) with the button held: the selection runs from
    /// the anchor to the byte there. Above or below the display, lines step
    /// as with a held arrow button until it comes back or the button is up.
    void dragTo(int x, int y);
    void release();
    /// A tick of the line timer has stepped a line: a drag takes the byte now
    /// under the mouse.
    void lineTicked();
    /// The scroller showed another page: the cursor stays on its byte while
    /// that is on the page, else takes the same place on the new page.
    void pageMoved();
    /// The view has other rows or lines (the window was resized, the View
    /// menu chose another line): the cursor stays on its byte while that is
    /// on the page, else goes to the same column of the page's last row.
    void layoutChanged();
    /// A search hit of length bytes at the 0-based hit0, whose page from
    /// pageTop0 is about to be drawn: its bytes are selected and the cursor is
    /// on its first byte.
    void selectHit(int64_t hit0, int64_t length, int64_t pageTop0);
    /// Go to offset showed the page of the 0-based offset0: the cursor is on
    /// that byte and nothing is selected, as after any move without Shift.
    void placeAt(int64_t offset0);
    /// Edit > Select all: every byte, without reading one.
    void selectAll();
    /// Edit > Select range: range (in the file), the cursor on its first byte.
    void selectRange(ByteRange range);
    enum class RangeOutcome {
        Selected, ///< the range is selected
        Invalid,  ///< "Invalid offset value" was said: the texts are to be corrected
        Failed,   ///< no file, or its length could not be asked (that was told)
    };
    /// Select range with the dialog's texts (parseSelectRange, relative to the page on view).
    [[nodiscard]] RangeOutcome selectRangeText(const QString &from, const QString &to);
    /// Escape: nothing selected.
    void clearSelection();
    /// Whether the cursor stands elsewhere than on the last hit shown, so that
    /// the next search continues from it.
    bool movedSinceHit() const;

signals:
    /// The cursor or the selection changed, and the display shows it.
    void cursorMoved();

private:
    /// The one place a change of the cursor or selection is drawn and told.
    void cursorChanged(const CursorState &before);
    /// The file is length bytes long now: the cursor and the selection keep
    /// to its bytes (none of them in an emptied file).
    void lengthChanged(qint64 length);
    DisplayGeometry geometry() const;
    /// Whether the 0-based offset at is on the page on view.
    bool onPage(int64_t at) const;
    /// The page shown to hold the cursor moved by key; without one, the
    /// cursor's page as Go to shows it.
    void bringIntoView(std::optional<CursorKey> key);

    Scroller &scroller_;
    Viewport &viewport_;
    Renderer &renderer_;
    MessageService &messages_;
    ViewedDocument *document_ = nullptr;
    /// The cursor (CursorOffset) and the selection: a byte of the file
    /// whenever one is open.
    CursorState Cursor;
    int charWidth_ = 0;
    int64_t pageTop0_ = 0; ///< the page the cursor was last placed against
    bool dragging_ = false;
    bool bringing_ = false; ///< bringIntoView moves the page to the cursor
    int dragX_ = 0, dragY_ = 0;
    std::optional<int64_t> hitCursor_; ///< the cursor a hit put, until another file opens
    /// The file before's cursor and hit, for a reload of it.
    CursorState before_;
    std::optional<int64_t> hitBefore_;
};

/// The cursor state kept to a file of length bytes: the cursor on its last
/// byte at most, the selection cut at its end (none where it lay past it); an
/// emptied file has the cursor at 0 and nothing selected.
[[nodiscard]] CursorState cursorWithin(const CursorState &cursor, int64_t length);
