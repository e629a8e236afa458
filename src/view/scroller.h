#pragma once

#include "view/renderer.h"
#include "view/scroll_ui.h"
#include "view/view_input.h"
#include "view/viewport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class DisplaySurface;
class MessageService;
class ViewedDocument;

/// Moves the main view through the open file: the scroll bar by pages, the
/// arrow buttons line by line while held, and automatic scrolling on a timer.
/// It owns the main window's viewport and the renderer that paints it, and is
/// the one that moves them; pageShown() tells every page it has shown.
///
/// It follows the file's length as the document tells it: the scroll bar's
/// range at once; a page that shows bytes the file no longer holds gives way to
/// the new last page (a clear display for an emptied file); bytes appended onto
/// the page on view are drawn; and with Follow end on, the page whose last row
/// holds the file's last line stays on view as the file grows.
class Scroller final : public QObject {
    Q_OBJECT
public:
    static constexpr int ArrowIntervalMs = 50;

    Scroller(DisplaySurface &surface, MessageService &messages, ScrollUi &ui);

    Viewport &viewport() { return viewport_; }
    const Viewport &viewport() const { return viewport_; }
    Renderer &renderer() { return renderer_; }
    /// Whether a file is open to move through.
    bool fileOpen() const { return document_ != nullptr; }

    /// A file was opened: its first page is shown, the scroll bar set up for
    /// its length with the thumb at the top.
    void showOpenedFile(ViewedDocument &document);
    /// The file was closed: the display is cleared.
    void closeFile();

    /// Change handler of the scroll bar VScroll2.
    void scrollBarChanged(int value);

    void arrowPressed(ScrollUi::Arrow arrow, bool leftButton);
    void arrowReleased(ScrollUi::Arrow arrow);
    /// A tick of Timer1. False when the file's length or the line could not
    /// be read (told to the user, and line movement stopped).
    bool lineStep();

    /// Scroll > Automatic.
    void startAutoScroll();
    /// The direction buttons; also run when the program selects one.
    void scrollDownClicked();
    void scrollUpClicked();
    /// Change of the speed bar.
    void speedChanged();
    /// Scroll > Manual.
    void StopAutoScroll();
    void StopAutoScrollIfActive();
    bool autoScrolling() const { return AutoScrollOn; }

    /// The thumb's part of showing a place another part found (a search hit):
    /// the thumb to the page from the 0-based top0 without a change event;
    /// where a position spans more than a page, the next move starts from there.
    void placeThumbAt(int64_t top0);

    int repeatCount() const { return RepeatCount; }

    enum class LineDirection { TowardStart, TowardEnd };
    /// Lines step on the line timer as while an arrow button is held, until
    /// releaseHeldLines: a drag of the selection above or below the display.
    /// Another direction turns the steps round; the same one goes on.
    void holdLines(LineDirection direction);
    /// Ends the steps holdLines started; nothing when it started none.
    void releaseHeldLines();

    /// A key on the display: Up and Down take one line step as a tick of the
    /// held arrow button does, Page Up and Page Down move the thumb one step
    /// as the scroll bar's arrows, Ctrl+Home and Ctrl+End go to its ends.
    /// Stops automatic scrolling first; nothing happens without a file.
    void viewKey(ViewKey key);
    /// The wheel over the display: lines line steps toward the end, or toward
    /// the start when negative (WheelLines). Stops automatic scrolling first.
    void wheelLines(int lines);

    /// Shows the page whose first line holds the 0-based offset offset0 (the
    /// last page, as the scroll bar's end, for a line past its start) and
    /// moves the thumb there without raising its change; the scroll bar's
    /// next relative move starts from this page. Stops automatic scrolling.
    /// An offset outside the file is ignored.
    void goToOffset(int64_t offset0);
    /// Go to offset (the dialog, or --offset): goToOffset, then wentTo when
    /// the page shown holds offset0, for the cursor to take that byte.
    void goToAsked(int64_t offset0);
    enum class GoToOutcome {
        Shown,   ///< the page is shown
        Invalid, ///< "Invalid offset value" was said: the text is to be corrected
        Failed,  ///< no file, or its length could not be asked (that was told)
    };
    /// Go to offset with a typed text (parseGoToOffset, relative to the page
    /// on view), through goToAsked.
    [[nodiscard]] GoToOutcome goToText(const QString &text);

    /// The open file's length, asked afresh; a failure is reported and gives none.
    std::optional<int64_t> fileLength();

    /// View > Follow end. Turned on, the end of the file comes on view at once
    /// and stays there as the file grows; a move of the view toward the start
    /// that leaves the file's last byte off the page turns it off
    /// (followEndChanged).
    void setFollowEnd(bool on);
    bool followEnd() const { return followEnd_; }
    /// After the file was opened again from its path: the page from the line
    /// of top0 where the file still holds it, else its last page (with Follow
    /// end on, its end).
    void showKeptTop(int64_t top0);

signals:
    /// A page was shown by the scroll bar, line steps, the wheel, Go to or
    /// automatic scrolling.
    void pageShown();
    /// A move away from the end turned Follow end off.
    void followEndChanged(bool on);
    /// Go to offset showed the page of the 0-based offset0 (goToAsked).
    void wentTo(qint64 offset0);

private:
    /// Moves of the scroll bar made by the program itself are no moves of
    /// the user's: the change handler ignores them while one lives.
    class ProgramMove {
    public:
        explicit ProgramMove(Scroller &scroller)
            : scroller_(scroller) {
            ++scroller_.programMoves_;
        }
        ~ProgramMove() { --scroller_.programMoves_; }
        ProgramMove(const ProgramMove &) = delete;
        ProgramMove &operator=(const ProgramMove &) = delete;

    private:
        Scroller &scroller_;
    };

    /// Moves made while following the file are not the user's: they leave
    /// Follow end on.
    class FollowMove {
    public:
        explicit FollowMove(Scroller &scroller)
            : scroller_(scroller) {
            ++scroller_.followMoves_;
        }
        ~FollowMove() { --scroller_.followMoves_; }
        FollowMove(const FollowMove &) = delete;
        FollowMove &operator=(const FollowMove &) = delete;

    private:
        Scroller &scroller_;
    };

    /// The viewport's rows or line format changed (the window was resized,
    /// the View menu chose another line): the top line stays, on a line
    /// boundary of the new width, the scroll bar's positions become pages of
    /// the new size and the page is drawn again.
    void layoutChanged();
    /// The scroll bar's range for a file of length bytes.
    void setUpScrollBar(int64_t length);
    void lengthChanged(qint64 length);
    /// The view follows the length the document knows now (see the class).
    void followLength();
    /// The top of the page whose last row holds the last line of a file of
    /// length bytes (the first line for a file of a page or less).
    int64_t tailTop(int64_t length) const;
    /// Draws the page from top0 as the file's last one: the thumb at the
    /// scroll bar's end, line movement going on from it; a failed read stops
    /// line movement.
    void showEndPageFrom(int64_t top0);
    /// Shows the file's end from tailTop, unless the picture shows it already.
    void showTail(int64_t length);
    /// The page a file of length bytes ends on (its tail with Follow end on),
    /// the thumb at the end; an emptied file clears the display.
    void showLastPageOf(int64_t length);
    void viewMoved(qint64 top);
    /// Ends line movement (the arrow's repetition, automatic scrolling).
    void stopLineMovement();
    /// Whether the file, now of this length, ends before the end of the page
    /// on view (the bytes it held when the page was drawn).
    bool shrankBelowView(int64_t length) const;
    /// When the file of this length has shrunk below the end of the page on
    /// view, shows its new last page (an empty display for an emptied file),
    /// the thumb at the end, and is true: no movement starts from bytes the
    /// file no longer holds.
    bool showShrunkFile(int64_t length);
    /// A page key at its end of the bar moves nothing, but a page the file no
    /// longer holds does not stay: showShrunkFile with the length asked afresh.
    void showShrunkFileAtAnEnd();
    void AdvanceThumb();
    /// The line timer's steps from the bottom line toward the end, or from the
    /// top line toward the start, as a held arrow takes them.
    void startHeldLines(LineDirection direction);
    /// Automatic scrolling from the bottom line toward the end, or from the top
    /// line toward the start.
    void startAutoLines(LineDirection direction);
    /// The next line steps start from the bottom line toward the end, or from
    /// the top line toward the start.
    void turnLines(LineDirection direction);
    void moveThumbTo(int value);
    /// Puts the thumb at the position of the view at offset (0-based), which
    /// the next move of the scroll bar then starts from.
    void thumbToView(int64_t offset);
    /// One line step from the bottom line toward the end or from the top line
    /// toward the start, with the thumb following every 16 lines; false as
    /// lineStep.
    bool keyLineStep(LineDirection direction);
    /// The thumb to an end of the bar; there already, the end's page again.
    void scrollToEnd(int value);
    /// Reads and shows a page from the viewport's read offset.
    void showPage();
    /// The 0-based offset pages pages on from offset, on the line boundary at
    /// or before it; at least the last byte's offset, the end's mark, when that
    /// lies past the end.
    int64_t movedByPages(int64_t offset, int64_t pages, int64_t length) const;

    MessageService &messages_;
    ScrollUi &ui_;
    Viewport viewport_;
    Renderer renderer_;
    ViewedDocument *document_ = nullptr;
    /// The scroll bar's value the display last followed.
    int LastScrollValue = 0;
    /// The file length the scroll bar's range was set up for.
    int64_t ScrollLength = 0;
    bool AutoScrollOn = false;
    /// Line steps go toward the end of the file.
    bool ScrollForward = false;
    int RepeatCount = 0;
    int programMoves_ = 0;
    std::optional<LineDirection> heldLines_; ///< the direction holdLines steps in
    bool followEnd_ = false;
    int followMoves_ = 0;
    bool followQueued_ = false; ///< a follow waits for the page being drawn
    int64_t viewTop_ = 0;       ///< the top the view stood at before its last move
};
