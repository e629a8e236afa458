#include "view/form_main.h"

#include "app/app_identity.h"
#include "app/form_metrics.h"
#include "app/form_palette.h"
#include "dialogs/icons.h"
#include "view/arrow_button.h"
#include "view/command_registry.h"
#include "view/image_surface.h"
#include "view/line_format.h"
#include "view/tbox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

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
    /// A press anywhere on it.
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
/// label and the 58 characters after it.
constexpr int DisplayRows = 16;
constexpr int DisplayColumns = 1 + LineFormat{}.maxLineChars();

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

FormMain::FormMain(QWidget *parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromLatin1(AppName));
    // A fixed single border with a minimize button and no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(uiFont(7.8));
    setWindowIcon(nibblerIcon());
    createBackground();
    placeControls();
    styleLabels();
    tbox_->setAccessibleName(QStringLiteral("Hex display"));
    ArrowUp->setAccessibleName(QStringLiteral("Scroll up line by line"));
    ArrowDn->setAccessibleName(QStringLiteral("Scroll down line by line"));
    VScroll2->setAccessibleName(QStringLiteral("Page scroll bar"));
    SpeedBar->setAccessibleName(QStringLiteral("Scroll speed"));
    Label6->hide();
    setAcceptDrops(true);
    // Fires once, at the end of the start-up hand-over.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &FormMain::handOverTick);
}

FormMain::~FormMain() = default;

ScrollControls FormMain::scrollControls() const {
    ScrollControls controls;
    controls.VScroll2 = VScroll2;
    controls.ArrowUp = ArrowUp;
    controls.ArrowDn = ArrowDn;
    controls.ScrollOptUP = ScrollOptUP;
    controls.ScrollOptDown = ScrollOptDown;
    controls.SpeedBar = SpeedBar;
    controls.autoOnly = {Label7, ScrollOptUP, ScrollOptDown, SpeedBar, SpeedLabel};
    controls.arrowUpPlace = ArrowUpPlace.rect();
    controls.arrowDnPlace = ArrowDnPlace.rect();
    // Pressed, the button sits 25 twips right of and below its designed place.
    controls.pressedShift = tw(25);
    return controls;
}

void FormMain::createBackground() {
    background_ = new Background(this);
    background_->setObjectName(QStringLiteral("Background"));
    background_->clicked = [this] { emit stopAutoScrolling(); };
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

void FormMain::createMenus(const MenuItems &items, CommandRegistry &commands) {
    const auto makeMenu = [this](const char *name, const QString &caption) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    Menu_File = makeMenu("Menu_File", QStringLiteral("&File"));
    Menu_File->addAction(items.open);
    Menu_File->addSeparator();
    Menu_File->addAction(items.close);
    Menu_File->addSeparator();
    Menu_File->addAction(items.print);
    Menu_File->addSeparator();
    Menu_File->addAction(items.exit);

    Menu_Edit = makeMenu("Menu_Edit", QStringLiteral("&Edit"));
    Menu_Edit->addAction(items.copy);
    Menu_Copy_As = Menu_Edit->addMenu(QStringLiteral("Copy &as"));
    Menu_Copy_As->setObjectName(QStringLiteral("Menu_Copy_As"));
    for (QAction *item : items.copyAs)
        Menu_Copy_As->addAction(item);
    Menu_Edit->addSeparator();
    Menu_Edit->addAction(items.selectAll);
    Menu_Edit->addAction(items.selectRange);
    Menu_Edit->addSeparator();
    Menu_Edit->addAction(items.inspector);

    if (!items.view.empty()) {
        Menu_View = makeMenu("Menu_View", QStringLiteral("&View"));
        for (QAction *item : items.view) {
            if (item)
                Menu_View->addAction(item);
            else
                Menu_View->addSeparator();
        }
        connect(Menu_View, &QMenu::aboutToShow, this, &FormMain::stopAutoScrolling);
    }

    Menu_Find = makeMenu("Menu_Find", QStringLiteral("&Search"));
    for (QAction *item :
         {items.find, items.findNext, items.findPrevious, items.count, items.findAll, items.goTo})
        Menu_Find->addAction(item);

    Menu_Scroll = makeMenu("Menu_Scroll", QStringLiteral("Scr&oll"));
    Menu_Scroll->addAction(items.manual);
    Menu_Scroll->addAction(items.automatic);

    // Opening the Options menu leaves automatic scrolling alone.
    Menu_Options = makeMenu("Menu_Options", QStringLiteral("&Options"));
    Menu_Options->addAction(items.minimized);
    Menu_Options->addAction(items.fileOpen);

    Menu_Help = makeMenu("Menu_Help", QStringLiteral("&Help"));
    Menu_Help->addAction(items.controls);
    Menu_Help->addAction(items.about);

    for (QMenu *menu : {Menu_File, Menu_Edit, Menu_Find, Menu_Scroll, Menu_Help})
        connect(menu, &QMenu::aboutToShow, this, &FormMain::stopAutoScrolling);
    for (QMenu *menu : {Menu_Edit, Menu_Find, Menu_Scroll})
        commands.add(menu->menuAction(), CommandRegistry::When::FileOpen);
}

void FormMain::startHandOver() {
    Timer2->start(100);
}

void FormMain::handOverTick() {
    Timer2->stop();
    DeferMainInit = false;
    emit handedOver();
}

void FormMain::ExitProgram() {
    emit exiting();
    hide();
    emit exitRequested();
}

void FormMain::showAutoScrollLines(bool shown) {
    background_->autoShown = shown;
    background_->update();
}

void FormMain::closeEvent(QCloseEvent *event) {
    emit stopAutoScrolling();
    event->ignore();
    ExitProgram();
}

void FormMain::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || DeferMainInit)
        return;
    if (isMinimized()) {
        wasMinimized_ = true;
        emit windowMinimized();
    } else if (wasMinimized_) {
        wasMinimized_ = false;
        emit windowRestored();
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
    emit filesDropped(paths);
}

bool FormMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel *>(watched))
        emit stopAutoScrolling();
    return QMainWindow::eventFilter(watched, event);
}
