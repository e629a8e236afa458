#include "view/byte_cursor.h"

#include "app/error_reports.h"
#include "app/select_range.h"
#include "app/view_state.h"
#include "view/line_format.h"
#include "view/renderer.h"
#include "view/scroller.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int64_t Line = ViewState::LineBytes;
constexpr int64_t Page = ViewState::PageBytes;
constexpr int DisplayRows = ViewState::PageBytes / ViewState::LineBytes;

/// How far x lies from the columns [left, right) of a cell; 0 on it.
int64_t distanceTo(int x, int64_t left, int64_t right) {
    if (x < left)
        return left - x;
    if (x >= right)
        return x - right + 1;
    return 0;
}
} // namespace

int64_t cursorTarget(int64_t cursor, CursorKey key, int64_t length) {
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

void moveCursorTo(CursorState &cursor, int64_t target, bool extend) {
    if (!extend) {
        cursor.Selection.reset();
        cursor.Anchor = target;
    } else {
        if (!cursor.Selection)
            cursor.Anchor = cursor.CursorOffset;
        cursor.Selection =
            ByteRange{std::min(cursor.Anchor, target), std::max(cursor.Anchor, target)};
    }
    cursor.CursorOffset = target;
}

int64_t cursorOnMovedPage(int64_t cursor, int64_t oldTop0, int64_t newTop0, int64_t length) {
    if (cursor >= newTop0 && cursor - newTop0 < Page && cursor < length)
        return cursor;
    const int64_t place = std::clamp<int64_t>(cursor - oldTop0, 0, Page - 1);
    return std::clamp<int64_t>(newTop0 + place, 0, length - 1);
}

std::optional<int64_t> byteAtPoint(const DisplayGeometry &g, int x, int y) {
    if (g.fileLength <= 0 || g.charWidth <= 0 || g.lineHeight <= 0)
        return std::nullopt;
    const int row = y < 0 ? 0 : std::min(y / g.lineHeight, DisplayRows - 1);
    // Every row begins with a blank.
    const LineFormat format = LineFormat{}.withLabelDigits(g.labelDigits);
    const int64_t charsStart = 1 + format.charColumn(0);
    const int64_t w = g.charWidth;
    int nearest = 0;
    int64_t nearestDistance = std::numeric_limits<int64_t>::max();
    const auto consider = [&](int byte, int64_t column, int64_t columns) {
        const int64_t distance = distanceTo(x, column * w, (column + columns) * w);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = byte;
        }
    };
    // The cells from left to right: a point just as far from two takes the left one.
    for (int byte = 0; byte < Line; ++byte)
        consider(byte, 1 + format.hexColumn(byte), 2);
    for (int byte = 0; byte < Line; ++byte)
        consider(byte, charsStart + byte, 1);
    const int64_t at = g.pageTop0 + row * Line + nearest;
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

ByteCursor::ByteCursor(ViewState &state, Scroller &scroller, Renderer &renderer,
                       MessageService &messages)
    : st_(state)
    , scroller_(scroller)
    , renderer_(renderer)
    , messages_(messages) {}

void ByteCursor::cursorChanged(const CursorState &before) {
    if (st_.Cursor == before)
        return;
    // Only the rows whose cursor or selection marks changed.
    renderer_.showCursorChange(before);
    if (changed_)
        changed_();
}

DisplayGeometry ByteCursor::geometry() const {
    return DisplayGeometry{
        charWidth_, st_.Display.LineHeight, offsetDigits(st_.Scroll.ScrollLength),
        std::max<int64_t>(st_.View.PageTopOffset - 1, 0), st_.Scroll.ScrollLength};
}

void ByteCursor::fileShown() {
    pageTop0_ = std::max<int64_t>(st_.View.PageTopOffset - 1, 0);
    st_.Cursor = CursorState{pageTop0_, std::nullopt, pageTop0_};
    hitCursor_.reset();
    dragging_ = false;
    if (changed_)
        changed_();
}

void ByteCursor::key(CursorKeyPress press) {
    if (!st_.fileOpen())
        return;
    scroller_.StopAutoScrollIfActive();
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length || *length <= 0)
        return;
    const CursorState before = st_.Cursor;
    const int64_t oldTop0 = pageTop0_;
    const int64_t from = std::min(st_.Cursor.CursorOffset, *length - 1);
    moveCursorTo(st_.Cursor, cursorTarget(from, press.key, *length), press.extend);
    bringIntoView(press.key);
    if (!onPage(st_.Cursor.CursorOffset)) {
        // The page could not be shown (a read failed, and was told): the
        // cursor stays on the page on view, where it was if it still can.
        st_.Cursor = before;
        if (!onPage(before.CursorOffset))
            st_.Cursor.CursorOffset =
                cursorOnMovedPage(before.CursorOffset, oldTop0, pageTop0_, *length);
    }
    cursorChanged(before);
}

bool ByteCursor::onPage(int64_t at) const {
    const int64_t top0 = st_.View.PageTopOffset - 1;
    return at >= top0 && at - top0 < Page;
}

void ByteCursor::bringIntoView(std::optional<CursorKey> key) {
    const int64_t target = st_.Cursor.CursorOffset;
    const auto top0 = [this] { return st_.View.PageTopOffset - 1; };
    if (onPage(target))
        return;
    // The pages shown on the way take the cursor along no more.
    const bool wasBringing = bringing_;
    bringing_ = true;
    switch (key.value_or(CursorKey::FileStart)) {
    case CursorKey::PageUp:
        scroller_.goToOffset(std::max<int64_t>(top0() - Page, 0));
        break;
    case CursorKey::PageDown:
        scroller_.goToOffset(top0() + Page);
        break;
    case CursorKey::FileStart:
    case CursorKey::FileEnd:
        // The scroll bar's ends; any other place goes to its own page below.
        if (key)
            scroller_.viewKey(key == CursorKey::FileStart ? ViewKey::FirstPage : ViewKey::LastPage);
        break;
    default:
        // A line move leaves the page by a line: the arrow buttons' step.
        for (int step = 0; step < DisplayRows && !onPage(target); ++step) {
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
    pageTop0_ = std::max<int64_t>(top0(), 0);
}

void ByteCursor::press(int x, int y, bool extend) {
    if (!st_.fileOpen())
        return;
    const std::optional<int64_t> at = byteAtPoint(geometry(), x, y);
    if (!at)
        return;
    const CursorState before = st_.Cursor;
    moveCursorTo(st_.Cursor, *at, extend);
    dragging_ = true;
    dragX_ = x;
    dragY_ = y;
    cursorChanged(before);
}

void ByteCursor::dragTo(int x, int y) {
    if (!dragging_ || !st_.fileOpen())
        return;
    dragX_ = x;
    dragY_ = y;
    lineTicked();
    const int bottom = DisplayRows * st_.Display.LineHeight;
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

void ByteCursor::lineTicked() {
    if (!dragging_)
        return;
    const std::optional<int64_t> at = byteAtPoint(geometry(), dragX_, dragY_);
    if (!at || (!st_.Cursor.Selection && *at == st_.Cursor.CursorOffset))
        return;
    const CursorState before = st_.Cursor;
    moveCursorTo(st_.Cursor, *at, true);
    cursorChanged(before);
}

void ByteCursor::pageMoved() {
    if (!st_.fileOpen() || st_.View.PageTopOffset < 1)
        return;
    const int64_t newTop0 = st_.View.PageTopOffset - 1;
    if (newTop0 == pageTop0_ || bringing_)
        return;
    const CursorState before = st_.Cursor;
    // A drag takes the byte under the mouse once the line is stepped.
    if (!dragging_ && st_.Scroll.ScrollLength > 0)
        st_.Cursor.CursorOffset =
            cursorOnMovedPage(st_.Cursor.CursorOffset, pageTop0_, newTop0, st_.Scroll.ScrollLength);
    pageTop0_ = newTop0;
    cursorChanged(before);
}

void ByteCursor::hitShown() {
    const int64_t length = st_.Search.SearchText.size();
    if (length <= 0 || st_.Search.SearchPos == 0)
        return;
    const int64_t hit0 = st_.Search.SearchPos + st_.Search.SearchIndex - 2;
    st_.Cursor = CursorState{hit0, ByteRange{hit0, hit0 + length - 1}, hit0};
    pageTop0_ = std::max<int64_t>(st_.View.ReadOffset - 1, 0);
    hitCursor_ = hit0;
    // The search draws the hit's page next: nothing to redraw here.
    if (changed_)
        changed_();
}

void ByteCursor::selectAll() {
    if (!st_.fileOpen())
        return;
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length || *length <= 0)
        return;
    const CursorState before = st_.Cursor;
    st_.Cursor.Selection = ByteRange{0, *length - 1};
    st_.Cursor.Anchor = 0;
    cursorChanged(before);
}

void ByteCursor::selectRange(ByteRange range) {
    if (!st_.fileOpen())
        return;
    const CursorState before = st_.Cursor;
    st_.Cursor = CursorState{range.first, range, range.last};
    bringIntoView(std::nullopt);
    cursorChanged(before);
}

ByteCursor::RangeOutcome ByteCursor::selectRangeText(const QString &from, const QString &to) {
    if (!st_.fileOpen())
        return RangeOutcome::Failed;
    const std::optional<int64_t> length = scroller_.fileLength();
    if (!length)
        return RangeOutcome::Failed;
    const std::optional<ByteRange> range =
        parseSelectRange(from, to, *length, std::max<int64_t>(st_.View.PageTopOffset - 1, 0));
    if (!range) {
        reportInvalidOffset(messages_);
        return RangeOutcome::Invalid;
    }
    selectRange(*range);
    return RangeOutcome::Selected;
}

void ByteCursor::clearSelection() {
    if (!st_.Cursor.Selection)
        return;
    const CursorState before = st_.Cursor;
    st_.Cursor.Selection.reset();
    st_.Cursor.Anchor = st_.Cursor.CursorOffset;
    cursorChanged(before);
}

bool ByteCursor::movedSinceHit() const {
    return !hitCursor_ || *hitCursor_ != st_.Cursor.CursorOffset;
}
