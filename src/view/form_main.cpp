#include "view/form_main.h"

#include "app/error_reports.h"
#include "app/form_metrics.h"
#include "app/form_palette.h"
#include "app/goto_offset.h"
#include "app/options.h"
#include "app/start_up.h"
#include "app/view_state.h"
#include "dialogs/form_about.h"
#include "dialogs/form_help.h"
#include "dialogs/icons.h"
#include "print/form_print.h"
#include "search/form_search.h"
#include "search/search_engine.h"
#include "view/arrow_button.h"
#include "view/byte_cursor.h"
#include "view/form_goto.h"
#include "view/form_inspector.h"
#include "view/form_select_range.h"
#include "view/image_surface.h"
#include "view/line_format.h"
#include "view/page_copy.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/search_input_gate.h"
#include "view/tbox.h"
#include "view/viewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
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
#include <QWheelEvent>

#include <cassert>
#include <functional>

namespace {
constexpr QColor DarkGrey = toColour(Colour::Grey);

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

} // namespace

/// The dark grey window background with its designed lines.
class FormMain::Background final : public QWidget {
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

namespace {

/// A designed place: left, top, width and height in twips.
struct Place {
    int left, top, width, height;
    QRect rect() const { return twRect(left, top, width, height); }
};

// The places the code needs besides the table in createControls.
constexpr Place DisplayPlace = {90, 420, 8175, 3645};
constexpr Place ArrowUpPlace = {8280, 420, 315, 1815};
constexpr Place ArrowDnPlace = {8280, 2250, 315, 1815};

/// The display shows 16 rows of 65 characters: a blank, a six-digit offset
/// label and the 58 characters after it. A wider label makes a longer row.
constexpr int DisplayRows = 16;
constexpr int SmallFileLabelDigits = 6;
constexpr int rowColumns(int labelDigits) {
    return 1 + LineFormat{}.withLabelDigits(labelDigits).maxLineChars();
}
constexpr int DisplayColumns = rowColumns(SmallFileLabelDigits);

enum class LabelEdge { None, Box };

/// White text, on background when that is valid. Text from outside is shown
/// as plain text.
void styleLabel(QLabel *label, const QColor &background, LabelEdge edge, Qt::Alignment alignment) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    if (edge == LabelEdge::Box)
        label->setFrameShape(QFrame::Box);
    label->setAccessibleName(label->text().isEmpty() ? label->objectName() : label->text());
}

/// The designed sans-serif fonts map onto the platform's UI font at their sizes.
QFont uiFont(double points, bool bold = false) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
} // namespace

std::unique_ptr<ImageSurface> FormMain::makeDisplaySurface() {
    const QSize size = DisplayPlace.rect().size();
    return std::make_unique<ImageSurface>(
        size, ImageSurface::fittingFixedFont(size, DisplayColumns, DisplayRows));
}

FormMain::FormMain(ViewState &state, MessageService &messages, ImageSurface &surface,
                   Renderer &renderer, QWidget *parent)
    : QMainWindow(parent)
    , st_(state)
    , messages_(messages)
    , surface_(surface)
    , renderer_(renderer)
    , designedFont_(surface.font()) {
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
    Label6->hide();
    setAcceptDrops(true);
    // Fires once, at the end of the start-up hand-over.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &FormMain::handOverTick);
}

FormMain::~FormMain() = default;

void FormMain::attach(Viewer &viewer, Scroller &scroller, SearchEngine &search) {
    viewer_ = &viewer;
    scroller_ = &scroller;
    search_ = &search;
    cursor_ = std::make_unique<ByteCursor>(st_, scroller, renderer_, messages_);
    cursor_->setCharWidth(displayCharWidth());
    cursor_->setChangedHandler([this] { cursorChanged(); });
    scroller.setPageShownHandler([this] { cursor_->pageMoved(); });
    search.setHitShownHandler([this] { cursor_->hitShown(); });
    viewer.setFileShownHandler([this] { cursor_->fileShown(); });
}

int FormMain::displayCharWidth() const {
    return QFontMetrics(surface_.font()).horizontalAdvance(QLatin1Char('0'));
}

void FormMain::cursorChanged() {
    showCursorStatus();
    followInspector();
    emit cursorMoved();
}

void FormMain::showCursorStatus() {
    const bool shown = st_.fileOpen() && !background_->autoShown && Label6->isHidden();
    if (shown) {
        const QString text = cursorStatusText(st_.Cursor, offsetDigits(st_.Scroll.ScrollLength));
        // The window's font where the text fits the label's two lines; a
        // smaller one for a selection of billions in labels of 16 digits.
        QFont font = this->font();
        const QRect room = CursorLabel->contentsRect();
        for (double points = font.pointSizeF(); points > 5.0; points -= 0.5) {
            font.setPointSizeF(points);
            if (room.contains(
                    QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text)))
                break;
        }
        CursorLabel->setFont(font);
        CursorLabel->setText(text);
    }
    CursorLabel->setVisible(shown);
}

void FormMain::createControls() {
    createBackground();
    placeControls();
    styleLabels();
    connectDisplay();
    connectScrollControls();
}

void FormMain::createBackground() {
    background_ = new Background(this);
    background_->setObjectName(QStringLiteral("Background"));
    background_->clicked = [this] { scroller_->StopAutoScrollIfActive(); };
    background_->setFixedSize(tw(9000), tw(4680));
    // Every control on it takes the designed colours; the menus keep the desktop's.
    useDesignedPalette(background_, Colour::Grey, Colour::White);
    setCentralWidget(background_);
    // A fixed border: the window never changes its size but by minimizing (and
    // once, to fit a screen smaller than it).
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void FormMain::placeControls() {
    // Created in this order, which is also the order in which they overlap.
    Label4 = new QLabel(background_);
    Label5 = new QLabel(background_);
    Label7 = new QLabel(QStringLiteral("Auto"), background_);
    Label3 =
        new QLabel(QStringLiteral("Nibbler Version ") + QLatin1String(AppVersion), background_);
    Label6 = new QLabel(QStringLiteral("Searching"), background_);
    CursorLabel = new QLabel(background_);
    Label1 = new QLabel(QStringLiteral("Line"), background_);
    Label2 = new QLabel(QStringLiteral("Block"), background_);
    tbox_ = new Tbox(background_);
    ArrowUp = new ArrowButton(ArrowButton::Direction::Up, background_);
    ArrowDn = new ArrowButton(ArrowButton::Direction::Down, background_);
    VScroll2 = new QScrollBar(Qt::Vertical, background_);
    ScrollOptUP = new QRadioButton(QStringLiteral("Up"), background_);
    ScrollOptDown = new QRadioButton(QStringLiteral("Down"), background_);
    SpeedBar = new QScrollBar(Qt::Horizontal, background_);
    SpeedLabel = new QLabel(QStringLiteral("<--S        Scroll Speed         F-->"), background_);

    struct Placement {
        QWidget *widget;
        const char *name;
        Place place;
    };
    const Placement placements[] = {
        {Label4, "Label4", {120, 30, 5685, 315}},
        {Label5, "Label5", {5850, 30, 2385, 315}},
        {Label7, "Label7", {8280, 30, 615, 315}},
        {Label3, "Label3", {120, 4215, 2730, 345}},
        {Label6, "Label6", {3450, 4290, 3645, 255}},
        // Two lines high: a selection's text in labels of 9 digits and more
        // goes on to the second.
        {CursorLabel, "CursorLabel", {2940, 4170, 4710, 450}},
        {Label1, "Label1", {7770, 4140, 405, 225}},
        {Label2, "Label2", {7680, 4350, 525, 255}},
        {tbox_, "Tbox", DisplayPlace},
        {ArrowUp, "ArrowUp", ArrowUpPlace},
        {ArrowDn, "ArrowDn", ArrowDnPlace},
        {VScroll2, "VScroll2", {8610, 420, 315, 3645}},
        {ScrollOptUP, "ScrollOptUP", {3300, 4170, 645, 225}},
        {ScrollOptDown, "ScrollOptDown", {3300, 4410, 855, 225}},
        {SpeedBar, "SpeedBar", {4320, 4170, 2805, 255}},
        {SpeedLabel, "SpeedLabel", {4320, 4440, 2835, 225}},
    };
    for (const Placement &p : placements) {
        p.widget->setObjectName(QString::fromLatin1(p.name));
        p.widget->setGeometry(p.place.rect());
    }
}

void FormMain::styleLabels() {
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment centre = Qt::AlignHCenter;
    styleLabel(Label4, {}, LabelEdge::Box, left);
    Label4->setFont(uiFont(7.8, true));
    styleLabel(Label5, {}, LabelEdge::Box, centre);
    styleLabel(Label7, QColor::fromRgb(Colour::Green), LabelEdge::Box, centre);
    styleLabel(Label3, {}, LabelEdge::Box, centre);
    QFont label3Font = uiFont(9.6, true);
    label3Font.setItalic(true);
    Label3->setFont(label3Font);
    styleLabel(Label6, QColor::fromRgb(Colour::Red), LabelEdge::Box, centre);
    styleLabel(CursorLabel, DarkGrey, LabelEdge::None, left);
    CursorLabel->setAccessibleName(QStringLiteral("Cursor"));
    CursorLabel->setWordWrap(true);
    CursorLabel->hide();
    styleLabel(Label1, DarkGrey, LabelEdge::None, left);
    styleLabel(Label2, DarkGrey, LabelEdge::None, left);
    styleLabel(SpeedLabel, DarkGrey, LabelEdge::None, centre);
    // A click on any label stops automatic scrolling.
    for (QLabel *label :
         {Label1, Label2, Label3, Label4, Label5, Label6, Label7, SpeedLabel, CursorLabel})
        label->installEventFilter(this);
}

void FormMain::connectDisplay() {
    tbox_->setAccessibleName(QStringLiteral("Hex display"));
    assert(tbox_->size() == QSize(surface_.width(), surface_.height()) &&
           "the picture has the display's size");
    tbox_->setSurface(&surface_);
    placeSeparator(SmallFileLabelDigits);
    renderer_.setLabelDigitsHandler([this](int digits) { labelDigitsChanged(digits); });
    tbox_->setRepaintHandler([this] {
        if (!st_.Scroll.Redrawing)
            renderer_.repaintPage();
    });
    tbox_->setClickHandler([this] { displayClicked(); });
    // The wheel over the display steps lines; over the scroll bar it is the bar's.
    tbox_->setWheelHandler([this](QWheelEvent *event) {
        if (st_.fileOpen())
            scroller_->wheelLines(wheel_.take(event->angleDelta().y()));
        event->accept();
    });
    tbox_->setKeyHandler([this](QKeyEvent *event) {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (!search_->searching())
                cursor_->clearSelection();
            return true;
        }
        const std::optional<CursorKeyPress> key = cursorKeyFor(event->key(), event->modifiers());
        if (!key)
            return false;
        cursor_->key(*key);
        return true;
    });
    tbox_->setMouseHandler([this](Tbox::MouseStep step, QMouseEvent *event) {
        const QPoint at = event->position().toPoint();
        switch (step) {
        case Tbox::MouseStep::Press:
            cursor_->press(at.x(), at.y(), event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        case Tbox::MouseStep::Move:
            cursor_->dragTo(at.x(), at.y());
            return;
        case Tbox::MouseStep::Release:
            cursor_->release();
            return;
        }
    });
}

void FormMain::connectScrollControls() {
    ArrowUp->setAccessibleName(QStringLiteral("Scroll up line by line"));
    ArrowDn->setAccessibleName(QStringLiteral("Scroll down line by line"));
    ArrowUp->setPressHandler(
        [this](bool leftButton) { scroller_->arrowPressed(Arrow::Up, leftButton); });
    ArrowUp->setReleaseHandler([this] { scroller_->arrowReleased(Arrow::Up); });
    ArrowDn->setPressHandler(
        [this](bool leftButton) { scroller_->arrowPressed(Arrow::Down, leftButton); });
    ArrowDn->setReleaseHandler([this] { scroller_->arrowReleased(Arrow::Down); });

    VScroll2->setAccessibleName(QStringLiteral("Page scroll bar"));
    connect(VScroll2, &QScrollBar::valueChanged, this,
            [this](int value) { scroller_->scrollBarChanged(value); });

    connect(ScrollOptUP, &QRadioButton::clicked, this, [this] { scroller_->scrollUpClicked(); });
    connect(ScrollOptDown, &QRadioButton::clicked, this,
            [this] { scroller_->scrollDownClicked(); });

    SpeedBar->setAccessibleName(QStringLiteral("Scroll speed"));
    connect(SpeedBar, &QScrollBar::valueChanged, this, [this] { scroller_->speedChanged(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] {
        scroller_->lineStep();
        cursor_->lineTicked();
    });
}

void FormMain::placeSeparator(int labelDigits) {
    // The separator runs between the last hex digit and the first character,
    // wherever the font puts them: at its designed place when that lies
    // between them, else in the middle of the four blanks.
    const int advance = displayCharWidth();
    // The display's rows begin with a blank.
    const LineFormat format = LineFormat{}.withLabelDigits(labelDigits);
    const int hexEnd = advance * (1 + format.hexEndColumn());
    const int charsStart = advance * (1 + format.charColumn(0));
    int x = tw(5730);
    if (x < hexEnd || x > charsStart)
        x = (hexEnd + charsStart) / 2;
    tbox_->setSeparator(x, tw(30), tw(4320));
    tbox_->update();
    if (cursor_)
        cursor_->setCharWidth(advance);
}

void FormMain::labelDigitsChanged(int labelDigits) {
    // A file up to 16 MiB is drawn in the designed font; a wider label takes
    // the largest fixed-pitch font in which its longer rows fit.
    const QFont font = labelDigits <= SmallFileLabelDigits
                           ? designedFont_
                           : ImageSurface::fittingFixedFont(DisplayPlace.rect().size(),
                                                            rowColumns(labelDigits), DisplayRows);
    if (font != surface_.font()) {
        surface_.setFont(font);
        renderer_.measureDisplay();
    }
    placeSeparator(labelDigits);
}

void FormMain::createActions() {
    const auto make = [this](const char *name, const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    Menu_Open = make("Menu_Open", QStringLiteral("&Open..."));
    Menu_Close = make("Menu_Close", QStringLiteral("&Close"));
    Menu_Print = make("Menu_Print", QStringLiteral("&Print..."));
    Menu_Exit = make("Menu_Exit", QStringLiteral("E&xit"));
    Menu_Copy = make("Menu_Copy", QStringLiteral("&Copy"));
    Menu_Copy_As_Hex = make("Menu_Copy_As_Hex", QStringLiteral("&Hex"));
    Menu_Copy_As_Text = make("Menu_Copy_As_Text", QStringLiteral("&Text"));
    Menu_Copy_As_C_Array = make("Menu_Copy_As_C_Array", QStringLiteral("&C array"));
    Menu_Copy_As_Base64 = make("Menu_Copy_As_Base64", QStringLiteral("&Base64"));
    Menu_Copy_As_Hex_Dump = make("Menu_Copy_As_Hex_Dump", QStringLiteral("Hex &dump"));
    Menu_Inspector = make("Menu_Inspector", QStringLiteral("Data &inspector"));
    Menu_Select_All = make("Menu_Select_All", QStringLiteral("Select a&ll"));
    Menu_Select_Range = make("Menu_Select_Range", QStringLiteral("Select &range..."));
    Menu_Find_First = make("Menu_Find_First", QStringLiteral("&Find..."));
    Menu_Find_Next = make("Menu_Find_Next", QStringLiteral("Find &next"));
    Menu_Find_Previous = make("Menu_Find_Previous", QStringLiteral("Find &previous"));
    Menu_Count = make("Menu_Count", QStringLiteral("C&ount..."));
    Menu_Go_To = make("Menu_Go_To", QStringLiteral("&Go to offset..."));
    Menu_Scroll_Manual = make("Menu_Scroll_Manual", QStringLiteral("&Manual"));
    Menu_Scroll_Auto = make("Menu_Scroll_Auto", QStringLiteral("&Automatic"));
    Menu_Minimized = make("Menu_Minimized", QStringLiteral("Start up &minimized"));
    Menu_FileOpen = make("Menu_FileOpen", QStringLiteral("Start up with &File Open dialog"));
    Menu_Nibbler = make("Menu_Nibbler", QStringLiteral("&Controls"));
    Menu_About = make("Menu_About", QStringLiteral("&About Nibbler"));

    // The keys every desktop program has. A key does not open the item's menu,
    // so it stops automatic scrolling itself, as opening that menu does; while
    // the item is disabled its key does nothing.
    const auto key = [this](QAction *action, const QKeySequence &keys) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this] { scroller_->StopAutoScrollIfActive(); });
    };
    key(Menu_Open, QKeySequence(Qt::CTRL | Qt::Key_O));
    key(Menu_Close, QKeySequence(Qt::CTRL | Qt::Key_W));
    key(Menu_Print, QKeySequence(Qt::CTRL | Qt::Key_P));
    key(Menu_Exit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    key(Menu_Copy, QKeySequence(Qt::CTRL | Qt::Key_C));
    key(Menu_Inspector, QKeySequence(Qt::CTRL | Qt::Key_I));
    key(Menu_Select_All, QKeySequence(Qt::CTRL | Qt::Key_A));
    key(Menu_Find_First, QKeySequence(Qt::CTRL | Qt::Key_F));
    key(Menu_Nibbler, QKeySequence(Qt::Key_F1));

    connect(Menu_Open, &QAction::triggered, this, &FormMain::openFileCommand);
    connect(Menu_Close, &QAction::triggered, this, [this] { viewer_->CloseFileCommand(); });
    connect(Menu_Print, &QAction::triggered, this, [this] {
        FormPrint dialog(st_, renderer_, messages_, this);
        dialog.exec();
    });
    connect(Menu_Exit, &QAction::triggered, this, &FormMain::ExitProgram);
    connect(Menu_Find_First, &QAction::triggered, this, &FormMain::findFirst);
    Menu_Find_Next->setShortcut(Qt::Key_F3);
    Menu_Find_Next->setShortcutContext(Qt::WindowShortcut);
    connect(Menu_Find_Next, &QAction::triggered, this, &FormMain::menuFindNext);
    Menu_Find_Previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    Menu_Find_Previous->setShortcutContext(Qt::WindowShortcut);
    connect(Menu_Find_Previous, &QAction::triggered, this, &FormMain::menuFindPrevious);
    connect(Menu_Count, &QAction::triggered, this, [this] { search_->Count(); });
    Menu_Go_To->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Menu_Go_To->setShortcutContext(Qt::WindowShortcut);
    connect(Menu_Go_To, &QAction::triggered, this, &FormMain::menuGoTo);
    // F4 also runs Find next, but only while it is available.
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, [this] {
        if (Menu_Find_Next->isEnabled())
            menuFindNext();
    });
    // Copy: the selection as hex, or the page on view; Copy as: the selection.
    connect(Menu_Copy, &QAction::triggered, this, [this] { copyToClipboard(st_, messages_); });
    for (const auto &[item, format] : copyAsItems())
        connect(item, &QAction::triggered, this,
                [this, format = format] { copySelectionToClipboard(st_, messages_, format); });
    connect(Menu_Select_All, &QAction::triggered, this, [this] { cursor_->selectAll(); });
    connect(Menu_Select_Range, &QAction::triggered, this, &FormMain::menuSelectRange);
    Menu_Scroll_Manual->setCheckable(true);
    connect(Menu_Scroll_Manual, &QAction::triggered, this, [this] { scroller_->StopAutoScroll(); });
    Menu_Scroll_Auto->setCheckable(true);
    connect(Menu_Scroll_Auto, &QAction::triggered, this, [this] { scroller_->startAutoScroll(); });
    // The start-up options: the check mark flips, the file follows at once, and
    // the running program is otherwise unchanged.
    const auto option = [this](QAction *toggle, const char *name) {
        toggle->setCheckable(true);
        connect(toggle, &QAction::triggered, this, [this, name](bool checked) {
            WriteOption(st_.Settings, QString::fromLatin1(name), checked);
        });
    };
    option(Menu_Minimized, OptionMinimized);
    option(Menu_FileOpen, OptionFileOpen);
    // The inspector's item shows the window at once, and the next start
    // opens it as it was left.
    Menu_Inspector->setCheckable(true);
    connect(Menu_Inspector, &QAction::triggered, this, [this](bool checked) {
        setInspectorShown(checked);
        WriteOption(st_.Settings, QString::fromLatin1(OptionInspector), checked);
    });
    connect(Menu_Nibbler, &QAction::triggered, this, [this] { FormHelp::showHelp(this); });
    connect(Menu_About, &QAction::triggered, this, [this] { FormAbout::showAbout(this); });
}

void FormMain::createMenus() {
    const auto makeMenu = [this](const char *name, const QString &caption) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    Menu_File = makeMenu("Menu_File", QStringLiteral("&File"));
    Menu_File->addAction(Menu_Open);
    Menu_File->addSeparator();
    Menu_File->addAction(Menu_Close);
    Menu_File->addSeparator();
    Menu_File->addAction(Menu_Print);
    Menu_File->addSeparator();
    Menu_File->addAction(Menu_Exit);
    connect(Menu_File, &QMenu::aboutToShow, this, &FormMain::fileMenuOpening);

    Menu_Edit = makeMenu("Menu_Edit", QStringLiteral("&Edit"));
    Menu_Edit->addAction(Menu_Copy);
    Menu_Copy_As = Menu_Edit->addMenu(QStringLiteral("Copy &as"));
    Menu_Copy_As->setObjectName(QStringLiteral("Menu_Copy_As"));
    for (const auto &[item, format] : copyAsItems())
        Menu_Copy_As->addAction(item);
    connect(Menu_Edit, &QMenu::aboutToShow, this, &FormMain::editMenuOpening);
    Menu_Edit->addSeparator();
    Menu_Edit->addAction(Menu_Select_All);
    Menu_Edit->addAction(Menu_Select_Range);
    Menu_Edit->addSeparator();
    Menu_Edit->addAction(Menu_Inspector);

    Menu_Find = makeMenu("Menu_Find", QStringLiteral("&Search"));
    Menu_Find->addAction(Menu_Find_First);
    Menu_Find->addAction(Menu_Find_Next);
    Menu_Find->addAction(Menu_Find_Previous);
    Menu_Find->addAction(Menu_Count);
    Menu_Find->addAction(Menu_Go_To);

    Menu_Scroll = makeMenu("Menu_Scroll", QStringLiteral("Scr&oll"));
    Menu_Scroll->addAction(Menu_Scroll_Manual);
    Menu_Scroll->addAction(Menu_Scroll_Auto);

    // Opening the Options menu leaves automatic scrolling alone.
    Menu_Options = makeMenu("Menu_Options", QStringLiteral("&Options"));
    Menu_Options->addAction(Menu_Minimized);
    Menu_Options->addAction(Menu_FileOpen);

    Menu_Help = makeMenu("Menu_Help", QStringLiteral("&Help"));
    Menu_Help->addAction(Menu_Nibbler);
    Menu_Help->addAction(Menu_About);

    for (QMenu *menu : {Menu_Edit, Menu_Find, Menu_Scroll, Menu_Help})
        connect(menu, &QMenu::aboutToShow, this, [this] { scroller_->StopAutoScrollIfActive(); });
}

void FormMain::placeArrow(Arrow which, bool pressed) {
    // Pressed, the button sits 25 twips right of and below its designed place.
    const int shift = pressed ? 25 : 0;
    const Place &place = which == Arrow::Up ? ArrowUpPlace : ArrowDnPlace;
    (which == Arrow::Up ? ArrowUp : ArrowDn)
        ->setGeometry(twRect(place.left + shift, place.top + shift, place.width, place.height));
}

void FormMain::startHandOver() {
    Timer2->start(100);
}

void FormMain::handOverTick() {
    Timer2->stop();
    st_.StartUp.DeferMainInit = false;
    initialise();
}

void FormMain::initialise() {
    DisableViewControls();
    if (!isMinimized())
        centreOnScreen(this);

    const StartUpOptions options = ReadStartUpOptions(st_);
    Menu_FileOpen->setChecked(options.fileOpen);
    Menu_Minimized->setChecked(options.minimized);
    // Shown with the window, or when a minimized start is restored.
    Menu_Inspector->setChecked(readYesOption(st_.Settings, QString::fromLatin1(OptionInspector)));

    renderer_.clearDisplay();
    setFileLabels({}, {});
    st_.StartUp.DroppedFileName.clear();
    st_.View.OpenFileName.clear();
    st_.StartUp.OpenFromCommand = false;
    viewer_->setCommandLine(commandLine_);

    renderer_.measureDisplay();
    st_.Display.BackColour = Colour::White;
    st_.Display.PrintableLow = 32;
    st_.Display.PrintableHigh = 127;

    SpeedBar->blockSignals(true);
    SpeedBar->setRange(10, 2000);
    SpeedBar->setValue(1500);
    SpeedBar->setSingleStep(10);
    SpeedBar->setPageStep(100);
    SpeedBar->blockSignals(false);
    Timer1->stop();
    selectDirection(false);

    switch (startUpEnd(st_, options)) {
    case StartUpEnd::ShowMinimized:
        showMinimized();
        return;
    case StartUpEnd::Show:
        showNormally();
        return;
    case StartUpEnd::ShowThenOpenPending:
    case StartUpEnd::ShowThenOpenWithDialog:
        showNormally();
        openFileCommand();
        return;
    }
}

void FormMain::showNormally() {
    const IgnoreScrollChanges showing(st_);
    show();
    if (Menu_Inspector->isChecked())
        setInspectorShown(true);
    // The display is first in the tab order: its keys work from the start.
    tbox_->setFocus(Qt::OtherFocusReason);
}

void FormMain::openFileCommand() {
    viewer_->OpenFileCommand();
    // The first open after the start is the command line's: its --offset.
    const PendingGoTo pending = takePendingGoToOffset(st_);
    if (!pending.pending)
        return;
    if (pending.offset)
        scroller_->goToOffset(*pending.offset);
    else
        reportInvalidOffset(messages_);
}

void FormMain::ExitProgram() {
    viewer_->closeFile();
    Timer1->stop();
    // Hidden, not closed: the next start opens the inspector left open.
    if (inspector_)
        inspector_->hide();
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
    if (event->type() != QEvent::WindowStateChange || st_.StartUp.DeferMainInit)
        return;
    if (isMinimized()) {
        wasMinimized_ = true;
        viewer_->windowMinimized();
    } else if (wasMinimized_) {
        wasMinimized_ = false;
        // A file dropped on the minimized window opens instead of the command
        // line's: the command line's offset is not for it.
        if (!st_.StartUp.DroppedFileName.isEmpty())
            st_.StartUp.PendingGoToOffset.clear();
        if (Menu_Inspector->isChecked())
            setInspectorShown(true);
        viewer_->windowRestored();
    }
}

namespace {
/// The local paths of a drag, in their order; links to elsewhere are left out.
QList<QByteArray> localPaths(const QMimeData &mime) {
    QList<QByteArray> paths;
    for (const QUrl &url : mime.urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()));
    return paths;
}
} // namespace

void FormMain::dragEnterEvent(QDragEnterEvent *event) {
    if (localPaths(*event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void FormMain::dropEvent(QDropEvent *event) {
    const QList<QByteArray> paths = localPaths(*event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (viewer_->collectsDrops()) {
        viewer_->filesDropped(paths);
        return;
    }
    // Opened once the drop has ended: a message about the file must not keep
    // the program it was dragged from waiting for the drop's answer.
    QMetaObject::invokeMethod(
        this, [this, paths] { openDrop(paths); }, Qt::QueuedConnection);
}

void FormMain::openDrop(const QList<QByteArray> &paths) {
    // As File > Open would: opening the File menu stops automatic scrolling.
    scroller_->StopAutoScrollIfActive();
    // The command line's offset is not for a dropped file.
    st_.StartUp.PendingGoToOffset.clear();
    viewer_->filesDropped(paths);
}

bool FormMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel *>(watched))
        scroller_->StopAutoScrollIfActive();
    return QMainWindow::eventFilter(watched, event);
}

void FormMain::fileMenuOpening() {
    scroller_->StopAutoScrollIfActive();
    Menu_Close->setEnabled(st_.fileOpen());
    Menu_Print->setEnabled(st_.fileOpen());
}

void FormMain::editMenuOpening() {
    // Without a selection there is nothing to copy as: the items say so.
    for (const auto &[item, format] : copyAsItems())
        item->setEnabled(st_.Cursor.Selection.has_value());
}

std::array<std::pair<QAction *, CopyFormat>, 5> FormMain::copyAsItems() const {
    return {{{Menu_Copy_As_Hex, CopyFormat::Hex},
             {Menu_Copy_As_Text, CopyFormat::Text},
             {Menu_Copy_As_C_Array, CopyFormat::CArray},
             {Menu_Copy_As_Base64, CopyFormat::Base64},
             {Menu_Copy_As_Hex_Dump, CopyFormat::HexDump}}};
}

void FormMain::displayClicked() {
    if (!st_.Scroll.AutoScrollOn)
        return;
    Timer1->stop();
    scroller_->StopAutoScroll();
}

void FormMain::menuFindNext() {
    // The find dialog is modal, so none is open when Find next runs.
    continueFromCursor(true);
    search_->FindNext();
}

void FormMain::menuFindPrevious() {
    continueFromCursor(false);
    search_->FindPrevious();
}

void FormMain::continueFromCursor(bool forward) {
    if (st_.fileOpen() && cursor_->movedSinceHit())
        search_->continueFrom(st_.Cursor.CursorOffset, forward ? SearchEngine::Direction::Forward
                                                               : SearchEngine::Direction::Backward);
}

void FormMain::menuSelectRange() {
    FormSelectRange dialog(*cursor_, this);
    dialog.exec();
}

void FormMain::menuGoTo() {
    // The shortcut does not open the menu: it stops automatic scrolling itself.
    scroller_->StopAutoScrollIfActive();
    FormGoTo dialog(*scroller_, this);
    dialog.exec();
}

void FormMain::setInspectorShown(bool shown) {
    if (!shown) {
        if (inspector_)
            inspector_->hide();
        return;
    }
    if (!inspector_) {
        inspector_ = new FormInspector(st_, messages_, this);
        connect(inspector_, &FormInspector::closedByUser, this, [this] {
            Menu_Inspector->setChecked(false);
            WriteOption(st_.Settings, QString::fromLatin1(OptionInspector), false);
        });
    }
    inspector_->show(); // follows the cursor
}

void FormMain::followInspector() {
    if (inspector_)
        inspector_->follow();
}

void FormMain::findFirst() {
    FormSearch dialog(st_.Search, *search_, messages_, *this, this);
    dialog.exec();
}

// ViewerUi, MenuUi, ScrollUi and BusyUi

void FormMain::EnableViewControls() {
    // As the File menu sets them when it opens, for their keys.
    Menu_Close->setEnabled(true);
    Menu_Print->setEnabled(true);
    Menu_Edit->menuAction()->setEnabled(true);
    Menu_Copy->setEnabled(true);
    Menu_Select_All->setEnabled(true);
    Menu_Select_Range->setEnabled(true);
    ArrowUp->setEnabled(true);
    ArrowDn->setEnabled(true);
    Menu_Find->menuAction()->setEnabled(true);
    Menu_Find_First->setEnabled(true);
    Menu_Go_To->setEnabled(true);
    Menu_Scroll->menuAction()->setEnabled(true);
    Menu_Scroll_Manual->setChecked(true);
    Menu_Scroll_Auto->setChecked(false);
}

void FormMain::DisableViewControls() {
    showCursorStatus();
    Menu_Close->setEnabled(false);
    Menu_Print->setEnabled(false);
    Menu_Edit->menuAction()->setEnabled(false);
    Menu_Copy->setEnabled(false);
    Menu_Select_All->setEnabled(false);
    Menu_Select_Range->setEnabled(false);
    ArrowUp->setEnabled(false);
    ArrowDn->setEnabled(false);
    Menu_Find->menuAction()->setEnabled(false);
    Menu_Find_First->setEnabled(false);
    Menu_Find_Next->setEnabled(false);
    Menu_Find_Previous->setEnabled(false);
    Menu_Count->setEnabled(false);
    Menu_Go_To->setEnabled(false);
    Menu_Scroll->menuAction()->setEnabled(false);
    Menu_Scroll_Manual->setChecked(true);
    Menu_Scroll_Auto->setChecked(false);
}

void FormMain::setFindNextEnabled(bool enabled) {
    Menu_Find_Next->setEnabled(enabled);
    Menu_Find_Previous->setEnabled(enabled);
    Menu_Count->setEnabled(enabled);
}

void FormMain::setFileLabels(const QString &name, const QString &size) {
    Label4->setText(name);
    Label5->setText(size);
    Label4->repaint();
    Label5->repaint();
    // Set at every open and close and whenever the file's length changes.
    followInspector();
}

void FormMain::setSearchLabelVisible(bool visible) {
    Label6->setVisible(visible);
    showCursorStatus();
    Label6->repaint();
}

void FormMain::setSearchLabelText(const QString &text) {
    Label6->setText(text);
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
    VScroll2->setRange(minimum, maximum);
    VScroll2->setSingleStep(smallChange);
    VScroll2->setPageStep(largeChange);
}

void FormMain::setScrollValue(int value) {
    VScroll2->setValue(value);
}

int FormMain::scrollValue() const {
    return VScroll2->value();
}

int FormMain::scrollMinimum() const {
    return VScroll2->minimum();
}

int FormMain::scrollMaximum() const {
    return VScroll2->maximum();
}

bool FormMain::chooseOpenFile(QByteArray &path, QString &title) {
    // Qt's own dialog: a desktop's native one may record the choice in the
    // user's list of recent files. Read-only, it can only choose: no rename,
    // delete or new folder from a viewer that never changes a file.
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open file"), QString(), QStringLiteral("All files (*)"), nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen);
    title = QFileInfo(chosen).fileName();
    return true;
}

void FormMain::processPendingEvents() {
    if (!search_ || !search_->searching()) {
        QCoreApplication::processEvents();
        return;
    }
    // A press on the display or on the busy label cancels the search, as Escape does.
    SearchInputGate gate(*this, [this] { search_->cancelSearch(); }, {tbox_, Label6});
    gate.processEvents();
}

void FormMain::startLineTimer(int intervalMs) {
    Timer1->start(intervalMs);
}

void FormMain::stopLineTimer() {
    Timer1->stop();
}

void FormMain::setLineTimerInterval(int intervalMs) {
    Timer1->setInterval(intervalMs);
}

void FormMain::setArrowPressed(Arrow which, bool pressed) {
    (which == Arrow::Up ? ArrowUp : ArrowDn)->setPressedLook(pressed);
    placeArrow(which, pressed);
}

void FormMain::setAutoScrollShown(bool on) {
    Menu_Scroll_Auto->setChecked(on);
    Menu_Scroll_Manual->setChecked(!on);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{Label7, ScrollOptUP, ScrollOptDown, SpeedBar, SpeedLabel})
        widget->setVisible(on);
    background_->autoShown = on;
    background_->update();
    showCursorStatus();
}

bool FormMain::directionUpSelected() const {
    return ScrollOptUP->isChecked();
}

void FormMain::selectDirection(bool up) {
    (up ? ScrollOptUP : ScrollOptDown)->setChecked(true);
}

int FormMain::speedValue() const {
    return SpeedBar->value();
}

int FormMain::speedMaximum() const {
    return SpeedBar->maximum();
}

void FormMain::setSpeedValue(int value) {
    SpeedBar->setValue(value);
}
