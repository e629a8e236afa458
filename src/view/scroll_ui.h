#pragma once

/// What the scroll logic asks of the window: the scroll bar's range and value,
/// the line timer, the arrow buttons' look and the automatic-scrolling controls.
class ScrollUi {
public:
    enum class Arrow { Up, Down };

    virtual ~ScrollUi() = default;

    /// The scroll bar VScroll2.
    virtual void setScrollRange(int minimum, int maximum, int smallChange, int largeChange) = 0;
    virtual void setScrollValue(int value) = 0;
    virtual int scrollValue() const = 0;
    virtual int scrollMinimum() const = 0;
    virtual int scrollMaximum() const = 0;

    /// Timer1: line scrolling, for held arrows and automatic scrolling.
    virtual void startLineTimer(int intervalMs) = 0;
    virtual void stopLineTimer() = 0;
    virtual void setLineTimerInterval(int intervalMs) = 0;

    /// The pressed look of an arrow button: bevel colours and the 25-twip shift.
    virtual void setArrowPressed(Arrow arrow, bool pressed) = 0;

    /// Automatic scrolling: the menu checks and the controls shown only while it runs.
    virtual void setAutoScrollShown(bool on) = 0;
    /// The direction option buttons.
    virtual bool directionUpSelected() const = 0;
    virtual void selectDirection(bool up) = 0;
    /// The speed bar SpeedBar.
    virtual int speedValue() const = 0;
    virtual int speedMaximum() const = 0;
    virtual void setSpeedValue(int value) = 0;
};
