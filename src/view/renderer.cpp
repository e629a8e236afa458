#include "view/renderer.h"

#include "app/cursor_state.h"
#include "app/error_reports.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/display_surface.h"
#include "view/line_format.h"

#include <algorithm>
#include <system_error>

namespace {
/// Clears a busy flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool &flag)
        : flag_(flag) {
        flag_ = true;
    }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &flag_;
};
} // namespace

Renderer::Renderer(ViewState &state, DisplaySurface &surface, MessageService &messages)
    : st_(state)
    , surface_(surface)
    , messages_(messages) {}

LineFormat Renderer::lineFormat(int digits) const {
    return LineFormat{ViewState::LineBytes, 4, digits, st_.Display.PrintableLow,
                      st_.Display.PrintableHigh};
}

void Renderer::measureDisplay() {
    st_.Display.LineHeight = surface_.textHeight();
    // A page lays its rows out from the top, one line height apart; the
    // display is a few pixels taller than its rows. The pixel scroll moves
    // the rows alone and a line step draws in the page's own rows, so that
    // any number of line steps leaves the picture a fresh page would show,
    // and the strip below the last row stays blank.
    const int pageRows = ViewState::PageBytes / ViewState::LineBytes;
    st_.Display.ScrollRect = {0, 0, surface_.width(),
                              std::min(surface_.height(), pageRows * st_.Display.LineHeight)};
}

void Renderer::ReadAndShow(int &count) {
    if (!st_.fileOpen())
        return;
    readAndShow(count, st_.View.FileNumber.get());
}

void Renderer::readAndShow(int &count, ViewedFile *file) {
    // Whether this is a page or a line follows from what the caller asked
    // for, not from how many bytes happen to remain.
    const int asked = count;
    readFailed_ = false;
    try {
        const int64_t length = file ? file->length() : 0;
        if (length == 0 && asked != ViewState::LineBytes && !st_.Scroll.IgnoreScrollChange) {
            // The file was emptied while shown: its page is an empty display.
            clearDisplay();
            if (lengthHandler_)
                lengthHandler_(0);
            return;
        }
        if (st_.View.ReadOffset > length)
            return;
        if (st_.View.ReadOffset < 1)
            st_.View.ReadOffset = 1;
        if (length - st_.View.ReadOffset + 1 < count)
            count = static_cast<int>(length - st_.View.ReadOffset + 1);
        st_.View.PageBuffer.resize(count);
        const int64_t got =
            file->readAt(st_.View.ReadOffset - 1, st_.View.PageBuffer.data(), count);
        // The file may have shrunk since its length was asked: show what is left.
        if (got < count) {
            count = static_cast<int>(got);
            st_.View.PageBuffer.resize(count);
        }
        failureShown_ = false;
        if (count <= 0)
            return;
        renderBuffer(count, length, asked);
    } catch (const std::system_error &e) {
        readFailed(e.code().value());
    }
}

const QByteArray &Renderer::formatOnly(int &count) {
    return formatOnly(count, st_.View.FileNumber.get());
}

const QByteArray &Renderer::formatOnly(int &count, ViewedFile *file) {
    const IgnoreScrollChanges formatOnly(st_);
    // The render of the offset shown last would be skipped as done.
    st_.Render.LastRenderOffset = 0;
    if (st_.fileOpen())
        readAndShow(count, file);
    return st_.Render.LineText;
}

const QByteArray &Renderer::formatBuffered(int &count, int64_t length) {
    const IgnoreScrollChanges formatOnly(st_);
    st_.Render.LastRenderOffset = 0;
    readFailed_ = false;
    renderBuffer(count, length, count);
    return st_.Render.LineText;
}

void Renderer::RenderLines(int &count) {
    const int asked = count;
    readFailed_ = false;
    try {
        renderBuffer(count, st_.fileLength(), asked);
    } catch (const std::system_error &e) {
        readFailed(e.code().value());
    }
}

void Renderer::readFailed(int code) {
    readFailed_ = true;
    // A box is never opened over another, and a repaint (or the end of an
    // action) after a failure that was told, with no good read since, stays
    // silent: the user gets one box per action, not one for every repaint.
    if (reporting_)
        return;
    if (quietRepeats_ > 0 && failureShown_)
        return;
    failureShown_ = true;
    FlagGuard open(reporting_);
    reportFileIoError(messages_, code);
}

void Renderer::renderBuffer(int &count, int64_t length, int asked) {
    if (RenderBusy)
        return;
    if (st_.View.ReadOffset == st_.Render.LastRenderOffset && !st_.Scroll.Redrawing)
        return;
    FlagGuard busy(RenderBusy);
    st_.Render.LastRenderOffset = st_.View.ReadOffset;

    if (count > length - st_.View.ReadOffset + 1)
        count = static_cast<int>(std::max<int64_t>(0, length - st_.View.ReadOffset + 1));
    count = std::min(count, static_cast<int>(st_.View.PageBuffer.size()));
    if (count <= 0)
        return;

    const bool fullRedraw =
        length <= ViewState::PageBytes || asked != ViewState::LineBytes || st_.Render.ShowSearchHit;
    if (fullRedraw)
        clearDisplay();
    if (fullRedraw && !st_.Scroll.IgnoreScrollChange && lengthHandler_)
        lengthHandler_(length);

    // Every offset of the file is named by as many digits as its last one needs.
    const int digits = offsetDigits(length);
    if (fullRedraw && !st_.Scroll.IgnoreScrollChange && digits != labelDigitsTold_ &&
        labelDigitsHandler_) {
        labelDigitsTold_ = digits;
        labelDigitsHandler_(digits);
    }
    int i = 0; // 0-based index of the next byte to format
    int64_t lineOffset = st_.View.ReadOffset - 1;
    for (;;) {
        const int first = i;
        const int last = std::min(i + ViewState::LineBytes, count);
        // Formatted in place: a line step or a printed line costs no allocation.
        st_.Render.LineText.resize(MaxLineChars);
        st_.Render.LineText.resize(formatLine(lineFormat(digits), lineOffset,
                                              st_.View.PageBuffer.constData() + i, last - i,
                                              st_.Render.LineText.data()));
        i = last;
        if (st_.Scroll.IgnoreScrollChange)
            break;
        drawOneLine(!fullRedraw, lineOffset, st_.View.PageBuffer.constData() + first, last - first,
                    digits);
        if (i >= count)
            break;
        lineOffset += ViewState::LineBytes;
    }
}

void Renderer::drawOneLine(bool lineStep, int64_t lineOffset, const char *bytes, int count,
                           int digits) {
    const int rowsBottom = st_.Display.ScrollRect.bottom;
    if (lineStep) {
        if (st_.Scroll.ScrollForward) {
            ScrollImageUp();
            y_ = rowsBottom - st_.Display.LineHeight;
        } else {
            y_ = 0;
            ScrollImageDown();
        }
    }

    if (y_ == 0) {
        st_.View.PageTopOffset = lineOffset + 1;
        // A page drawn from a line near 2^63 (a hit on the last line) has its
        // bottom line past the end, where any offset past it does as well.
        constexpr int64_t toBottom = ViewState::PageBytes - ViewState::LineBytes;
        st_.View.PageBottomOffset = st_.View.PageTopOffset > INT64_MAX - toBottom
                                        ? INT64_MAX
                                        : st_.View.PageTopOffset + toBottom;
    } else if (y_ >= rowsBottom - st_.Display.LineHeight) {
        st_.View.PageBottomOffset = lineOffset + 1;
        st_.View.PageTopOffset =
            st_.View.PageBottomOffset - ViewState::PageBytes + ViewState::LineBytes;
    }

    // The row is recorded in the place of any it covers.
    ShownRow *slot = nullptr;
    for (ShownRow &row : shownRows_) {
        if (row.used && row.y > y_ - st_.Display.LineHeight && row.y < y_ + st_.Display.LineHeight)
            row.used = false;
        if (!row.used && !slot)
            slot = &row;
    }
    if (slot) {
        slot->used = true;
        slot->y = y_;
        slot->count = std::clamp(count, 0, ViewState::LineBytes);
        slot->digits = digits;
        slot->offset0 = lineOffset;
        std::copy_n(bytes, slot->count, slot->bytes.begin());
    }

    drawRow(y_, lineOffset, st_.Render.LineText, count, digits);
    y_ += st_.Display.LineHeight;
}

int Renderer::rowMarks(int64_t lineOffset, int count, int digits,
                       std::span<TextMark, 4> marks) const {
    // Columns of the drawn row: one blank before the line.
    const int hex = 1;
    const LineFormat format = lineFormat(digits);
    const int chars = 1 + format.charColumn(0);
    const int64_t lineLast = lineOffset + count - 1;
    int n = 0;
    const std::optional<ByteRange> &selection = st_.Cursor.Selection;
    if (selection && selection->first <= lineLast && selection->last >= lineOffset) {
        const int a = static_cast<int>(std::max(selection->first, lineOffset) - lineOffset);
        const int b = static_cast<int>(std::min(selection->last, lineLast) - lineOffset);
        // Digits and the blanks between them: a band from the first selected
        // pair to the last one.
        const int from = hex + format.hexColumn(a);
        marks[n++] = {TextMark::Selected, from, hex + format.hexColumn(b) + 2 - from};
        marks[n++] = {TextMark::Selected, chars + a, b - a + 1};
    }
    const int64_t cursor = st_.Cursor.CursorOffset;
    if (cursor >= lineOffset && cursor <= lineLast) {
        const int i = static_cast<int>(cursor - lineOffset);
        marks[n++] = {TextMark::Cursor, hex + format.hexColumn(i), 2};
        marks[n++] = {TextMark::Cursor, chars + i, 1};
    }
    return n;
}

void Renderer::drawRow(int y, int64_t lineOffset, QByteArrayView lineText, int count, int digits) {
    const bool hitLine = st_.Search.SearchFound && lineOffset + 1 == st_.Hit.HitLineOffset;
    const uint32_t colour = hitLine ? Colour::Red : Colour::Black;
    // On the screen a row is one blank and the line.
    std::array<char, MaxLineChars + 1> row;
    row[0] = ' ';
    const auto chars = std::min<qsizetype>(lineText.size(), MaxLineChars);
    std::copy_n(lineText.data(), chars, row.begin() + 1);
    const QByteArrayView text(row.data(), chars + 1);
    std::array<TextMark, 4> marks;
    const int n = rowMarks(lineOffset, count, digits, marks);
    // The separator is the display's, drawn over the picture at every
    // paint: the pixel scroll never cuts it.
    if (n == 0)
        surface_.drawText(0, y, text, colour);
    else
        surface_.drawMarkedText(0, y, text, colour, std::span(marks).first(n));
}

void Renderer::showCursorChange(const CursorState &before) {
    const CursorState &now = st_.Cursor;
    std::array<ByteRange, 4> changed;
    size_t n = 0;
    if (before.CursorOffset != now.CursorOffset) {
        changed[n++] = {before.CursorOffset, before.CursorOffset};
        changed[n++] = {now.CursorOffset, now.CursorOffset};
    }
    const std::optional<ByteRange> &was = before.Selection, &is = now.Selection;
    if (was != is) {
        if (!was || !is || was->last < is->first || is->last < was->first) {
            // Apart (or one of them none): all of both changed.
            if (was)
                changed[n++] = *was;
            if (is)
                changed[n++] = *is;
        } else {
            // Overlapping: what lies in one of them alone, before and after.
            if (was->first != is->first)
                changed[n++] = {std::min(was->first, is->first),
                                std::max(was->first, is->first) - 1};
            if (was->last != is->last)
                changed[n++] = {std::min(was->last, is->last) + 1, std::max(was->last, is->last)};
        }
    }
    if (n > 0)
        redrawRowsTouching(std::span(changed).first(n));
}

void Renderer::redrawRowsTouching(std::span<const ByteRange> ranges) {
    if (!st_.fileOpen() || st_.Scroll.IgnoreScrollChange || RenderBusy)
        return;
    std::array<char, MaxLineChars> line;
    for (const ShownRow &row : shownRows_) {
        if (!row.used || row.count <= 0)
            continue;
        const int64_t last = row.offset0 + row.count - 1;
        const bool touched = std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange &r) {
            return r.first <= last && r.last >= row.offset0;
        });
        if (!touched)
            continue;
        const int chars = formatLine(lineFormat(row.digits), row.offset0, row.bytes.data(),
                                     row.count, line.data());
        drawRow(row.y, row.offset0, QByteArrayView(line.data(), chars), row.count, row.digits);
    }
}

void Renderer::shiftShownRows(int dy) {
    for (ShownRow &row : shownRows_) {
        row.y += dy;
        if (row.y < 0 || row.y + st_.Display.LineHeight > st_.Display.ScrollRect.bottom)
            row.used = false;
    }
}

void Renderer::RedrawPage() {
    if (!st_.fileOpen() || st_.Scroll.IgnoreScrollChange)
        return;
    st_.Scroll.Redrawing = true;
    st_.View.ReadOffset = st_.View.PageTopOffset;
    int count = ViewState::PageBytes;
    ReadAndShow(count);
    st_.Scroll.Redrawing = false;
}

void Renderer::repaintPage() {
    const QuietRepeats quiet(*this);
    // A repaint draws the page on view and leaves the position as it found
    // it: line movement goes on from the line it added last, and a move of
    // the scroll bar from there.
    const int64_t readOffset = st_.View.ReadOffset;
    const int64_t lastRenderOffset = st_.Render.LastRenderOffset;
    RedrawPage();
    st_.View.ReadOffset = readOffset;
    st_.Render.LastRenderOffset = lastRenderOffset;
}

void Renderer::ScrollImageUp() {
    shiftShownRows(-st_.Display.LineHeight);
    surface_.scrollPixels(-st_.Display.LineHeight, st_.Display.ScrollRect.bottom);
    surface_.fillRect(0, st_.Display.ScrollRect.bottom - st_.Display.LineHeight,
                      st_.Display.ScrollRect.right, st_.Display.LineHeight, st_.Display.BackColour);
}

void Renderer::ScrollImageDown() {
    shiftShownRows(st_.Display.LineHeight);
    surface_.scrollPixels(st_.Display.LineHeight, st_.Display.ScrollRect.bottom);
    surface_.fillRect(0, 0, st_.Display.ScrollRect.right, st_.Display.LineHeight,
                      st_.Display.BackColour);
}

void Renderer::clearDisplay() {
    for (ShownRow &row : shownRows_)
        row.used = false;
    surface_.clear();
    y_ = 0;
}
