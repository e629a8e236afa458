#include "view/renderer.h"

#include "app/colours.h"
#include "app/error_reports.h"
#include "app/viewed_document.h"
#include "view/display_surface.h"
#include "view/line_format.h"
#include "view/viewport.h"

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

/// Counts a nested scope in and out.
class DepthGuard {
public:
    explicit DepthGuard(int &depth)
        : depth_(depth) {
        ++depth_;
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int &depth_;
};
} // namespace

Renderer::Renderer(Viewport &viewport, DisplaySurface &surface, MessageService &messages)
    : viewport_(viewport)
    , surface_(surface)
    , messages_(messages)
    , shownRows_(static_cast<size_t>(viewport.rows())) {
    connect(&viewport_, &Viewport::layoutChanged, this, &Renderer::measureDisplay);
}

void Renderer::setDocument(ViewedDocument *document) {
    document_ = document;
    PageBuffer.clear();
    LastRenderOffset.reset();
    Redrawing = false;
    marks_ = CursorState{};
    hitLine_.reset();
    for (std::vector<ByteInk> &layer : inks_)
        layer.clear();
    clearDisplay();
}

LineFormat Renderer::lineFormat(int digits) const {
    return viewport_.format().withLabelDigits(digits);
}

void Renderer::measureDisplay() {
    LineHeight = surface_.textHeight();
    // A page lays its rows out from the top, one line height apart; the
    // display is a few pixels taller than its rows. The pixel scroll moves
    // the rows alone and a line step draws in the page's own rows, so that
    // any number of line steps leaves the picture a fresh page would show,
    // and the strip below the last row stays blank.
    ScrollRect = {0, 0, surface_.width(),
                  std::min(surface_.height(), viewport_.rows() * LineHeight)};
    shownRows_.assign(static_cast<size_t>(viewport_.rows()), ShownRow{});
    LastRenderOffset.reset();
}

void Renderer::ReadAndShow(int &count, LineStep step) {
    if (!document_)
        return;
    // Whether this is a page or a line follows from what the caller asked
    // for, not from how many bytes happen to remain.
    const int asked = count;
    const bool page = asked != viewport_.lineBytes();
    const DepthGuard inside(drawing_);
    readFailed_ = false;
    try {
        // A page shows the length it was drawn for; a line step leaves the
        // length to the page that follows it.
        const int64_t length = page ? document_->refreshLength() : document_->length();
        if (length == 0 && page) {
            // The file was emptied while shown: its page is an empty display.
            clearDisplay();
            return;
        }
        int64_t at = viewport_.readOffset();
        if (at >= length)
            return;
        if (at < 0) {
            at = 0;
            viewport_.setReadOffset(0);
        }
        if (length - at < count)
            count = static_cast<int>(length - at);
        // The characters' context around the lines, where the format needs it.
        const int context = contextBytes(viewport_.format());
        const int lead = static_cast<int>(std::min<int64_t>(context, at));
        const int trail = static_cast<int>(std::clamp<int64_t>(length - at - count, 0, context));
        PageBuffer.resize(lead + count + trail);
        const int64_t got = document_->readAt(at - lead, PageBuffer.data(), PageBuffer.size());
        PageLead = lead;
        // The file may have shrunk since its length was asked: show what is left.
        if (got < PageBuffer.size()) {
            count = static_cast<int>(std::clamp<int64_t>(got - lead, 0, count));
            PageBuffer.resize(static_cast<qsizetype>(std::max<int64_t>(got, lead)));
        }
        failureShown_ = false;
        if (count <= 0)
            return;
        renderBuffer(count, length, asked, step);
    } catch (const std::system_error &e) {
        readFailed(e.code().value());
    }
}

void Renderer::showPage(int64_t top0, QByteArrayView bytes) {
    if (!document_)
        return;
    const DepthGuard inside(drawing_);
    readFailed_ = false;
    try {
        viewport_.setReadOffset(top0);
        LastRenderOffset.reset();
        const int page = static_cast<int>(viewport_.pageBytes());
        int count = page;
        if (viewport_.format().needsContext()) {
            // Its characters need the bytes around the page, which only a read has.
            ReadAndShow(count);
            return;
        }
        // The page was read a moment ago; the file may have shrunk since.
        const int64_t length = document_->refreshLength();
        PageBuffer = bytes.toByteArray();
        PageLead = 0;
        renderBuffer(count, length, page, LineStep::TowardEnd);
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

void Renderer::renderBuffer(int &count, int64_t length, int asked, LineStep step) {
    if (RenderBusy)
        return;
    const int64_t at = viewport_.readOffset();
    if (LastRenderOffset == at && !Redrawing)
        return;
    FlagGuard busy(RenderBusy);
    LastRenderOffset = at;

    if (count > length - at)
        count = static_cast<int>(std::max<int64_t>(0, length - at));
    count = std::min(count, static_cast<int>(PageBuffer.size()) - PageLead);
    if (count <= 0)
        return;

    const int line = viewport_.lineBytes();
    const bool fullRedraw = length <= viewport_.pageBytes() || asked != line;
    if (fullRedraw)
        clearDisplay();
    // A line step in a file of a page or less draws its whole page.
    if (fullRedraw && asked == line)
        document_->refreshLength();

    // Every offset of the file is named by as many digits as its last one needs.
    const int digits = offsetDigits(length);
    if (fullRedraw && digits != labelDigitsTold_) {
        labelDigitsTold_ = digits;
        emit labelDigitsChanged(digits);
    }
    const std::optional<LineStep> lineStep =
        fullRedraw ? std::nullopt : std::optional<LineStep>(step);
    const ContextBytes run{PageBuffer, PageLead, count, at};
    for (int i = 0; i < count; i += line)
        drawOneLine(lineStep, run, i, std::min(line, count - i), digits);
}

void Renderer::drawOneLine(std::optional<LineStep> step, const ContextBytes &run, qsizetype start,
                           int count, int digits) {
    const int64_t lineOffset = run.offset0 + start;
    const int rowsBottom = ScrollRect.bottom;
    if (step == LineStep::TowardEnd) {
        ScrollImageUp();
        y_ = rowsBottom - LineHeight;
    } else if (step == LineStep::TowardStart) {
        y_ = 0;
        ScrollImageDown();
    }

    if (y_ == 0)
        viewport_.showTop(lineOffset);
    else if (y_ >= rowsBottom - LineHeight)
        viewport_.showTop(lineOffset - (viewport_.pageBytes() - viewport_.lineBytes()));

    // The row is recorded in the place of any it covers.
    ShownRow *slot = nullptr;
    for (ShownRow &row : shownRows_) {
        if (row.used && row.y > y_ - LineHeight && row.y < y_ + LineHeight)
            row.used = false;
        if (!row.used && !slot)
            slot = &row;
    }
    if (slot) {
        const QByteArrayView before = run.before(start), after = run.after(start, count);
        slot->used = true;
        slot->y = y_;
        slot->count = std::clamp(count, 0, MaxBytesPerLine);
        slot->lead = static_cast<int>(before.size());
        slot->trail = static_cast<int>(after.size());
        slot->digits = digits;
        slot->offset0 = lineOffset;
        const auto end = std::copy(before.begin(), before.end(), slot->bytes.begin());
        std::copy(after.begin(), after.end(), std::copy_n(run.at(start), slot->count, end));
    }

    drawRow(y_, run, start, count, digits);
    y_ += LineHeight;
}

int Renderer::rowMarks(const LineFormat &format, int64_t lineOffset, int count,
                       std::span<const CharCell> cells,
                       std::span<TextMark, MaxRowMarks> marks) const {
    // Columns of the drawn row: one blank before the line.
    const int hex = 1;
    const int chars = 1 + format.charColumn(0);
    const int64_t lineLast = lineOffset + count - 1;
    int n = 0;
    // The faint cells first, then the inks: the selection and the cursor are
    // drawn over them.
    for (int i = 0; i < static_cast<int>(cells.size());) {
        if (cells[static_cast<size_t>(i)].kind != CharCell::Kind::Continuation) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < static_cast<int>(cells.size()) &&
               cells[static_cast<size_t>(end)].kind == CharCell::Kind::Continuation)
            ++end;
        marks[n++] = {TextMark::Faint, chars + i, end - i};
        i = end;
    }
    for (const std::vector<ByteInk> &layer : inks_)
        for (const ByteInk &ink : layer) {
            if (ink.bytes.first > lineLast || ink.bytes.last < lineOffset)
                continue;
            if (n + 6 > static_cast<int>(marks.size()))
                break;
            const int a = static_cast<int>(std::max(ink.bytes.first, lineOffset) - lineOffset);
            const int b = static_cast<int>(std::min(ink.bytes.last, lineLast) - lineOffset);
            const int from = hex + format.hexColumn(a);
            marks[n++] = {TextMark::Ink, from, hex + format.hexColumn(b) + 2 - from, ink.colour};
            marks[n++] = {TextMark::Ink, chars + a, b - a + 1, ink.colour};
        }
    const std::optional<ByteRange> &selection = marks_.Selection;
    if (selection && selection->first <= lineLast && selection->last >= lineOffset) {
        const int a = static_cast<int>(std::max(selection->first, lineOffset) - lineOffset);
        const int b = static_cast<int>(std::min(selection->last, lineLast) - lineOffset);
        // Digits and the blanks between them: a band from the first selected
        // pair to the last one.
        const int from = hex + format.hexColumn(a);
        marks[n++] = {TextMark::Selected, from, hex + format.hexColumn(b) + 2 - from};
        marks[n++] = {TextMark::Selected, chars + a, b - a + 1};
    }
    const int64_t cursor = marks_.CursorOffset;
    if (cursor >= lineOffset && cursor <= lineLast) {
        const int i = static_cast<int>(cursor - lineOffset);
        marks[n++] = {TextMark::Cursor, hex + format.hexColumn(i), 2};
        marks[n++] = {TextMark::Cursor, chars + i, 1};
    }
    return n;
}

void Renderer::drawRow(int y, const ContextBytes &run, qsizetype start, int count, int digits) {
    const int64_t lineOffset = run.offset0 + start;
    const bool hitLine = hitLine_ == lineOffset;
    const uint32_t colour = hitLine ? Colour::Red : Colour::Black;
    const LineFormat format = lineFormat(digits);
    // On the screen a row is one blank and the line.
    std::array<char, MaxLineChars + 1> row;
    row[0] = ' ';
    std::array<CharCell, MaxBytesPerLine> cells;
    const std::span<CharCell> lineCells = format.needsContext()
                                              ? std::span(cells).first(static_cast<size_t>(count))
                                              : std::span<CharCell>();
    const int chars = formatLine(format, run, start, count, row.data() + 1, lineCells);
    const QByteArrayView text(row.data(), chars + 1);
    std::array<TextMark, MaxRowMarks> marks;
    const int n = rowMarks(format, lineOffset, count, lineCells, marks);
    // The separator is the display's, drawn over the picture at every
    // paint: the pixel scroll never cuts it.
    if (n == 0)
        surface_.drawText(0, y, text, colour);
    else
        surface_.drawMarkedText(0, y, text, colour, std::span(marks).first(n));
}

void Renderer::setMarks(const CursorState &now, MarksDrawn drawn) {
    const CursorState before = marks_;
    marks_ = now;
    if (drawn == MarksDrawn::WithTheNextPage)
        return;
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

void Renderer::setInks(InkLayer layer, std::vector<ByteInk> inks) {
    std::vector<ByteInk> &now = inks_[static_cast<size_t>(layer)];
    if (inks == now)
        return;
    // Only the rows of inks that come or go are drawn again.
    std::vector<ByteRange> changed;
    changed.reserve(inks.size() + now.size());
    const auto addMissing = [&changed](const std::vector<ByteInk> &from,
                                       const std::vector<ByteInk> &in) {
        for (const ByteInk &ink : from)
            if (std::find(in.begin(), in.end(), ink) == in.end())
                changed.push_back(ink.bytes);
    };
    addMissing(now, inks);
    addMissing(inks, now);
    now = std::move(inks);
    redrawRowsTouching(changed);
}

Renderer::ShownBytes Renderer::shownRun() const {
    const std::vector<ShownBytes> rows = shownBytes();
    if (rows.empty())
        return {};
    ShownBytes run{rows.front().offset0, {}};
    for (const ShownBytes &row : rows) {
        if (row.offset0 != run.offset0 + run.bytes.size())
            break;
        run.bytes.append(row.bytes);
    }
    return run;
}

void Renderer::redrawRowsTouching(std::span<const ByteRange> ranges) {
    if (!document_ || repaintsHeld_ > 0 || RenderBusy)
        return;
    for (const ShownRow &row : shownRows_) {
        if (!row.used || row.count <= 0)
            continue;
        const int64_t last = row.offset0 + row.count - 1;
        const bool touched = std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange &r) {
            return r.first <= last && r.last >= row.offset0;
        });
        if (!touched)
            continue;
        const ContextBytes bytes{QByteArrayView(row.bytes.data(), row.lead + row.count + row.trail),
                                 row.lead, row.count, row.offset0};
        drawRow(row.y, bytes, 0, row.count, row.digits);
    }
}

std::vector<Renderer::ShownBytes> Renderer::shownBytes() const {
    std::vector<ShownBytes> rows;
    for (const ShownRow &row : shownRows_)
        if (row.used && row.count > 0)
            rows.push_back({row.offset0, QByteArray(row.bytes.data() + row.lead, row.count)});
    std::sort(rows.begin(), rows.end(),
              [](const ShownBytes &a, const ShownBytes &b) { return a.offset0 < b.offset0; });
    return rows;
}

int64_t Renderer::shownEnd() const {
    int64_t end = 0;
    for (const ShownRow &row : shownRows_)
        if (row.used && row.count > 0)
            end = std::max(end, row.offset0 + row.count);
    return end;
}

void Renderer::shiftShownRows(int dy) {
    for (ShownRow &row : shownRows_) {
        row.y += dy;
        if (row.y < 0 || row.y + LineHeight > ScrollRect.bottom)
            row.used = false;
    }
}

void Renderer::RedrawPage() {
    if (!document_ || repaintsHeld_ > 0)
        return;
    Redrawing = true;
    viewport_.setReadOffset(viewport_.top());
    int count = static_cast<int>(viewport_.pageBytes());
    ReadAndShow(count);
    Redrawing = false;
}

void Renderer::repaintPage() {
    const QuietRepeats quiet(*this);
    // A repaint draws the page on view and leaves the position as it found
    // it: line movement goes on from the line it added last, and a move of
    // the scroll bar from there.
    const int64_t readOffset = viewport_.readOffset();
    const std::optional<int64_t> lastRenderOffset = LastRenderOffset;
    RedrawPage();
    viewport_.setReadOffset(readOffset);
    LastRenderOffset = lastRenderOffset;
}

void Renderer::ScrollImageUp() {
    shiftShownRows(-LineHeight);
    surface_.scrollPixels(-LineHeight, ScrollRect.bottom);
    surface_.fillRect(0, ScrollRect.bottom - LineHeight, ScrollRect.right, LineHeight, BackColour);
}

void Renderer::ScrollImageDown() {
    shiftShownRows(LineHeight);
    surface_.scrollPixels(LineHeight, ScrollRect.bottom);
    surface_.fillRect(0, 0, ScrollRect.right, LineHeight, BackColour);
}

void Renderer::clearDisplay() {
    for (ShownRow &row : shownRows_)
        row.used = false;
    surface_.clear();
    y_ = 0;
}
