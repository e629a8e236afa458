#include "view/scroller.h"

#include "app/error_reports.h"
#include "app/goto_offset.h"
#include "app/view_state.h"
#include "view/renderer.h"
#include "view/scroll_mapping.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <system_error>

Scroller::Scroller(ViewState &state, Renderer &renderer, MessageService &messages, ScrollUi &ui)
    : st_(state)
    , renderer_(renderer)
    , messages_(messages)
    , ui_(ui) {}

namespace {
/// The 1-based offset pages pages on from offset, on the line boundary at or
/// before it; at least length, the end's mark, when that lies past the end.
int64_t movedByPages(int64_t offset, int64_t pages, int64_t length) {
    const int64_t bytes = pages * ViewState::PageBytes;
    if (bytes > 0 && offset > length - bytes)
        return std::max(offset, length);
    const int64_t moved = offset + bytes;
    // A line step past the last line of a file that ends just below 2^63 left
    // an offset off the line boundaries.
    return moved < 1 ? moved : (moved - 1) / ViewState::LineBytes * ViewState::LineBytes + 1;
}
} // namespace

std::optional<int64_t> Scroller::fileLength() {
    try {
        return st_.fileLength();
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        return std::nullopt;
    }
}

void Scroller::stopLineMovement() {
    ui_.stopLineTimer();
    heldLines_.reset();
    StopAutoScrollIfActive();
}

void Scroller::scrollBarChanged(int value) {
    if (!st_.fileOpen() || st_.Scroll.IgnoreScrollChange)
        return;
    const std::optional<int64_t> known = fileLength();
    if (!known)
        return;
    const int64_t length = *known;
    // A move relative to the page on view cannot start from bytes the file
    // no longer holds; the ends and a jump go where they are asked.
    const bool relative = value != ui_.scrollMinimum() && value != ui_.scrollMaximum() &&
                          std::llabs(static_cast<int64_t>(value) - st_.Scroll.LastScrollValue) <= 4;
    if ((relative || length == 0) && showShrunkFile(length))
        return;
    // The page asked for may be the one on view, which the file no longer
    // holds as it was drawn.
    if (shrankBelowView(length))
        st_.Render.LastRenderOffset = 0;
    if (value == ui_.scrollMinimum()) {
        st_.View.ReadOffset = 1;
        st_.Scroll.LastScrollValue = 0;
    } else if (value == ui_.scrollMaximum()) {
        // At or past the end: the last page below. (length + 1 would not fit
        // a file of 2^63 - 1 bytes.)
        st_.View.ReadOffset = length;
    } else {
        const int64_t d = static_cast<int64_t>(value) - st_.Scroll.LastScrollValue;
        st_.Scroll.LastScrollValue = value;
        // One step or four steps move relative to the line shown last; a drag
        // of the thumb or a longer jump positions absolutely.
        if (std::llabs(d) <= 4)
            st_.View.ReadOffset = movedByPages(st_.View.ReadOffset, d, length);
        else
            st_.View.ReadOffset =
                pageOffsetForValue(value, ui_.scrollMaximum(), st_.Scroll.ScrollLength) + 1;
    }
    if (st_.View.ReadOffset >= length) {
        st_.View.ReadOffset = lastPageTop(length) + 1;
        st_.Scroll.LastScrollValue = ui_.scrollMaximum();
    }
    if (st_.View.ReadOffset < 1)
        st_.View.ReadOffset = 1;
    // A position of a long file's scroll bar spans more than a page, so a
    // move by pages need not reach the next position: the thumb follows the view.
    if (!scrollPositionsArePages(st_.Scroll.ScrollLength))
        thumbToView(st_.View.ReadOffset - 1);
    int count = ViewState::PageBytes;
    renderer_.ReadAndShow(count);
    pageShown();
}

void Scroller::arrowPressed(ScrollUi::Arrow arrow, bool leftButton) {
    StopAutoScrollIfActive();
    if (!leftButton)
        return;
    ui_.setArrowPressed(arrow, true);
    startHeldLines(arrow == ScrollUi::Arrow::Down ? LineDirection::TowardEnd
                                                  : LineDirection::TowardStart);
}

void Scroller::startHeldLines(LineDirection direction) {
    st_.Scroll.ArrowHeld = true;
    if (direction == LineDirection::TowardEnd) {
        st_.View.ReadOffset = st_.View.PageBottomOffset;
        st_.Scroll.ScrollForward = true;
    } else {
        st_.View.ReadOffset = st_.View.PageTopOffset;
        st_.Scroll.ScrollForward = false;
    }
    RepeatCount = 0;
    ui_.startLineTimer(ArrowIntervalMs);
}

void Scroller::holdLines(LineDirection direction) {
    if (!st_.fileOpen() || heldLines_ == direction)
        return;
    StopAutoScrollIfActive();
    heldLines_ = direction;
    startHeldLines(direction);
}

void Scroller::releaseHeldLines() {
    if (!heldLines_)
        return;
    heldLines_.reset();
    st_.Scroll.ArrowHeld = false;
    ui_.stopLineTimer();
}

void Scroller::pageShown() {
    if (pageShown_)
        pageShown_();
}

void Scroller::arrowReleased(ScrollUi::Arrow arrow) {
    ui_.setArrowPressed(arrow, false);
    st_.Scroll.ArrowHeld = false;
    ui_.stopLineTimer();
}

void Scroller::moveThumbTo(int value) {
    assert(value >= ui_.scrollMinimum() && value <= ui_.scrollMaximum() &&
           "the thumb stays on the bar");
    const IgnoreScrollChanges quiet(st_);
    ui_.setScrollValue(value);
}

bool Scroller::lineStep() {
    if (!st_.fileOpen())
        return true;
    // Line movement ends with a failure: the next tick would only fail again.
    const std::optional<int64_t> known = fileLength();
    if (!known) {
        stopLineMovement();
        return false;
    }
    const int64_t length = *known;
    if (showShrunkFile(length))
        return true;
    if (st_.View.ReadOffset >= length) {
        st_.View.ReadOffset = length - 15;
        moveThumbTo(ui_.scrollMaximum());
        st_.Scroll.LastScrollValue = ui_.scrollMaximum();
        StopAutoScrollIfActive();
        return true;
    }
    if (st_.View.ReadOffset < 16) {
        st_.View.ReadOffset = 1;
        moveThumbTo(ui_.scrollMinimum());
        st_.Scroll.LastScrollValue = 0;
        StopAutoScrollIfActive();
        return true;
    }
    if (st_.Scroll.ScrollForward && st_.View.ReadOffset > length - ViewState::LineBytes) {
        // The next line lies past the end: nothing is drawn on this tick, and
        // the next takes the end's step. Its offset does not fit a file that
        // ends within a line of 2^63; any offset past the end does as well.
        const bool fits = st_.View.ReadOffset <= INT64_MAX - ViewState::LineBytes;
        st_.View.ReadOffset = fits ? st_.View.ReadOffset + ViewState::LineBytes : INT64_MAX;
        AdvanceThumb();
        return true;
    }
    st_.View.ReadOffset += st_.Scroll.ScrollForward ? ViewState::LineBytes : -ViewState::LineBytes;
    int count = ViewState::LineBytes;
    renderer_.ReadAndShow(count);
    if (renderer_.readFailed()) {
        stopLineMovement();
        return false;
    }
    AdvanceThumb();
    pageShown();
    return true;
}

bool Scroller::shrankBelowView(int64_t length) const {
    const int64_t top0 = std::max<int64_t>(st_.View.PageTopOffset - 1, 0);
    const int64_t shownEnd =
        top0 + std::clamp<int64_t>(st_.Scroll.ScrollLength - top0, 0, ViewState::PageBytes);
    return length < shownEnd;
}

bool Scroller::showShrunkFile(int64_t length) {
    if (!shrankBelowView(length))
        return false;
    if (length == 0) {
        // Nothing left to show or to scroll: the renderer clears the display.
        stopLineMovement();
        st_.View.PageTopOffset = 1;
        st_.View.PageBottomOffset = 1 + ViewState::PageBytes - ViewState::LineBytes;
    }
    // The new last page, as the scroll bar's end shows it; its full redraw
    // gives the length label and the scroll bar's range the new length.
    st_.View.ReadOffset = lastPageTop(length) + 1;
    st_.Render.LastRenderOffset = 0;
    int count = ViewState::PageBytes;
    renderer_.ReadAndShow(count);
    if (renderer_.readFailed()) {
        stopLineMovement();
        return true;
    }
    moveThumbTo(ui_.scrollMaximum());
    st_.Scroll.LastScrollValue = ui_.scrollMaximum();
    // Held arrows and automatic scrolling go on from this page.
    st_.View.ReadOffset =
        st_.Scroll.ScrollForward ? st_.View.PageBottomOffset : st_.View.PageTopOffset;
    pageShown();
    return true;
}

void Scroller::thumbToView(int64_t offset) {
    const int value = valueForOffset(offset, ui_.scrollMaximum(), st_.Scroll.ScrollLength);
    if (value != ui_.scrollValue())
        moveThumbTo(value);
    st_.Scroll.LastScrollValue = value;
}

void Scroller::placeThumbAt(int64_t readOffset) {
    const IgnoreScrollChanges quiet(st_);
    const int value = valueForOffset(readOffset - 1, ui_.scrollMaximum(), st_.Scroll.ScrollLength);
    ui_.setScrollValue(value);
    if (!scrollPositionsArePages(st_.Scroll.ScrollLength))
        st_.Scroll.LastScrollValue = value;
}

void Scroller::AdvanceThumb() {
    ++RepeatCount;
    const bool pageScrolled = RepeatCount >= 16;
    if (pageScrolled)
        RepeatCount = 0;
    if (!scrollPositionsArePages(st_.Scroll.ScrollLength)) {
        thumbToView(st_.View.PageTopOffset - 1);
        return;
    }
    if (!pageScrolled)
        return;
    const int value = ui_.scrollValue();
    if (st_.Scroll.ScrollForward && value < ui_.scrollMaximum())
        moveThumbTo(value + 1);
    else if (!st_.Scroll.ScrollForward && value > ui_.scrollMinimum())
        moveThumbTo(value - 1);
}

void Scroller::startAutoScroll() {
    st_.Scroll.AutoScrollOn = true;
    ui_.setAutoScrollShown(true);
    if (ui_.directionUpSelected()) {
        if (st_.View.PageTopOffset <= 16) {
            ui_.selectDirection(false);
            scrollDownClicked();
        } else {
            scrollUpClicked();
        }
        return;
    }
    const std::optional<int64_t> length = fileLength();
    if (!length) {
        StopAutoScroll();
        return;
    }
    if (st_.View.PageBottomOffset > *length - 16) {
        ui_.selectDirection(true);
        scrollUpClicked();
    } else {
        scrollDownClicked();
    }
}

void Scroller::scrollDownClicked() {
    startAutoLines(LineDirection::TowardEnd);
}

void Scroller::scrollUpClicked() {
    startAutoLines(LineDirection::TowardStart);
}

void Scroller::startAutoLines(LineDirection direction) {
    if (!st_.Scroll.AutoScrollOn)
        return;
    const bool forward = direction == LineDirection::TowardEnd;
    st_.View.ReadOffset = forward ? st_.View.PageBottomOffset : st_.View.PageTopOffset;
    st_.Scroll.ScrollForward = forward;
    RepeatCount = 0;
    ui_.startLineTimer(ui_.speedMaximum() - ui_.speedValue());
}

void Scroller::speedChanged() {
    if (!st_.Scroll.AutoScrollOn)
        return;
    if (ui_.speedMaximum() - ui_.speedValue() <= 0) {
        // The interval never reaches 0 ms; setting the value raises the change again.
        ui_.setSpeedValue(ui_.speedMaximum() - 1);
    }
    ui_.setLineTimerInterval(ui_.speedMaximum() - ui_.speedValue());
}

void Scroller::StopAutoScroll() {
    ui_.stopLineTimer();
    st_.Scroll.AutoScrollOn = false;
    ui_.setAutoScrollShown(false);
}

void Scroller::StopAutoScrollIfActive() {
    if (st_.Scroll.AutoScrollOn)
        StopAutoScroll();
}

void Scroller::viewKey(ViewKey key) {
    if (!st_.fileOpen())
        return;
    StopAutoScrollIfActive();
    const int value = ui_.scrollValue();
    switch (key) {
    case ViewKey::LineUp:
        keyLineStep(LineDirection::TowardStart);
        return;
    case ViewKey::LineDown:
        keyLineStep(LineDirection::TowardEnd);
        return;
    case ViewKey::PageUp:
        // The thumb's move raises the change handler, as the arrow's click does.
        if (value > ui_.scrollMinimum())
            ui_.setScrollValue(value - 1);
        else
            showShrunkFileAtAnEnd();
        return;
    case ViewKey::PageDown:
        if (value < ui_.scrollMaximum())
            ui_.setScrollValue(value + 1);
        else
            showShrunkFileAtAnEnd();
        return;
    case ViewKey::FirstPage:
        scrollToEnd(ui_.scrollMinimum());
        return;
    case ViewKey::LastPage:
        scrollToEnd(ui_.scrollMaximum());
        return;
    }
}

void Scroller::showShrunkFileAtAnEnd() {
    if (const std::optional<int64_t> length = fileLength())
        showShrunkFile(*length);
}

void Scroller::scrollToEnd(int value) {
    // Line steps leave the thumb where it was: the page on view may be
    // another than the end's although the thumb is there.
    if (ui_.scrollValue() == value)
        scrollBarChanged(value);
    else
        ui_.setScrollValue(value);
}

bool Scroller::keyLineStep(LineDirection direction) {
    const bool forward = direction == LineDirection::TowardEnd;
    st_.View.ReadOffset = forward ? st_.View.PageBottomOffset : st_.View.PageTopOffset;
    st_.Scroll.ScrollForward = forward;
    return lineStep();
}

void Scroller::wheelLines(int lines) {
    if (!st_.fileOpen() || lines == 0)
        return;
    StopAutoScrollIfActive();
    const LineDirection direction =
        lines > 0 ? LineDirection::TowardEnd : LineDirection::TowardStart;
    // A failure is told once for the turn, not once for each of its lines.
    for (int step = lines > 0 ? lines : -lines; step > 0; --step) {
        if (!keyLineStep(direction))
            return;
    }
}

void Scroller::goToOffset(int64_t offset0) {
    if (!st_.fileOpen())
        return;
    StopAutoScrollIfActive();
    const std::optional<int64_t> known = fileLength();
    if (!known || offset0 < 0 || offset0 >= *known)
        return;
    const int64_t top0 =
        std::min(offset0 / ViewState::LineBytes * ViewState::LineBytes, lastPageTop(*known));
    thumbToView(top0);
    st_.View.ReadOffset = top0 + 1;
    // The line may be the one a line step drew last, at the bottom.
    st_.Render.LastRenderOffset = 0;
    int count = ViewState::PageBytes;
    renderer_.ReadAndShow(count);
    pageShown();
}

Scroller::GoToOutcome Scroller::goToText(const QString &text) {
    if (!st_.fileOpen())
        return GoToOutcome::Failed;
    const std::optional<int64_t> length = fileLength();
    if (!length)
        return GoToOutcome::Failed;
    const int64_t pageTop0 = st_.View.PageTopOffset > 0 ? st_.View.PageTopOffset - 1 : 0;
    const std::optional<int64_t> offset = parseGoToOffset(text, *length, pageTop0);
    if (!offset) {
        reportInvalidOffset(messages_);
        // An offset past a file that shrank under the page on view: the
        // page's bytes that are gone do not stay behind the dialog.
        showShrunkFile(*length);
        return GoToOutcome::Invalid;
    }
    goToOffset(*offset);
    return GoToOutcome::Shown;
}
