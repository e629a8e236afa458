#pragma once

#include "view/scroll_ui.h"
#include "view/scroller.h"

#include <QList>
#include <QObject>
#include <QRect>

class ArrowButton;
class CommandRegistry;
class DisplaySurface;
class MessageService;
class QAction;
class QRadioButton;
class QScrollBar;
class QTimer;
class QWidget;
class ViewedDocument;

/// The main window's controls that scroll, as the window lays them out.
struct ScrollControls {
    QScrollBar *VScroll2 = nullptr;
    ArrowButton *ArrowUp = nullptr;
    ArrowButton *ArrowDn = nullptr;
    QRadioButton *ScrollOptUP = nullptr;
    QRadioButton *ScrollOptDown = nullptr;
    QScrollBar *SpeedBar = nullptr;
    /// Shown only during automatic scrolling, with the direction buttons and
    /// the speed bar.
    QList<QWidget *> autoOnly;
    /// Pressed, an arrow button sits this much right of and below its place.
    int pressedShift = 0;
};

/// The scroll commands and controls: the scroll bar, the arrow buttons, the
/// line timer Timer1, Scroll > Manual and Automatic with the direction buttons
/// and the speed bar, and Search > Go to offset... It owns the scroller, which
/// owns the main window's viewport and its renderer, and plays the window's
/// part for it (ScrollUi).
class ScrollController final : public QObject, private ScrollUi {
    Q_OBJECT
public:
    ScrollController(const ScrollControls &controls, DisplaySurface &surface,
                     MessageService &messages, CommandRegistry &commands, QWidget *window);
    ~ScrollController() override;

    Scroller &scroller() { return scroller_; }
    QAction *manualAction() const { return Menu_Scroll_Manual; }
    QAction *autoAction() const { return Menu_Scroll_Auto; }
    QAction *goToAction() const { return Menu_Go_To; }

    /// The start-up's part: the speed bar's range and value, the line timer
    /// stopped, the direction Down.
    void initialise();
    void fileOpened(ViewedDocument &document);
    void fileClosed();
    /// The end of the program: no line moves any more.
    void stop();

signals:
    /// A tick of the line timer has stepped a line (or tried to).
    void lineTicked();
    /// Automatic scrolling's controls were shown or hidden.
    void autoScrollShown(bool shown);

private:
    void connectControls();
    void createActions(CommandRegistry &commands);
    /// Search > Go to offset... (Ctrl+G).
    void menuGoTo();
    void placeArrow(Arrow which, bool pressed);

    // ScrollUi
    void setScrollRange(int minimum, int maximum, int smallChange, int largeChange) override;
    void setScrollValue(int value) override;
    int scrollValue() const override;
    int scrollMinimum() const override;
    int scrollMaximum() const override;
    void startLineTimer(int intervalMs) override;
    void stopLineTimer() override;
    void setLineTimerInterval(int intervalMs) override;
    void setArrowPressed(Arrow which, bool pressed) override;
    void setAutoScrollShown(bool on) override;
    bool directionUpSelected() const override;
    void selectDirection(bool up) override;
    int speedValue() const override;
    int speedMaximum() const override;
    void setSpeedValue(int value) override;

    ScrollControls controls_;
    QWidget *window_;
    QTimer *Timer1 = nullptr;
    QAction *Menu_Scroll_Manual = nullptr;
    QAction *Menu_Scroll_Auto = nullptr;
    QAction *Menu_Go_To = nullptr;
    Scroller scroller_;
};
