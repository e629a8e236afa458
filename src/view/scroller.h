#pragma once

#include "view/viewer_ui.h"

#include <cstdint>
#include <optional>

struct ViewState;
class MessageService;
class Renderer;

/// Moves the view through the open file: the scroll bar by pages, the arrow
/// buttons line by line while held, and automatic scrolling on a timer.
class Scroller {
public:
    static constexpr int ArrowIntervalMs = 50;

    Scroller(ViewState &state, Renderer &renderer, MessageService &messages, ViewerUi &ui);

    /// Change handler of the scroll bar VScroll2.
    void scrollBarChanged(int value);

    void arrowPressed(ViewerUi::Arrow arrow, bool leftButton);
    void arrowReleased(ViewerUi::Arrow arrow);
    /// A tick of Timer1.
    void lineStep();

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

    int repeatCount() const { return RepeatCount; }

private:
    /// The open file's length, asked afresh; a failure is reported and gives none.
    std::optional<int64_t> fileLength();
    /// Ends line movement (the arrow's repetition, automatic scrolling).
    void stopLineMovement();
    void AdvanceThumb();
    enum class LineDirection { TowardStart, TowardEnd };
    /// Automatic scrolling from the bottom line toward the end, or from the top
    /// line toward the start.
    void startAutoLines(LineDirection direction);
    void moveThumbTo(int value);
    /// Puts the thumb at the position of the view at offset (0-based), which
    /// the next move of the scroll bar then starts from.
    void thumbToView(int64_t offset);

    ViewState &st_;
    Renderer &renderer_;
    MessageService &messages_;
    ViewerUi &ui_;
    int RepeatCount = 0;
};
