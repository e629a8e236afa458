#include "view/scroller.h"

#include "app/error_reports.h"
#include "app/goto_offset.h"
#include "app/viewed_document.h"
#include "view/line_format.h"
#include "view/scroll_mapping.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {
constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
} // namespace

Scroller::Scroller(DisplaySurface &surface, MessageService &messages, ScrollUi &ui)
    : messages_(messages)
    , ui_(ui)
    , renderer_(viewport_, surface, messages) {
    connect(&viewport_, &Viewport::moved, this, &Scroller::viewMoved);
    connect(&viewport_, &Viewport::layoutChanged, this, &Scroller::layoutChanged);
}

void Scroller::layoutChanged() {
    // A new line width rounds the top down; that is no move of the user's.
    const FollowMove following(*this);
    renderer_.measureDisplay();
    // The top line stays where it is, on a line of the new width.
    const int64_t line = viewport_.lineBytes();
    const int64_t top0 = std::max<int64_t>(viewport_.top(), 0) / line * line;
    viewport_.showTop(top0);
    if (!document_)
        return;
    // The scroll bar's positions are pages of the new size.
    setUpScrollBar(ScrollLength);
    thumbToView(top0);
    viewport_.setReadOffset(top0);
    renderer_.forgetLastRender();
    showPage();
    // Held arrows and automatic scrolling go on from this page.
    viewport_.setReadOffset(ScrollForward ? viewport_.bottom() : viewport_.top());
    emit pageShown();
    // Following the file, its end stays on view on a page of the new size.
    if (followEnd_)
        showTail(document_->knownLength());
}

int64_t Scroller::movedByPages(int64_t offset, int64_t pages, int64_t length) const {
    const int64_t bytes = pages * viewport_.pageBytes();
    if (bytes > 0 && offset >= length - bytes)
        return std::max(offset, length - 1);
    const int64_t moved = offset + bytes;
    // A line step past the last line of a file that ends just below 2^63 left
    // an offset off the line boundaries.
    const int64_t line = viewport_.lineBytes();
    return moved < 0 ? moved : moved / line * line;
}

void Scroller::showOpenedFile(ViewedDocument &document) {
    const FollowMove opening(*this);
    document_ = &document;
    renderer_.setDocument(&document);
    connect(&document, &ViewedDocument::lengthChanged, this, &Scroller::lengthChanged);
    viewport_.reset();
    // The first page is read before the scroll bar is set up for the length.
    ScrollLength = 0;
    showPage();
    LastScrollValue = 0;
    setUpScrollBar(document.knownLength());
    {
        const ProgramMove quiet(*this);
        ui_.setScrollValue(0);
    }
    if (followEnd_)
        showTail(document.knownLength());
}

void Scroller::closeFile() {
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = nullptr;
    ScrollLength = 0;
    renderer_.setDocument(nullptr);
}

void Scroller::lengthChanged(qint64 length) {
    if (length != ScrollLength)
        setUpScrollBar(length);
    // A page being drawn asked the length: the view follows once it is drawn.
    if (renderer_.drawing()) {
        if (!followQueued_) {
            followQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    followQueued_ = false;
                    followLength();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    followLength();
}

void Scroller::followLength() {
    if (!document_)
        return;
    const FollowMove following(*this);
    const int64_t length = document_->knownLength();
    const int64_t shown = renderer_.shownEnd();
    if (shown > length) {
        showLastPageOf(length);
        return;
    }
    if (followEnd_) {
        showTail(length);
        return;
    }
    // Bytes appended onto the page on view, or labels that need another
    // number of digits: the page is drawn again where it stands.
    const int64_t top0 = std::max<int64_t>(viewport_.top(), 0);
    const int64_t page = viewport_.pageBytes();
    const int64_t pageEnd = length - top0 <= page ? length : top0 + page;
    if (shown < pageEnd || offsetDigits(length) != renderer_.labelDigits())
        renderer_.repaintPage();
    // A position of a long file's bar stands for another place now.
    if (!scrollPositionsArePages(ScrollLength, viewport_.pageBytes()))
        thumbToView(viewport_.top());
}

int64_t Scroller::tailTop(int64_t length) const {
    if (length <= 0)
        return 0;
    const int64_t line = viewport_.lineBytes();
    const int64_t lastLine = (length - 1) / line * line;
    const int64_t above = viewport_.pageBytes() - line;
    return lastLine > above ? lastLine - above : 0;
}

void Scroller::showTail(int64_t length) {
    if (length <= 0)
        return;
    const int64_t top0 = tailTop(length);
    if (top0 == viewport_.top() && renderer_.shownEnd() == length &&
        offsetDigits(length) == renderer_.labelDigits())
        return;
    const FollowMove following(*this);
    showEndPageFrom(top0);
}

void Scroller::showEndPageFrom(int64_t top0) {
    viewport_.setReadOffset(top0);
    renderer_.forgetLastRender();
    showPage();
    if (renderer_.readFailed()) {
        stopLineMovement();
        return;
    }
    moveThumbTo(ui_.scrollMaximum());
    LastScrollValue = ui_.scrollMaximum();
    // Held arrows and automatic scrolling go on from this page.
    viewport_.setReadOffset(ScrollForward ? viewport_.bottom() : viewport_.top());
    emit pageShown();
}

void Scroller::setFollowEnd(bool on) {
    if (on == followEnd_)
        return;
    followEnd_ = on;
    if (on && document_) {
        StopAutoScrollIfActive();
        showTail(document_->knownLength());
    }
}

void Scroller::viewMoved(qint64 top) {
    const int64_t from = viewTop_;
    viewTop_ = top;
    if (!followEnd_ || followMoves_ > 0 || !document_ || top >= from)
        return;
    const int64_t length = document_->knownLength();
    if (length == 0 || viewport_.onPage(length - 1))
        return;
    followEnd_ = false;
    emit followEndChanged(false);
}

void Scroller::showKeptTop(int64_t top0) {
    if (!document_)
        return;
    const int64_t length = document_->knownLength();
    if (followEnd_) {
        showTail(length);
        return;
    }
    if (length <= 0 || top0 == viewport_.top())
        return;
    goToOffset(std::clamp<int64_t>(top0, 0, length - 1));
}

void Scroller::setUpScrollBar(int64_t length) {
    const ProgramMove quiet(*this);
    const int maximum = scrollMaximumFor(length, viewport_.pageBytes());
    ScrollLength = length;
    ui_.setScrollRange(0, maximum, 1, 4);
    LastScrollValue = std::min(LastScrollValue, maximum);
}

std::optional<int64_t> Scroller::fileLength() {
    if (!document_)
        return 0;
    try {
        return document_->length();
    } catch (const std::system_error &e) {
        reportFileIoError(messages_, e.code().value());
        return std::nullopt;
    }
}

void Scroller::showPage() {
    int count = static_cast<int>(viewport_.pageBytes());
    renderer_.ReadAndShow(count);
}

void Scroller::stopLineMovement() {
    ui_.stopLineTimer();
    heldLines_.reset();
    StopAutoScrollIfActive();
}

void Scroller::scrollBarChanged(int value) {
    if (!document_ || programMoves_ > 0)
        return;
    const std::optional<int64_t> known = fileLength();
    if (!known)
        return;
    const int64_t length = *known;
    // A move relative to the page on view cannot start from bytes the file
    // no longer holds; the ends and a jump go where they are asked.
    const bool relative = value != ui_.scrollMinimum() && value != ui_.scrollMaximum() &&
                          std::llabs(static_cast<int64_t>(value) - LastScrollValue) <= 4;
    if ((relative || length == 0) && showShrunkFile(length))
        return;
    // The page asked for may be the one on view, which the file no longer
    // holds as it was drawn.
    if (shrankBelowView(length))
        renderer_.forgetLastRender();
    int64_t at = viewport_.readOffset();
    if (value == ui_.scrollMinimum()) {
        at = 0;
        LastScrollValue = 0;
    } else if (value == ui_.scrollMaximum()) {
        // At or past the end: the last page below.
        at = length - 1;
    } else {
        const int64_t d = static_cast<int64_t>(value) - LastScrollValue;
        LastScrollValue = value;
        // One step or four steps move relative to the line shown last; a drag
        // of the thumb or a longer jump positions absolutely.
        if (std::llabs(d) <= 4)
            at = movedByPages(at, d, length);
        else
            at = pageOffsetForValue(value, ui_.scrollMaximum(), ScrollLength, viewport_.pageBytes(),
                                    viewport_.lineBytes());
    }
    if (at >= length - 1) {
        at = lastPageTop(length, viewport_.pageBytes());
        LastScrollValue = ui_.scrollMaximum();
    }
    at = std::max<int64_t>(at, 0);
    viewport_.setReadOffset(at);
    // A position of a long file's scroll bar spans more than a page, so a
    // move by pages need not reach the next position: the thumb follows the view.
    if (!scrollPositionsArePages(ScrollLength, viewport_.pageBytes()))
        thumbToView(at);
    showPage();
    emit pageShown();
}

void Scroller::arrowPressed(ScrollUi::Arrow arrow, bool leftButton) {
    StopAutoScrollIfActive();
    if (!leftButton)
        return;
    ui_.setArrowPressed(arrow, true);
    startHeldLines(arrow == ScrollUi::Arrow::Down ? LineDirection::TowardEnd
                                                  : LineDirection::TowardStart);
}

void Scroller::turnLines(LineDirection direction) {
    ScrollForward = direction == LineDirection::TowardEnd;
    viewport_.setReadOffset(ScrollForward ? viewport_.bottom() : viewport_.top());
    RepeatCount = 0;
}

void Scroller::startHeldLines(LineDirection direction) {
    turnLines(direction);
    ui_.startLineTimer(ArrowIntervalMs);
}

void Scroller::holdLines(LineDirection direction) {
    if (!document_ || heldLines_ == direction)
        return;
    StopAutoScrollIfActive();
    heldLines_ = direction;
    startHeldLines(direction);
}

void Scroller::releaseHeldLines() {
    if (!heldLines_)
        return;
    heldLines_.reset();
    ui_.stopLineTimer();
}

void Scroller::arrowReleased(ScrollUi::Arrow arrow) {
    ui_.setArrowPressed(arrow, false);
    ui_.stopLineTimer();
}

void Scroller::moveThumbTo(int value) {
    assert(value >= ui_.scrollMinimum() && value <= ui_.scrollMaximum() &&
           "the thumb stays on the bar");
    const ProgramMove quiet(*this);
    ui_.setScrollValue(value);
}

bool Scroller::lineStep() {
    if (!document_)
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
    const int64_t line = viewport_.lineBytes();
    const int64_t at = viewport_.readOffset();
    if (at >= length - 1) {
        viewport_.setReadOffset(length - line);
        moveThumbTo(ui_.scrollMaximum());
        LastScrollValue = ui_.scrollMaximum();
        StopAutoScrollIfActive();
        return true;
    }
    if (at < line - 1) {
        viewport_.setReadOffset(0);
        moveThumbTo(ui_.scrollMinimum());
        LastScrollValue = 0;
        StopAutoScrollIfActive();
        return true;
    }
    if (ScrollForward && at >= length - line) {
        // The next line lies past the end: nothing is drawn on this tick, and
        // the next takes the end's step. Its offset does not fit a file that
        // ends within a line of 2^63; any offset past the end does as well.
        viewport_.setReadOffset(at < Largest - line ? at + line : Largest - 1);
        AdvanceThumb();
        return true;
    }
    viewport_.setReadOffset(ScrollForward ? at + line : at - line);
    int count = static_cast<int>(line);
    renderer_.ReadAndShow(count, ScrollForward ? Renderer::LineStep::TowardEnd
                                               : Renderer::LineStep::TowardStart);
    if (renderer_.readFailed()) {
        stopLineMovement();
        return false;
    }
    AdvanceThumb();
    emit pageShown();
    return true;
}

bool Scroller::shrankBelowView(int64_t length) const {
    const int64_t top0 = std::max<int64_t>(viewport_.top(), 0);
    const int64_t shownEnd =
        top0 + std::clamp<int64_t>(ScrollLength - top0, 0, viewport_.pageBytes());
    return length < shownEnd;
}

bool Scroller::showShrunkFile(int64_t length) {
    if (!shrankBelowView(length))
        return false;
    showLastPageOf(length);
    return true;
}

void Scroller::showLastPageOf(int64_t length) {
    if (length == 0) {
        // Nothing left to show or to scroll: the renderer clears the display.
        stopLineMovement();
        viewport_.showTop(0);
    }
    // The new last page, as the scroll bar's end shows it; its full redraw
    // gives the length label and the scroll bar's range the new length.
    showEndPageFrom(followEnd_ ? tailTop(length) : lastPageTop(length, viewport_.pageBytes()));
}

void Scroller::thumbToView(int64_t offset) {
    const int value = valueForOffset(offset, ui_.scrollMaximum(), ScrollLength,
                                     viewport_.pageBytes(), viewport_.lineBytes());
    if (value != ui_.scrollValue())
        moveThumbTo(value);
    LastScrollValue = value;
}

void Scroller::placeThumbAt(int64_t top0) {
    const ProgramMove quiet(*this);
    const int value = valueForOffset(top0, ui_.scrollMaximum(), ScrollLength, viewport_.pageBytes(),
                                     viewport_.lineBytes());
    ui_.setScrollValue(value);
    if (!scrollPositionsArePages(ScrollLength, viewport_.pageBytes()))
        LastScrollValue = value;
}

void Scroller::AdvanceThumb() {
    ++RepeatCount;
    const bool pageScrolled = RepeatCount >= viewport_.rows();
    if (pageScrolled)
        RepeatCount = 0;
    if (!scrollPositionsArePages(ScrollLength, viewport_.pageBytes())) {
        thumbToView(viewport_.top());
        return;
    }
    if (!pageScrolled)
        return;
    const int value = ui_.scrollValue();
    if (ScrollForward && value < ui_.scrollMaximum())
        moveThumbTo(value + 1);
    else if (!ScrollForward && value > ui_.scrollMinimum())
        moveThumbTo(value - 1);
}

void Scroller::startAutoScroll() {
    AutoScrollOn = true;
    ui_.setAutoScrollShown(true);
    const int64_t line = viewport_.lineBytes();
    if (ui_.directionUpSelected()) {
        if (viewport_.top() < line) {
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
    if (viewport_.bottom() >= *length - line) {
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
    if (!AutoScrollOn)
        return;
    turnLines(direction);
    ui_.startLineTimer(ui_.speedMaximum() - ui_.speedValue());
}

void Scroller::speedChanged() {
    if (!AutoScrollOn)
        return;
    if (ui_.speedMaximum() - ui_.speedValue() <= 0) {
        // The interval never reaches 0 ms; setting the value raises the change again.
        ui_.setSpeedValue(ui_.speedMaximum() - 1);
    }
    ui_.setLineTimerInterval(ui_.speedMaximum() - ui_.speedValue());
}

void Scroller::StopAutoScroll() {
    ui_.stopLineTimer();
    AutoScrollOn = false;
    ui_.setAutoScrollShown(false);
}

void Scroller::StopAutoScrollIfActive() {
    if (AutoScrollOn)
        StopAutoScroll();
}

void Scroller::viewKey(ViewKey key) {
    if (!document_)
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
    ScrollForward = direction == LineDirection::TowardEnd;
    viewport_.setReadOffset(ScrollForward ? viewport_.bottom() : viewport_.top());
    return lineStep();
}

void Scroller::wheelLines(int lines) {
    if (!document_ || lines == 0)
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
    if (!document_)
        return;
    StopAutoScrollIfActive();
    const std::optional<int64_t> known = fileLength();
    if (!known || offset0 < 0 || offset0 >= *known)
        return;
    const int64_t line = viewport_.lineBytes();
    const int64_t top0 =
        std::min(offset0 / line * line, lastPageTop(*known, viewport_.pageBytes()));
    thumbToView(top0);
    viewport_.setReadOffset(top0);
    // The line may be the one a line step drew last, at the bottom.
    renderer_.forgetLastRender();
    showPage();
    emit pageShown();
}

void Scroller::goToAsked(int64_t offset0) {
    goToOffset(offset0);
    if (document_ && viewport_.onPage(offset0))
        emit wentTo(offset0);
}

Scroller::GoToOutcome Scroller::goToText(const QString &text) {
    if (!document_)
        return GoToOutcome::Failed;
    const std::optional<int64_t> length = fileLength();
    if (!length)
        return GoToOutcome::Failed;
    const std::optional<int64_t> offset =
        parseGoToOffset(text, *length, std::max<int64_t>(viewport_.top(), 0));
    if (!offset) {
        reportInvalidOffset(messages_);
        // An offset past a file that shrank under the page on view: the
        // page's bytes that are gone do not stay behind the dialog.
        showShrunkFile(*length);
        return GoToOutcome::Invalid;
    }
    goToAsked(*offset);
    return GoToOutcome::Shown;
}
