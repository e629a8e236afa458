/*
 * Joins the window's scroll widgets, menu actions and Timer1 to scroller_, which decides what
 * moves. User input and timer ticks reach scroller_ through the connections and press handlers,
 * and scroller_ answers through the ScrollUi overrides, which set the same widgets. A value set by
 * scroller_ can therefore come back as a change signal; scroller_ tells the two apart, not this
 * class. initialise gives the speed bar the range from which automatic scrolling takes its
 * interval, so it belongs before any scrolling.
 */
#include "view/scroll_controller.h"

#include "view/arrow_button.h"
#include "view/command_registry.h"
#include "view/form_goto.h"

#include <QAction>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

ScrollController::ScrollController(const ScrollControls &controls, DisplaySurface &surface,
                                   MessageService &messages, CommandRegistry &commands,
                                   QWidget *window)
    : controls_(controls)
    , window_(window)
    // The window's own line timer, as its other controls.
    , Timer1(new QTimer(window ? static_cast<QObject *>(window) : this))
    , scroller_(surface, messages, *this) {
    Timer1->setObjectName(QStringLiteral("Timer1"));
    createActions(commands);
    connectControls();
    // Sets the ticks of both scroll actions, so createActions must have run.
    setAutoScrollShown(false);
}

ScrollController::~ScrollController() = default;

void ScrollController::createActions(CommandRegistry &commands) {
    using When = CommandRegistry::When;
    Menu_Scroll_Manual =
        commands.command(this, "Menu_Scroll_Manual", QStringLiteral("&Manual"), When::Always);
    Menu_Scroll_Manual->setCheckable(true);
    // A click toggles a checkable action before triggered is emitted, so StopAutoScroll sets both
    // ticks anew, even if scrolling was manual already.
    connect(Menu_Scroll_Manual, &QAction::triggered, this, [this] { scroller_.StopAutoScroll(); });
    Menu_Scroll_Auto =
        commands.command(this, "Menu_Scroll_Auto", QStringLiteral("&Automatic"), When::Always);
    Menu_Scroll_Auto->setCheckable(true);
    connect(Menu_Scroll_Auto, &QAction::triggered, this, [this] { scroller_.startAutoScroll(); });
    Menu_Go_To =
        commands.command(this, "Menu_Go_To", QStringLiteral("&Go to offset..."), When::FileOpen,
                         QKeySequence(Qt::CTRL | Qt::Key_G), CommandRegistry::KeyStops::Nothing);
    connect(Menu_Go_To, &QAction::triggered, this, &ScrollController::menuGoTo);
}

void ScrollController::connectControls() {
    controls_.ArrowUp->setPressHandler(
        [this](bool leftButton) { scroller_.arrowPressed(Arrow::Up, leftButton); });
    controls_.ArrowUp->setReleaseHandler([this] { scroller_.arrowReleased(Arrow::Up); });
    controls_.ArrowDn->setPressHandler(
        [this](bool leftButton) { scroller_.arrowPressed(Arrow::Down, leftButton); });
    controls_.ArrowDn->setReleaseHandler([this] { scroller_.arrowReleased(Arrow::Down); });
    connect(controls_.VScroll2, &QScrollBar::valueChanged, this,
            [this](int value) { scroller_.scrollBarChanged(value); });
    // setChecked does not raise clicked, so selectDirection alone never starts the lines moving.
    connect(controls_.ScrollOptUP, &QRadioButton::clicked, this,
            [this] { scroller_.scrollUpClicked(); });
    connect(controls_.ScrollOptDown, &QRadioButton::clicked, this,
            [this] { scroller_.scrollDownClicked(); });
    connect(controls_.SpeedBar, &QScrollBar::valueChanged, this,
            [this] { scroller_.speedChanged(); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        scroller_.lineStep();
        // Comes after the step, so that listeners find the view already moved; a step that failed
        // or had no document emits it too.
        emit lineTicked();
    });
}

void ScrollController::initialise() {
    QScrollBar *speed = controls_.SpeedBar;
    speed->blockSignals(true);
    // The range comes first because setValue clamps to it. The value 1500 then means a line every
    // 2000 - 1500 = 500 ms. Signals are blocked so that speedChanged does not run.
    speed->setRange(10, 2000);
    speed->setValue(1500);
    speed->setSingleStep(10);
    speed->setPageStep(100);
    speed->blockSignals(false);
    Timer1->stop();
    selectDirection(false);
}

void ScrollController::fileOpened(ViewedDocument &document) {
    scroller_.showOpenedFile(document);
    controls_.ArrowUp->setEnabled(true);
    controls_.ArrowDn->setEnabled(true);
    Menu_Scroll_Manual->setChecked(true);
    Menu_Scroll_Auto->setChecked(false);
}

void ScrollController::fileClosed() {
    scroller_.closeFile();
    controls_.ArrowUp->setEnabled(false);
    controls_.ArrowDn->setEnabled(false);
    Menu_Scroll_Manual->setChecked(true);
    Menu_Scroll_Auto->setChecked(false);
}

void ScrollController::stop() {
    Timer1->stop();
}

void ScrollController::menuGoTo() {
    // The key does not open the menu: it stops automatic scrolling itself.
    scroller_.StopAutoScrollIfActive();
    FormGoTo dialog(scroller_, window_);
    // exec runs an event loop of its own, in which Timer1 would go on ticking.
    dialog.exec();
}

void ScrollController::placeArrow(Arrow which, bool pressed) {
    (which == Arrow::Up ? controls_.ArrowUp : controls_.ArrowDn)
        ->setShift(pressed ? controls_.pressedShift : 0);
}

void ScrollController::setScrollRange(int minimum, int maximum, int smallChange, int largeChange) {
    // A smaller range can pull the value down and raise valueChanged; setUpScrollBar holds a
    // ProgramMove so that scrollBarChanged ignores it.
    controls_.VScroll2->setRange(minimum, maximum);
    controls_.VScroll2->setSingleStep(smallChange);
    controls_.VScroll2->setPageStep(largeChange);
}

void ScrollController::setScrollValue(int value) {
    // Signals stay on because viewKey relies on valueChanged to turn the page. An unchanged value
    // raises none, so scrollToEnd then calls scrollBarChanged itself.
    controls_.VScroll2->setValue(value);
}

int ScrollController::scrollValue() const {
    return controls_.VScroll2->value();
}

int ScrollController::scrollMinimum() const {
    return controls_.VScroll2->minimum();
}

int ScrollController::scrollMaximum() const {
    return controls_.VScroll2->maximum();
}

void ScrollController::startLineTimer(int intervalMs) {
    // Held arrows and automatic scrolling share this timer; a new start replaces the running
    // interval.
    Timer1->start(intervalMs);
}

void ScrollController::stopLineTimer() {
    Timer1->stop();
}

void ScrollController::setLineTimerInterval(int intervalMs) {
    // A running timer goes on with the new interval; a stopped one stays stopped.
    Timer1->setInterval(intervalMs);
}

void ScrollController::setArrowPressed(Arrow which, bool pressed) {
    (which == Arrow::Up ? controls_.ArrowUp : controls_.ArrowDn)->setPressedLook(pressed);
    placeArrow(which, pressed);
}

void ScrollController::setAutoScrollShown(bool on) {
    Menu_Scroll_Auto->setChecked(on);
    Menu_Scroll_Manual->setChecked(!on);
    for (QWidget *widget : controls_.autoOnly)
        widget->setVisible(on);
    emit autoScrollShown(on);
}

bool ScrollController::directionUpSelected() const {
    return controls_.ScrollOptUP->isChecked();
}

void ScrollController::selectDirection(bool up) {
    (up ? controls_.ScrollOptUP : controls_.ScrollOptDown)->setChecked(true);
}

int ScrollController::speedValue() const {
    return controls_.SpeedBar->value();
}

int ScrollController::speedMaximum() const {
    return controls_.SpeedBar->maximum();
}

void ScrollController::setSpeedValue(int value) {
    // Raises valueChanged and so enters speedChanged again: at 2000 it sets 1999, and the inner
    // call finds 1 ms and sets no further value.
    controls_.SpeedBar->setValue(value);
}
