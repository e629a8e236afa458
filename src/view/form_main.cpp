#include "view/form_main.h"

#include "app/form_metrics.h"
#include "app/message_service.h"
#include "app/options.h"
#include "app/view_state.h"
#include "dialogs/form_about.h"
#include "dialogs/form_help.h"
#include "dialogs/icons.h"
#include "print/form_print.h"
#include "search/form_search.h"
#include "search/search_engine.h"
#include "view/arrow_button.h"
#include "view/image_surface.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/tbox.h"
#include "view/viewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {
const QColor DarkGrey = QColor::fromRgb(Colour::Grey);

/// A designed line of the window background: from (x1, y1) to (x2, y2) in twips.
struct BackgroundLine {
    int x1, y1, x2, y2, width;
    bool autoOnly; ///< shown only during automatic scrolling
};

// The white edges of the labels and the leaders from "Line" and "Block".
constexpr BackgroundLine BackgroundLines[] = {
    {120, 30, 120, 330, 1, false},      // Line9
    {120, 330, 5790, 330, 1, false},    // Line2
    {5850, 30, 5850, 340, 1, false},    // Line11
    {5850, 330, 8220, 330, 1, false},   // Line10
    {8280, 30, 8280, 330, 1, true},     // Line12
    {8280, 330, 8880, 330, 1, true},    // Line13
    {120, 4230, 120, 4575, 1, false},   // Line7
    {120, 4560, 2820, 4560, 1, false},  // Line8
    {8250, 4290, 8400, 4290, 2, false}, // Line3
    {8430, 4290, 8430, 4080, 2, false}, // Line4
    {8250, 4470, 8740, 4470, 2, false}, // Line5
    {8760, 4080, 8760, 4470, 2, false}, // Line6
};

/// The dark grey window background with its designed lines.
class Background final : public QWidget {
public:
    using QWidget::QWidget;
    bool autoShown = false;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), DarkGrey);
        for (const BackgroundLine &line : BackgroundLines) {
            if (line.autoOnly && !autoShown)
                continue;
            painter.setPen(QPen(Qt::white, line.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(tw(line.x1), tw(line.y1), tw(line.x2), tw(line.y2));
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (clicked)
            clicked();
        QWidget::mousePressEvent(event);
    }
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry,
                  const QColor &background, bool border, Qt::Alignment alignment) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    if (border)
        label->setFrameShape(QFrame::Box);
    label->setAccessibleName(text.isEmpty() ? QString::fromLatin1(name) : text);
    return label;
}

/// The designed sans-serif fonts map onto the platform's UI font at their sizes.
QFont uiFont(double points, bool bold = false) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
} // namespace

FormMain::FormMain(ViewState &state, MessageService &messages, FileSystem &files, QWidget *parent)
    : QMainWindow(parent)
    , st_(state)
    , messages_(messages)
    , files_(files) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromLatin1(ViewState::AppName));
    // A fixed single border with a minimize button and no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(uiFont(7.8));
    setWindowIcon(nibblerIcon());
    createControls();
    createActions();
    createMenus();
    setAutoScrollShown(false);
    labels_[6]->hide();
    setAcceptDrops(true);
    // Fires once, at the end of the start-up hand-over.
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setSingleShot(true);
    connect(timer2_, &QTimer::timeout, this, &FormMain::handOverTick);
}

FormMain::~FormMain() = default;

void FormMain::createControls() {
    auto *background = new Background(this);
    background->setObjectName(QStringLiteral("Background"));
    background->clicked = [this] { scroller_->StopAutoScrollIfActive(); };
    background_ = background;
    background_->setFixedSize(tw(9000), tw(4680));
    setCentralWidget(background_);
    // A fixed border: the window never changes its size but by minimizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment centre = Qt::AlignHCenter;
    labels_[4] = makeLabel(background_, "Label4", {}, twRect(120, 30, 5685, 315), {}, true, left);
    labels_[4]->setFont(uiFont(7.8, true));
    labels_[5] =
        makeLabel(background_, "Label5", {}, twRect(5850, 30, 2385, 315), {}, true, centre);
    labels_[7] = makeLabel(background_, "Label7", QStringLiteral("Auto"),
                           twRect(8280, 30, 615, 315), QColor::fromRgb(0x008000), true, centre);
    labels_[3] = makeLabel(background_, "Label3", QStringLiteral("Nibbler Version 1.3"),
                           twRect(120, 4215, 2730, 345), {}, true, centre);
    QFont label3Font = uiFont(9.6, true);
    label3Font.setItalic(true);
    labels_[3]->setFont(label3Font);
    labels_[6] =
        makeLabel(background_, "Label6", QStringLiteral("Searching"), twRect(3450, 4290, 3645, 255),
                  QColor::fromRgb(Colour::Red), true, centre);
    labels_[1] = makeLabel(background_, "Label1", QStringLiteral("Line"),
                           twRect(7770, 4140, 405, 225), DarkGrey, false, left);
    labels_[2] = makeLabel(background_, "Label2", QStringLiteral("Block"),
                           twRect(7680, 4350, 525, 255), DarkGrey, false, left);
    for (QLabel *label : labels_)
        if (label)
            label->installEventFilter(this);

    // The display: 16 rows of 65 characters.
    tbox_ = new Tbox(background_);
    tbox_->setObjectName(QStringLiteral("Tbox"));
    tbox_->setAccessibleName(QStringLiteral("Hex display"));
    tbox_->setGeometry(twRect(90, 420, 8175, 3645));
    surface_ = std::make_unique<ImageSurface>(
        tbox_->size(), ImageSurface::fittingFixedFont(tbox_->size(), 65, 16));
    tbox_->setSurface(surface_.get());
    renderer_ = std::make_unique<Renderer>(st_, *surface_, messages_);
    viewer_ = std::make_unique<Viewer>(st_, *renderer_, files_, messages_, *this);
    scroller_ = std::make_unique<Scroller>(st_, *renderer_, messages_, *this);
    search_ = std::make_unique<SearchEngine>(st_, *renderer_, messages_, *this);

    // The separator between the hex and the character columns lies between
    // the last hex digit and the first character, wherever the font puts them.
    const int advance = QFontMetrics(surface_->font()).horizontalAdvance(QLatin1Char('0'));
    int separatorX = tw(5730);
    if (separatorX < advance * 45 || separatorX > advance * 49)
        separatorX = advance * 47;
    tbox_->setSeparator(separatorX, tw(30), tw(4320));
    renderer_->setSeparator(separatorX, tw(4320));
    tbox_->setRepaintHandler([this] {
        if (!st_.Redrawing)
            renderer_->repaintPage();
    });
    tbox_->setClickHandler([this] { displayClicked(); });

    arrowUp_ = new ArrowButton(ArrowButton::Direction::Up, background_);
    arrowUp_->setObjectName(QStringLiteral("ArrowUp"));
    arrowUp_->setAccessibleName(QStringLiteral("Scroll up line by line"));
    arrowDn_ = new ArrowButton(ArrowButton::Direction::Down, background_);
    arrowDn_->setObjectName(QStringLiteral("ArrowDn"));
    arrowDn_->setAccessibleName(QStringLiteral("Scroll down line by line"));
    placeArrow(Arrow::Up, false);
    placeArrow(Arrow::Down, false);
    arrowUp_->setPressHandler(
        [this](bool leftButton) { scroller_->arrowPressed(Arrow::Up, leftButton); });
    arrowUp_->setReleaseHandler([this] { scroller_->arrowReleased(Arrow::Up); });
    arrowDn_->setPressHandler(
        [this](bool leftButton) { scroller_->arrowPressed(Arrow::Down, leftButton); });
    arrowDn_->setReleaseHandler([this] { scroller_->arrowReleased(Arrow::Down); });

    vscroll_ = new QScrollBar(Qt::Vertical, background_);
    vscroll_->setObjectName(QStringLiteral("VScroll2"));
    vscroll_->setAccessibleName(QStringLiteral("Page scroll bar"));
    vscroll_->setGeometry(twRect(8610, 420, 315, 3645));
    connect(vscroll_, &QScrollBar::valueChanged, this,
            [this](int value) { scroller_->scrollBarChanged(value); });
    // The wheel over the display moves the view as the same wheel over the scroll bar.
    tbox_->setWheelHandler([this](QWheelEvent *event) {
        if (vscroll_->isEnabled())
            QCoreApplication::sendEvent(vscroll_, event);
    });

    const auto optionPalette = [](QWidget *widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Window, DarkGrey);
        widget->setPalette(palette);
    };
    scrollOptUp_ = new QRadioButton(QStringLiteral("Up"), background_);
    scrollOptUp_->setObjectName(QStringLiteral("ScrollOptUP"));
    scrollOptUp_->setGeometry(twRect(3300, 4170, 645, 225));
    optionPalette(scrollOptUp_);
    scrollOptDown_ = new QRadioButton(QStringLiteral("Down"), background_);
    scrollOptDown_->setObjectName(QStringLiteral("ScrollOptDown"));
    scrollOptDown_->setGeometry(twRect(3300, 4410, 855, 225));
    optionPalette(scrollOptDown_);
    connect(scrollOptUp_, &QRadioButton::clicked, this, [this] { scroller_->scrollUpClicked(); });
    connect(scrollOptDown_, &QRadioButton::clicked, this,
            [this] { scroller_->scrollDownClicked(); });

    speedBar_ = new QScrollBar(Qt::Horizontal, background_);
    speedBar_->setObjectName(QStringLiteral("SpeedBar"));
    speedBar_->setAccessibleName(QStringLiteral("Scroll speed"));
    speedBar_->setGeometry(twRect(4320, 4170, 2805, 255));
    connect(speedBar_, &QScrollBar::valueChanged, this, [this] { scroller_->speedChanged(); });
    speedLabel_ = makeLabel(background_, "SpeedLabel",
                            QStringLiteral("<--S        Scroll Speed         F-->"),
                            twRect(4320, 4440, 2835, 225), DarkGrey, false, centre);
    speedLabel_->installEventFilter(this);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &QTimer::timeout, this, [this] { scroller_->lineStep(); });
}

void FormMain::createActions() {
    const auto add = [this](const char *name, const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(add("Menu_Open", QStringLiteral("&Open...")), &QAction::triggered, this,
            [this] { viewer_->OpenFileCommand(); });
    connect(add("Menu_Close", QStringLiteral("&Close")), &QAction::triggered, this,
            [this] { viewer_->CloseFileCommand(); });
    connect(add("Menu_Print", QStringLiteral("&Print...")), &QAction::triggered, this, [this] {
        FormPrint dialog(st_, *renderer_, messages_, this);
        dialog.exec();
    });
    connect(add("Menu_Exit", QStringLiteral("E&xit")), &QAction::triggered, this,
            &FormMain::ExitProgram);
    connect(add("Menu_Find_First", QStringLiteral("&Find...")), &QAction::triggered, this,
            &FormMain::findFirst);
    QAction *findNextAction = add("Menu_Find_Next", QStringLiteral("Find &next"));
    findNextAction->setShortcut(Qt::Key_F3);
    findNextAction->setShortcutContext(Qt::WindowShortcut);
    connect(findNextAction, &QAction::triggered, this, &FormMain::findNext);
    // F4 also runs Find next, but only while it is available.
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, [this, findNextAction] {
        if (findNextAction->isEnabled())
            findNext();
    });
    QAction *manual = add("Menu_Scroll_Manual", QStringLiteral("&Manual"));
    manual->setCheckable(true);
    connect(manual, &QAction::triggered, this, [this] { scroller_->StopAutoScroll(); });
    QAction *automatic = add("Menu_Scroll_Auto", QStringLiteral("&Automatic"));
    automatic->setCheckable(true);
    connect(automatic, &QAction::triggered, this, [this] { scroller_->startAutoScroll(); });
    // The start-up options: the check mark flips, the file follows at once, and
    // the running program is otherwise unchanged.
    const auto option = [this, &add](const char *name, const QString &caption, const char *key) {
        QAction *toggle = add(name, caption);
        toggle->setCheckable(true);
        connect(toggle, &QAction::triggered, this,
                [this, key](bool checked) { WriteOption(st_, QString::fromLatin1(key), checked); });
    };
    option("Menu_Minimized", QStringLiteral("Start up &minimized"), OptionMinimized);
    option("Menu_FileOpen", QStringLiteral("Start up with &File Open dialog"), OptionFileOpen);
    connect(add("Menu_Nibbler", QStringLiteral("&Controls")), &QAction::triggered, this,
            [this] { FormHelp::showHelp(this); });
    connect(add("Menu_About", QStringLiteral("&About Nibbler")), &QAction::triggered, this,
            [this] { FormAbout::showAbout(this); });
}

void FormMain::createMenus() {
    const auto makeMenu = [this](const char *name, const QString &caption) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    menuFile_ = makeMenu("Menu_File", QStringLiteral("&File"));
    menuFile_->addAction(action("Menu_Open"));
    menuFile_->addSeparator();
    menuFile_->addAction(action("Menu_Close"));
    menuFile_->addSeparator();
    menuFile_->addAction(action("Menu_Print"));
    menuFile_->addSeparator();
    menuFile_->addAction(action("Menu_Exit"));
    connect(menuFile_, &QMenu::aboutToShow, this, &FormMain::fileMenuOpening);

    menuFind_ = makeMenu("Menu_Find", QStringLiteral("&Search"));
    menuFind_->addAction(action("Menu_Find_First"));
    menuFind_->addAction(action("Menu_Find_Next"));

    menuScroll_ = makeMenu("Menu_Scroll", QStringLiteral("Scr&oll"));
    menuScroll_->addAction(action("Menu_Scroll_Manual"));
    menuScroll_->addAction(action("Menu_Scroll_Auto"));

    // Opening the Options menu leaves automatic scrolling alone.
    menuOptions_ = makeMenu("Menu_Options", QStringLiteral("&Options"));
    menuOptions_->addAction(action("Menu_Minimized"));
    menuOptions_->addAction(action("Menu_FileOpen"));

    menuHelp_ = makeMenu("Menu_Help", QStringLiteral("&Help"));
    menuHelp_->addAction(action("Menu_Nibbler"));
    menuHelp_->addAction(action("Menu_About"));

    for (QMenu *menu : {menuFind_, menuScroll_, menuHelp_})
        connect(menu, &QMenu::aboutToShow, this, [this] { scroller_->StopAutoScrollIfActive(); });
}

QAction *FormMain::action(const char *name) const {
    return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QMenu *FormMain::menu(const char *name) const {
    return findChild<QMenu *>(QString::fromLatin1(name));
}

ArrowButton *FormMain::arrow(Arrow which) const {
    return which == Arrow::Up ? arrowUp_ : arrowDn_;
}

QLabel *FormMain::label(int number) const {
    return number >= 1 && number <= 7 ? labels_[number] : nullptr;
}

void FormMain::placeArrow(Arrow which, bool pressed) {
    // Pressed, the button sits 25 twips right of and below its designed place.
    const int shift = pressed ? 25 : 0;
    if (which == Arrow::Up)
        arrowUp_->setGeometry(twRect(8280 + shift, 420 + shift, 315, 1815));
    else
        arrowDn_->setGeometry(twRect(8280 + shift, 2250 + shift, 315, 1815));
}

void FormMain::startHandOver() {
    timer2_->start(100);
}

void FormMain::handOverTick() {
    timer2_->stop();
    st_.DeferMainInit = false;
    initialise();
}

void FormMain::initialise() {
    DisableViewControls();
    if (!isMinimized())
        centreOnScreen(this);

    action("Menu_FileOpen")->setChecked(false);
    action("Menu_Minimized")->setChecked(false);
    if (readYesOption(st_, QString::fromLatin1(OptionFileOpen)))
        action("Menu_FileOpen")->setChecked(true);
    if (readYesOption(st_, QString::fromLatin1(OptionMinimized))) {
        action("Menu_Minimized")->setChecked(true);
        st_.StartMinimized = true;
    }

    renderer_->clearDisplay();
    setFileLabels({}, {});
    st_.DroppedFileName.clear();
    st_.OpenFileName.clear();
    st_.OpenFromCommand = false;
    viewer_->setCommandLine(commandLine_);

    renderer_->measureDisplay();
    st_.BackColour = Colour::White;
    st_.PrintableLow = 32;
    st_.PrintableHigh = 127;

    speedBar_->blockSignals(true);
    speedBar_->setRange(10, 2000);
    speedBar_->setValue(1500);
    speedBar_->setSingleStep(10);
    speedBar_->setPageStep(100);
    speedBar_->blockSignals(false);
    timer1_->stop();
    selectDirection(false);

    if (st_.StartMinimized) {
        showMinimized();
        return;
    }
    st_.IgnoreScrollChange = true;
    show();
    st_.IgnoreScrollChange = false;

    if (st_.OpenFromCommand || action("Menu_FileOpen")->isChecked())
        viewer_->OpenFileCommand();
}

void FormMain::ExitProgram() {
    viewer_->closeFile();
    timer1_->stop();
    hide();
    emit exitRequested();
}

void FormMain::closeEvent(QCloseEvent *event) {
    scroller_->StopAutoScrollIfActive();
    event->ignore();
    ExitProgram();
}

void FormMain::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || st_.DeferMainInit)
        return;
    if (isMinimized()) {
        wasMinimized_ = true;
        viewer_->windowMinimized();
    } else if (wasMinimized_) {
        wasMinimized_ = false;
        viewer_->windowRestored();
    }
}

void FormMain::dragEnterEvent(QDragEnterEvent *event) {
    // Files are taken only while the window is minimized.
    if (viewer_->acceptsDrops() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FormMain::dropEvent(QDropEvent *event) {
    if (!viewer_->acceptsDrops()) {
        event->ignore();
        return;
    }
    QList<QByteArray> paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()));
    viewer_->filesDropped(paths);
    event->acceptProposedAction();
}

bool FormMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel *>(watched))
        scroller_->StopAutoScrollIfActive();
    return QMainWindow::eventFilter(watched, event);
}

void FormMain::fileMenuOpening() {
    scroller_->StopAutoScrollIfActive();
    action("Menu_Close")->setEnabled(st_.fileOpen());
    action("Menu_Print")->setEnabled(st_.fileOpen());
}

void FormMain::displayClicked() {
    if (!st_.AutoScrollOn)
        return;
    timer1_->stop();
    scroller_->StopAutoScroll();
}

void FormMain::findNext() {
    // The find dialog is modal, so none is open when Find next runs.
    search_->FindNext();
}

void FormMain::findFirst() {
    FormSearch dialog(st_, *search_, messages_, *this, this);
    dialog.exec();
}

// ViewerUi

void FormMain::EnableViewControls() {
    arrowUp_->setEnabled(true);
    arrowDn_->setEnabled(true);
    menuFind_->menuAction()->setEnabled(true);
    action("Menu_Find_First")->setEnabled(true);
    menuScroll_->menuAction()->setEnabled(true);
    action("Menu_Scroll_Manual")->setChecked(true);
    action("Menu_Scroll_Auto")->setChecked(false);
}

void FormMain::DisableViewControls() {
    arrowUp_->setEnabled(false);
    arrowDn_->setEnabled(false);
    menuFind_->menuAction()->setEnabled(false);
    action("Menu_Find_First")->setEnabled(false);
    action("Menu_Find_Next")->setEnabled(false);
    menuScroll_->menuAction()->setEnabled(false);
    action("Menu_Scroll_Manual")->setChecked(true);
    action("Menu_Scroll_Auto")->setChecked(false);
}

void FormMain::setFindNextEnabled(bool enabled) {
    action("Menu_Find_Next")->setEnabled(enabled);
}

void FormMain::setFileLabels(const QString &name, const QString &size) {
    labels_[4]->setText(name);
    labels_[5]->setText(size);
    labels_[4]->repaint();
    labels_[5]->repaint();
}

void FormMain::setSearchLabelVisible(bool visible) {
    labels_[6]->setVisible(visible);
    labels_[6]->repaint();
}

void FormMain::setSearchLabelText(const QString &text) {
    labels_[6]->setText(text);
}

void FormMain::setBusyCursor(bool busy) {
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FormMain::setCaption(const QString &caption) {
    setWindowTitle(caption);
}

void FormMain::setScrollRange(int minimum, int maximum, int smallChange, int largeChange) {
    vscroll_->setRange(minimum, maximum);
    vscroll_->setSingleStep(smallChange);
    vscroll_->setPageStep(largeChange);
}

void FormMain::setScrollValue(int value) {
    vscroll_->setValue(value);
}

int FormMain::scrollValue() const {
    return vscroll_->value();
}

int FormMain::scrollMinimum() const {
    return vscroll_->minimum();
}

int FormMain::scrollMaximum() const {
    return vscroll_->maximum();
}

bool FormMain::chooseOpenFile(QByteArray &path, QString &title) {
    // Qt's own dialog: a desktop's native one may record the choice in the
    // user's list of recent files.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open file"),
                                                        QString(), QStringLiteral("All files (*)"),
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen);
    title = QFileInfo(chosen).fileName();
    return true;
}

void FormMain::processPendingEvents() {
    QCoreApplication::processEvents();
}

void FormMain::startLineTimer(int intervalMs) {
    timer1_->start(intervalMs);
}

void FormMain::stopLineTimer() {
    timer1_->stop();
}

void FormMain::setLineTimerInterval(int intervalMs) {
    timer1_->setInterval(intervalMs);
}

void FormMain::setArrowPressed(Arrow which, bool pressed) {
    arrow(which)->setPressedLook(pressed);
    placeArrow(which, pressed);
}

void FormMain::setAutoScrollShown(bool on) {
    action("Menu_Scroll_Auto")->setChecked(on);
    action("Menu_Scroll_Manual")->setChecked(!on);
    for (QWidget *widget : std::initializer_list<QWidget *>{labels_[7], scrollOptUp_,
                                                            scrollOptDown_, speedBar_, speedLabel_})
        widget->setVisible(on);
    static_cast<Background *>(background_)->autoShown = on;
    background_->update();
}

bool FormMain::directionUpSelected() const {
    return scrollOptUp_->isChecked();
}

void FormMain::selectDirection(bool up) {
    (up ? scrollOptUp_ : scrollOptDown_)->setChecked(true);
}

int FormMain::speedValue() const {
    return speedBar_->value();
}

int FormMain::speedMaximum() const {
    return speedBar_->maximum();
}

void FormMain::setSpeedValue(int value) {
    speedBar_->setValue(value);
}
