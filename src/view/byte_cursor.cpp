/*
 * Keeps the cursor and selection over the viewed file in step with keys, mouse, page moves and
 * changes of the file's length. The free functions compute positions without side effects beyond
 * the CursorState they are given, and ByteCursor applies them. Its handlers mostly copy Cursor,
 * change it and hand the copy to cursorChanged, which redraws and signals only a real difference.
 * pageTop0_ holds the page top the cursor was last fitted to, so a later page move can be measured
 * against it. On a reload fileOpened must run before fileReloaded, because it saves the state that
 * the latter restores.
 */
#include "view/byte_cursor.h"

#include "app/error_reports.h"
#include "app/viewed_document.h"
#include "view/line_format.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/select_range.h"

#include <algorithm>
#include <limits>

namespace {

/// How far x lies from the columns [left, right) of a cell; 0 on it.
int64_t distanceTo(int x, int64_t left, int64_t right) {
    if (x < left)
        return left - x;
    // right is the first pixel outside the cell, so x == right is at distance 1, just as left - 1
    // is.
    if (x >= right)
        return x - right + 1;
    return 0;
}
} // namespace

// Needs a length of at least 1, a positive line and a cursor inside the file; the result then lies
// inside the file too. Limits are compared by subtraction, so a cursor near the top of the integer
// range does not overflow.
int64_t cursorTarget(int64_t cursor, CursorKey key, int64_t length, int line, int64_t page) {
    const int64_t Line = line;
    const int64_t Page = page;
    const int64_t last = length - 1;
    const int64_t lineStart = cursor / Line * Line;
    switch (key) {
    case CursorKey::Left:
        return std::max<int64_t>(cursor - 1, 0);
    case CursorKey::Right:
        return std::min(cursor + 1, last);
    case CursorKey::Up:
        return cursor >= Line ? cursor - Line : cursor;
    case CursorKey::Down:
        // With 20 bytes at 16 a line, Down takes byte 2 to 18. Byte 10 has nothing below it but a
        // shorter line follows, so it goes to the last byte, 19. Byte 17 is on the last line
        // already and stays.
        if (cursor <= last - Line)
            return cursor + Line;
        return lineStart < last / Line * Line ? last : cursor;
    case CursorKey::PageUp:
        return std::max<int64_t>(cursor - Page, 0);
    case CursorKey::PageDown:
        return cursor <= last - Page ? cursor + Page : last;
    case CursorKey::LineStart:
        return lineStart;
    case CursorKey::LineEnd:
        return std::min(lineStart + Line - 1, last);
    case CursorKey::FileStart:
        return 0;
    case CursorKey::FileEnd:
        return last;
    }
    return cursor;
}

// Anchor is the end of the selection that stays fixed while the cursor moves. From cursor 5
// without a selection, extending to 9 selects 5 to 9, and extending on to 2 selects 2 to 5.
void moveCursorTo(CursorState &cursor, int64_t target, bool extend) {
    if (!extend) {
        cursor.Selection.reset();
        cursor.Anchor = target;
    } else {
        // Only a new selection takes its anchor from the cursor; an existing one keeps its own,
        // wherever the cursor has gone since.
        if (!cursor.Selection)
            cursor.Anchor = cursor.CursorOffset;
        cursor.Selection =
            ByteRange{std::min(cursor.Anchor, target), std::max(cursor.Anchor, target)};
    }
    cursor.CursorOffset = target;
}

// Keeps a cursor that is still on the page, else gives it the same place on the new one. With a
// page of 256 bytes moved from top 0 to 256, cursor 20 becomes 276, or 269 if the file has only
// 270 bytes. length and page must be positive, or the clamps have no valid range.
int64_t cursorOnMovedPage(int64_t cursor, int64_t oldTop0, int64_t newTop0, int64_t length,
                          int64_t page) {
    if (cursor >= newTop0 && cursor - newTop0 < page && cursor < length)
        return cursor;
    const int64_t place = std::clamp<int64_t>(cursor - oldTop0, 0, page - 1);
    return std::clamp<int64_t>(newTop0 + place, 0, length - 1);
}

std::optional<int64_t> byteAtPoint(const DisplayGeometry &g, int x, int y) {
    if (g.fileLength <= 0 || g.charWidth <= 0 || g.lineHeight <= 0)
        return std::nullopt;
    // Points above or below the rows count as the first or last row, so a drag outside the page
    // still finds a byte.
    const int row = y < 0 ? 0 : std::min(y / g.lineHeight, g.rows - 1);
    // Every row begins with a blank.
    const LineFormat format = g.format.withLabelDigits(g.labelDigits);
    const int line = format.bytesPerLine;
    const int64_t charsStart = 1 + format.charColumn(0);
    const int64_t w = g.charWidth;
    int nearest = 0;
    int64_t nearestDistance = std::numeric_limits<int64_t>::max();
    // Each byte has two cells, its hex pair and its character, and the nearer one decides. A point
    // in a gap therefore still finds a byte; with cells 10 pixels wide, x = 124 is 5 away from a
    // pair that covers 100 to 119.
    const auto consider = [&](int byte, int64_t column, int64_t columns) {
        const int64_t distance = distanceTo(x, column * w, (column + columns) * w);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = byte;
        }
    };
    // The cells from left to right: a point just as far from two takes the left one.
    for (int byte = 0; byte < line; ++byte)
        consider(byte, 1 + format.hexColumn(byte), 2);
    for (int byte = 0; byte < line; ++byte)
        consider(byte, charsStart + byte, 1);
    const int64_t at = g.pageTop0 + int64_t{row} * line + nearest;
    // Places behind the file's end, in a partial line or an empty row, give the last byte.
    return std::min(at, g.fileLength - 1);
}

QString cursorStatusText(const CursorState &cursor, int labelDigits) {
    const auto label = [labelDigits](int64_t offset0) {
        return QString::fromLatin1(offsetLabel(offset0, labelDigits));
    };
    QString text = QStringLiteral("Offset ") + label(cursor.CursorOffset);
    if (cursor.Selection) {
        const int64_t length = cursor.Selection->length();
        text += QStringLiteral("   Selected 0x") + QString::number(length, 16).toUpper() +
                QStringLiteral(" (") + QString::number(length) + QStringLiteral(") bytes: ") +
                label(cursor.Selection->first) + QChar(0x2013) + label(cursor.Selection->last);
    }
    return text;
}

// Fits a state to a file of length bytes. With length 100 a selection of 90 to 120 shrinks to 90
// to 99, while one of 100 to 120 is dropped. An empty file gives the default state.
CursorState cursorWithin(const CursorState &cursor, int64_t length) {
    if (length <= 0)
        return CursorState{};
    const int64_t last = length - 1;
    CursorState within = cursor;
    within.CursorOffset = std::clamp<int64_t>(cursor.CursorOffset, 0, last);
    within.Anchor = std::clamp<int64_t>(cursor.Anchor, 0, last);
    if (cursor.Selection) {
        if (cursor.Selection->first > last)
            within.Selection.reset();
        else
            within.Selection->last = std::min(cursor.Selection->last, last);
    }
    // Without a selection the anchor equals the cursor, as moveCursorTo leaves it.
    if (!within.Selection)
        within.Anchor = within.CursorOffset;
    return within;
}

ByteCursor::ByteCursor(Scroller &scroller, MessageService &messages)
    : scroller_(scroller)
    , viewport_(scroller.viewport())
    , renderer_(scroller.renderer())
    , messages_(messages) {
    // After the scroller, which draws the new page first.
    connect(&viewport_, &Viewport::layoutChanged, this, &ByteCursor::layoutChanged);
    connect(&scroller, &Scroller::wentTo, this, &ByteCursor::placeAt);
}

// Takes the state from before the change, so callers must copy Cursor first. Equal states cause
// neither drawing nor a signal, which lets handlers call this without checking whether anything
// moved.
void ByteCursor::cursorChanged(const CursorState &before) {
    if (Cursor == before)
        return;
    // Only the rows whose cursor or selection marks changed.
    renderer_.setMarks(Cursor);
    emit cursorMoved();
}

// Without a document the length is 0, for which byteAtPoint returns nothing.
DisplayGeometry ByteCursor::geometry() const {
    const int64_t length = document_ ? document_->knownLength() : 0;
    return DisplayGeometry{
        charWidth_, renderer_.lineHeight(), offsetDigits(length), viewport_.top(),
        length,     viewport_.rows(),       viewport_.format()};
}

void ByteCursor::fileOpened(ViewedDocument &document) {
    // Saved before the reset below, for fileReloaded to restore if this is the same file opened
    // again.
    before_ = Cursor;
    hitBefore_ = hitCursor_;
    // Otherwise a length change of the former document would still clamp the cursor of the new
    // one.
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = &document;
    connect(&document, &ViewedDocument::lengthChanged, this, &ByteCursor::lengthChanged);
    pageTop0_ = viewport_.top();
    Cursor = CursorState{pageTop0_, std::nullopt, pageTop0_};
    hitCursor_.reset();
    dragging_ = false;
    // Drawn and signalled without comparing states: another file may start with the same cursor as
    // the last.
    renderer_.setMarks(Cursor);
    emit cursorMoved();
}

void ByteCursor::fileReloaded() {
    if (!document_)
        return;
    const CursorState before = Cursor;
    const int64_t length = document_->knownLength();
    Cursor = cursorWithin(before_, length);
    // A hit beyond the new end is forgotten, so movedSinceHit answers true.
    hitCursor_ = hitBefore_ && *hitBefore_ < length ? hitBefore_ : std::nullopt;
    pageTop0_ = std::max<int64_t>(viewport_.top(), 0);
    // The page shown may be another (the file's end): the cursor stays on it.
    if (length > 0 && !onPage(Cursor.CursorOffset)) {
        // The last byte on the page, or the file's last if that comes sooner. For top 256 and a
        // page of 256 bytes it is 511 in a file of 1000 bytes and 299 in one of 300.
        const int64_t pageLast = length - 1 - pageTop0_ < viewport_.pageBytes()
                                     ? length - 1
                                     : pageTop0_ + viewport_.pageBytes() - 1;
        Cursor.CursorOffset = std::clamp(Cursor.CursorOffset, pageTop0_, pageLast);
        // A restored selection keeps its anchor, so that extending it goes on from the same end.
        if (!Cursor.Selection)
            Cursor.Anchor = Cursor.CursorOffset;
    }
    cursorChanged(before);
}

void ByteCursor::lengthChanged(qint64 length) {
    const CursorState before = Cursor;
    Cursor = cursorWithin(Cursor, length);
    if (hitCursor_ && *hitCursor_ >= length)
        hitCursor_.reset();
    cursorChanged(before);
}

void ByteCursor::fileClosed() {
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = nullptr;
    Cursor = CursorState{};
    hitCursor_.reset();
    dragging_ = false;
    emit cursorMoved();
}

void ByteCursor::key(CursorKeyPress press) {
    if (!document_)
        return;
    scroller_.StopAutoScrollIfActive();
    // A file that changed since it was last looked at is followed first: the
    // key starts from what the file holds now.
    document_->followLength();
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length || *length <= 0)
        return;
    // Copied only after the length was followed, since that may already have moved the cursor
    // through lengthChanged.
    const CursorState before = Cursor;
    const int64_t oldTop0 = pageTop0_;
    const int64_t from = std::min(Cursor.CursorOffset, *length - 1);
    // The cursor moves before the page does, because bringIntoView takes its target from Cursor.
    moveCursorTo(
        Cursor,
        cursorTarget(from, press.key, *length, viewport_.lineBytes(), viewport_.pageBytes()),
        press.extend);
    bringIntoView(press.key);
    if (!onPage(Cursor.CursorOffset)) {
        // The page could not be shown (a read failed, and was told): the
        // cursor stays on the page on view, where it was if it still can.
        Cursor = before;
        // Some of the scrolling may have succeeded. bringIntoView has then stored the new top in
        // pageTop0_, so the old cursor is carried over from oldTop0 to that page.
        if (!onPage(before.CursorOffset))
            Cursor.CursorOffset = cursorOnMovedPage(before.CursorOffset, oldTop0, pageTop0_,
                                                    *length, viewport_.pageBytes());
    }
    cursorChanged(before);
}

bool ByteCursor::onPage(int64_t at) const {
    return viewport_.onPage(at);
}

// Scrolls until the cursor is on the page, in the way that suits the key, and falls back to the
// cursor's own page. Without a key it goes there directly. Nothing scrolls if the cursor is on
// view already.
void ByteCursor::bringIntoView(std::optional<CursorKey> key) {
    const int64_t target = Cursor.CursorOffset;
    const auto top0 = [this] { return viewport_.top(); };
    if (onPage(target))
        return;
    const int64_t page = viewport_.pageBytes();
    // The pages shown on the way take the cursor along no more.
    const bool wasBringing = bringing_;
    // While this is set pageMoved does nothing, or it would drag the cursor away from its target.
    // The former value is put back at the end, so a nested call does not clear it too early.
    bringing_ = true;
    // No key is treated as FileStart, where the test of key skips the scroll bar's step and leaves
    // the work to the fallback.
    switch (key.value_or(CursorKey::FileStart)) {
    case CursorKey::PageUp:
        // The top moves by the same page as the cursor, so the cursor keeps its row unless an end
        // of the file stops it.
        scroller_.goToOffset(std::max<int64_t>(top0() - page, 0));
        break;
    case CursorKey::PageDown:
        scroller_.goToOffset(top0() + page);
        break;
    case CursorKey::FileStart:
    case CursorKey::FileEnd:
        // The scroll bar's ends; any other place goes to its own page below.
        if (key)
            scroller_.viewKey(key == CursorKey::FileStart ? ViewKey::FirstPage : ViewKey::LastPage);
        break;
    default:
        // A line move leaves the page by a line: the arrow buttons' step.
        for (int step = 0; step < viewport_.rows() && !onPage(target); ++step) {
            const int64_t was = top0();
            scroller_.viewKey(target < was ? ViewKey::LineUp : ViewKey::LineDown);
            if (top0() == was)
                break;
        }
        break;
    }
    if (!onPage(target)) {
        // The cursor's own page; a read that failed on the way was told already.
        const Renderer::QuietRepeats quiet(renderer_);
        scroller_.goToOffset(target);
    }
    bringing_ = wasBringing;
    // pageMoved was held off on the way, so the new top is recorded here.
    pageTop0_ = std::max<int64_t>(top0(), 0);
}

void ByteCursor::press(int x, int y, bool extend) {
    if (!document_)
        return;
    const std::optional<int64_t> at = byteAtPoint(geometry(), x, y);
    if (!at)
        return;
    const CursorState before = Cursor;
    moveCursorTo(Cursor, *at, extend);
    dragging_ = true;
    // The point is kept so that lineTicked can look it up again after the page has scrolled under
    // a resting mouse.
    dragX_ = x;
    dragY_ = y;
    cursorChanged(before);
}

void ByteCursor::dragTo(int x, int y) {
    if (!dragging_ || !document_)
        return;
    dragX_ = x;
    dragY_ = y;
    lineTicked();
    // Above the first row or below the last, the scroller is told to keep stepping lines; back
    // inside, it stops.
    const int bottom = viewport_.rows() * renderer_.lineHeight();
    if (y < 0)
        scroller_.holdLines(Scroller::LineDirection::TowardStart);
    else if (y >= bottom)
        scroller_.holdLines(Scroller::LineDirection::TowardEnd);
    else
        scroller_.releaseHeldLines();
}

void ByteCursor::release() {
    dragging_ = false;
    scroller_.releaseHeldLines();
}

// Extends the selection to the byte now under the last mouse point, whether the mouse or the page
// has moved.
void ByteCursor::lineTicked() {
    if (!dragging_)
        return;
    const std::optional<int64_t> at = byteAtPoint(geometry(), dragX_, dragY_);
    // A click that stays on its byte selects nothing. Once a selection exists, coming back to the
    // anchor leaves that one byte selected.
    if (!at || (!Cursor.Selection && *at == Cursor.CursorOffset))
        return;
    const CursorState before = Cursor;
    moveCursorTo(Cursor, *at, true);
    cursorChanged(before);
}

void ByteCursor::pageMoved() {
    if (!document_)
        return;
    const int64_t newTop0 = viewport_.top();
    // pageTop0_ is left alone while bringing_ is set; bringIntoView stores the final top itself.
    if (newTop0 == pageTop0_ || bringing_)
        return;
    const CursorState before = Cursor;
    const int64_t length = document_->knownLength();
    // A drag takes the byte under the mouse once the line is stepped.
    if (!dragging_ && length > 0)
        Cursor.CursorOffset = cursorOnMovedPage(Cursor.CursorOffset, pageTop0_, newTop0, length,
                                                viewport_.pageBytes());
    pageTop0_ = newTop0;
    cursorChanged(before);
}

void ByteCursor::layoutChanged() {
    pageTop0_ = std::max<int64_t>(viewport_.top(), 0);
    if (!document_ || onPage(Cursor.CursorOffset))
        return;
    const int64_t length = document_->knownLength();
    if (length <= 0)
        return;
    const CursorState before = Cursor;
    const int64_t line = viewport_.lineBytes();
    const int64_t lastRow = pageTop0_ + viewport_.pageBytes() - line;
    // Puts the cursor on the page's last row in its own column. With top 0, 32 bytes a line and a
    // page of 320, cursor 500 has column 20 and goes to 288 + 20 = 308, or to the file's last byte
    // if that is sooner.
    Cursor.CursorOffset = std::clamp<int64_t>(lastRow + Cursor.CursorOffset % line, 0, length - 1);
    cursorChanged(before);
}

void ByteCursor::selectHit(int64_t hit0, int64_t length, int64_t pageTop0) {
    if (length <= 0)
        return;
    Cursor = CursorState{hit0, ByteRange{hit0, hit0 + length - 1}, hit0};
    // Set ahead of the drawing, so that pageMoved finds the top unchanged and leaves the cursor on
    // the hit.
    pageTop0_ = std::max<int64_t>(pageTop0, 0);
    hitCursor_ = hit0;
    // The search draws the hit's page next: nothing to redraw here.
    renderer_.setMarks(Cursor, Renderer::MarksDrawn::WithTheNextPage);
    emit cursorMoved();
}

// Drops any selection. An offset that is not on the page is ignored, as the jump did not show it.
void ByteCursor::placeAt(int64_t offset0) {
    if (!document_ || !onPage(offset0))
        return;
    const CursorState before = Cursor;
    moveCursorTo(Cursor, offset0, false);
    pageTop0_ = viewport_.top();
    cursorChanged(before);
}

void ByteCursor::selectAll() {
    if (!document_)
        return;
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length || *length <= 0)
        return;
    const CursorState before = Cursor;
    // The cursor and the page stay where they are. With the anchor at 0, the next extending move
    // selects from the file's start to the cursor's new place.
    Cursor.Selection = ByteRange{0, *length - 1};
    Cursor.Anchor = 0;
    cursorChanged(before);
}

void ByteCursor::selectRange(ByteRange range) {
    if (!document_)
        return;
    const CursorState before = Cursor;
    // The cursor stands on the first byte and the anchor on the last, so extending moves the
    // start: 10 to 20 becomes 11 to 20 with Right. The range is not checked here and must lie
    // inside the file.
    Cursor = CursorState{range.first, range, range.last};
    bringIntoView(std::nullopt);
    cursorChanged(before);
}

ByteCursor::RangeOutcome ByteCursor::selectRangeText(const QString &from, const QString &to) {
    if (!document_)
        return RangeOutcome::Failed;
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length)
        return RangeOutcome::Failed;
    const std::optional<ByteRange> range =
        parseSelectRange(from, to, *length, std::max<int64_t>(viewport_.top(), 0));
    // Only a range that cannot be parsed is reported here; without a document or a length the
    // outcome is Failed and this method shows no message.
    if (!range) {
        reportInvalidOffset(messages_);
        return RangeOutcome::Invalid;
    }
    selectRange(*range);
    return RangeOutcome::Selected;
}

void ByteCursor::clearSelection() {
    if (!Cursor.Selection)
        return;
    const CursorState before = Cursor;
    Cursor.Selection.reset();
    Cursor.Anchor = Cursor.CursorOffset;
    cursorChanged(before);
}

// Only positions are compared: a cursor that left the hit and came back counts as not moved, and a
// changed selection does not matter. Without a hit the answer is true.
bool ByteCursor::movedSinceHit() const {
    return !hitCursor_ || *hitCursor_ != Cursor.CursorOffset;
}
