#include "view/renderer.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/display_line.h"
#include "view/display_surface.h"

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

void Renderer::measureDisplay() {
    st_.LineHeight = surface_.textHeight();
    // A page lays its rows out from the top, one line height apart; the
    // display is a few pixels taller than its rows. The pixel scroll moves
    // the rows alone and a line step draws in the page's own rows, so that
    // any number of line steps leaves the picture a fresh page would show,
    // and the strip below the last row stays blank.
    const int pageRows = ViewState::PageBytes / ViewState::LineBytes;
    st_.ScrollRect = {0, 0, surface_.width(),
                      std::min(surface_.height(), pageRows * st_.LineHeight)};
}

void Renderer::ReadAndShow(int &count) {
    if (!st_.fileOpen())
        return;
    // Whether this is a page or a line follows from what the caller asked
    // for, not from how many bytes happen to remain.
    const int asked = count;
    readFailed_ = false;
    try {
        const int64_t length = st_.fileLength();
        if (length == 0 && asked != ViewState::LineBytes && !st_.IgnoreScrollChange) {
            // The file was emptied while shown: its page is an empty display.
            clearDisplay();
            if (lengthHandler_)
                lengthHandler_(0);
            return;
        }
        if (st_.ReadOffset > length)
            return;
        if (st_.ReadOffset < 1)
            st_.ReadOffset = 1;
        if (length - st_.ReadOffset + 1 < count)
            count = static_cast<int>(length - st_.ReadOffset + 1);
        st_.PageBuffer.resize(count);
        const int64_t got =
            st_.FileNumber->readAt(st_.ReadOffset - 1, st_.PageBuffer.data(), count);
        // The file may have shrunk since its length was asked: show what is left.
        if (got < count) {
            count = static_cast<int>(got);
            st_.PageBuffer.resize(count);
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
    const IgnoreScrollChanges formatOnly(st_);
    // The render of the offset shown last would be skipped as done.
    st_.LastRenderOffset = 0;
    ReadAndShow(count);
    return st_.LineText;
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
    reportError(messages_, QStringLiteral("File I/O Error"), ErrorText(code));
}

void Renderer::renderBuffer(int &count, int64_t length, int asked) {
    if (RenderBusy)
        return;
    if (st_.ReadOffset == st_.LastRenderOffset && !st_.Redrawing)
        return;
    FlagGuard busy(RenderBusy);
    st_.LastRenderOffset = st_.ReadOffset;

    if (count > length - st_.ReadOffset + 1)
        count = static_cast<int>(std::max<int64_t>(0, length - st_.ReadOffset + 1));
    count = std::min(count, static_cast<int>(st_.PageBuffer.size()));
    if (count <= 0)
        return;

    const bool fullRedraw =
        length <= ViewState::PageBytes || asked != ViewState::LineBytes || st_.ShowSearchHit;
    if (fullRedraw)
        clearDisplay();
    if (fullRedraw && !st_.IgnoreScrollChange && lengthHandler_)
        lengthHandler_(length);

    // Every offset of the file is named by as many digits as its last one needs.
    const int digits = offsetDigits(length);
    if (fullRedraw && !st_.IgnoreScrollChange && digits != labelDigitsTold_ &&
        labelDigitsHandler_) {
        labelDigitsTold_ = digits;
        labelDigitsHandler_(digits);
    }
    int i = 0; // 0-based index of the next byte to format
    int64_t lineOffset = st_.ReadOffset - 1;
    for (;;) {
        const int last = std::min(i + ViewState::LineBytes, count);
        // Formatted in place: a line step or a printed line costs no allocation.
        st_.LineText.resize(MaxDisplayLineChars);
        st_.LineText.resize(formatDisplayLineInto(st_.LineText.data(), lineOffset,
                                                  st_.PageBuffer.constData() + i, last - i,
                                                  st_.PrintableLow, st_.PrintableHigh, digits));
        i = last;
        if (st_.IgnoreScrollChange)
            break;
        drawOneLine(!fullRedraw, lineOffset);
        if (i >= count)
            break;
        lineOffset += ViewState::LineBytes;
    }
}

void Renderer::drawOneLine(bool lineStep, int64_t lineOffset) {
    const int rowsBottom = st_.ScrollRect.bottom;
    if (lineStep) {
        if (st_.ScrollForward) {
            ScrollImageUp();
            y_ = rowsBottom - st_.LineHeight;
        } else {
            y_ = 0;
            ScrollImageDown();
        }
    }
    const bool hitLine = st_.Search.SearchFound && lineOffset + 1 == st_.HitLineOffset;
    const uint32_t colour = hitLine ? Colour::Red : Colour::Black;

    if (y_ == 0) {
        st_.PageTopOffset = lineOffset + 1;
        // A page drawn from a line near 2^63 (a hit on the last line) has its
        // bottom line past the end, where any offset past it does as well.
        constexpr int64_t toBottom = ViewState::PageBytes - ViewState::LineBytes;
        st_.PageBottomOffset =
            st_.PageTopOffset > INT64_MAX - toBottom ? INT64_MAX : st_.PageTopOffset + toBottom;
    } else if (y_ >= rowsBottom - st_.LineHeight) {
        st_.PageBottomOffset = lineOffset + 1;
        st_.PageTopOffset = st_.PageBottomOffset - ViewState::PageBytes + ViewState::LineBytes;
    }

    // The separator is the display's, drawn over the picture at every
    // paint: the pixel scroll never cuts it.
    surface_.drawText(0, y_, QByteArray(" ") + st_.LineText, colour);
    y_ += st_.LineHeight;
}

void Renderer::RedrawPage() {
    if (!st_.fileOpen() || st_.IgnoreScrollChange)
        return;
    st_.Redrawing = true;
    st_.ReadOffset = st_.PageTopOffset;
    int count = ViewState::PageBytes;
    ReadAndShow(count);
    st_.Redrawing = false;
}

void Renderer::repaintPage() {
    const QuietRepeats quiet(*this);
    // A repaint draws the page on view and leaves the position as it found
    // it: line movement goes on from the line it added last, and a move of
    // the scroll bar from there.
    const int64_t readOffset = st_.ReadOffset;
    const int64_t lastRenderOffset = st_.LastRenderOffset;
    RedrawPage();
    st_.ReadOffset = readOffset;
    st_.LastRenderOffset = lastRenderOffset;
}

void Renderer::ScrollImageUp() {
    surface_.scrollPixels(-st_.LineHeight, st_.ScrollRect.bottom);
    surface_.fillRect(0, st_.ScrollRect.bottom - st_.LineHeight, st_.ScrollRect.right,
                      st_.LineHeight, st_.BackColour);
}

void Renderer::ScrollImageDown() {
    surface_.scrollPixels(st_.LineHeight, st_.ScrollRect.bottom);
    surface_.fillRect(0, 0, st_.ScrollRect.right, st_.LineHeight, st_.BackColour);
}

void Renderer::clearDisplay() {
    surface_.clear();
    y_ = 0;
}
