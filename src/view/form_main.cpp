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

/// The window's background at the design's size, in twips: the window has
/// the menu bar above it.
constexpr int DesignedWidth = 9000, DesignedHeight = 4680;

/// The room between the scroll bar and a side strip, in twips.
constexpr int StripGap = 60;

/// How far an edge of a designed place or line moves as the window grows:
/// not at all, by the file name label's share of the extra width, by all of
/// the extra width (the right-hand controls), by all of the extra height (the
/// bottom band), by the upper arrow button's share of it.
enum class Moves : uint8_t { Not, NameShare, Width, Height, UpperShare };

/// The pixels the window has beyond the design's size, and their shares.
struct Growth {
    int width = 0, height = 0;
    int name = 0;  ///< the file name label's share of the width; the length label has the rest
    int upper = 0; ///< the upper arrow button's share of the height
    int by(Moves moves) const {
        switch (moves) {
        case Moves::Not:
            return 0;
        case Moves::NameShare:
            return name;
        case Moves::Width:
            return width;
        case Moves::Height:
            return height;
        case Moves::UpperShare:
            return upper;
        }
        return 0;
    }
};

/// A designed line of the window background: from (x1, y1) to (x2, y2) in
/// twips, each end moving with the window as x1Moves, x2Moves and yMoves say.
struct BackgroundLine {
    int x1, y1, x2, y2, width;
    bool autoOnly; ///< shown only during automatic scrolling
    Moves x1Moves = Moves::Not, x2Moves = Moves::Not, yMoves = Moves::Not;
};

using enum Moves;

// The white edges of the labels and the leaders from "Line" and "Block".
constexpr BackgroundLine BackgroundLines[] = {
    {120, 30, 120, 330, 1, false},                            // Line9
    {120, 330, 5790, 330, 1, false, Not, NameShare},          // Line2
    {5850, 30, 5850, 340, 1, false, NameShare, NameShare},    // Line11
    {5850, 330, 8220, 330, 1, false, NameShare, Width},       // Line10
    {8280, 30, 8280, 330, 1, true, Width, Width},             // Line12
    {8280, 330, 8880, 330, 1, true, Width, Width},            // Line13
    {120, 4230, 120, 4575, 1, false, Not, Not, Height},       // Line7
    {120, 4560, 2820, 4560, 1, false, Not, Not, Height},      // Line8
    {8250, 4290, 8400, 4290, 2, false, Width, Width, Height}, // Line3
    {8430, 4290, 8430, 4080, 2, false, Width, Width, Height}, // Line4
    {8250, 4470, 8740, 4470, 2, false, Width, Width, Height}, // Line5
    {8760, 4080, 8760, 4470, 2, false, Width, Width, Height}, // Line6
};

} // namespace

/// The dark grey window background with its designed lines.
class FormMain::Background final : public QWidget {
public:
    using QWidget::QWidget;
    bool autoShown = false;
    Growth growth;
    /// A press anywhere on it.
    std::function<void()> clicked;
    /// Its size changed.
    std::function<void()> resized;

    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), DarkGrey);
        for (const BackgroundLine &line : BackgroundLines) {
            if (line.autoOnly && !autoShown)
                continue;
            painter.setPen(QPen(Qt::white, line.width, Qt::SolidLine, Qt::FlatCap));
            const int dy = growth.by(line.yMoves);
            painter.drawLine(tw(line.x1) + growth.by(line.x1Moves), tw(line.y1) + dy,
                             tw(line.x2) + growth.by(line.x2Moves), tw(line.y2) + dy);
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (clicked)
            clicked();
        QWidget::mousePressEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

namespace {

/// A designed place: left, top, width and height in twips, and how its edges
/// follow the window as it grows: its left and top edges move by leftMoves and
/// topMoves, its right and bottom edges by rightMoves and bottomMoves.
struct Place {
    int left, top, width, height;
    Moves leftMoves = Not, rightMoves = Not, topMoves = Not, bottomMoves = Not;
    QRect rect() const { return twRect(left, top, width, height); }
    QRect rect(const Growth &g) const {
        return rect().adjusted(g.by(leftMoves), g.by(topMoves), g.by(rightMoves),
                               g.by(bottomMoves));
    }
};

// The display grows with the window; the labels above it stretch; the arrow
// buttons and the scroll bar keep to its right edge, the bottom band to its
// bottom.
constexpr Place Label4Place = {120, 30, 5685, 315, Not, NameShare};
constexpr Place Label5Place = {5850, 30, 2385, 315, NameShare, Width};
constexpr Place Label7Place = {8280, 30, 615, 315, Width, Width};
constexpr Place Label3Place = {120, 4215, 2730, 345, Not, Not, Height, Height};
constexpr Place Label6Place = {3450, 4290, 3645, 255, Not, Not, Height, Height};
// Two lines high: a selection's text in labels of 9 digits and more goes on
// to the second.
constexpr Place CursorLabelPlace = {2940, 4170, 4710, 450, Not, Width, Height, Height};
constexpr Place Label1Place = {7770, 4140, 405, 225, Width, Width, Height, Height};
constexpr Place Label2Place = {7680, 4350, 525, 255, Width, Width, Height, Height};
constexpr Place DisplayPlace = {90, 420, 8175, 3645, Not, Width, Not, Height};
constexpr Place ArrowUpPlace = {8280, 420, 315, 1815, Width, Width, Not, UpperShare};
constexpr Place ArrowDnPlace = {8280, 2250, 315, 1815, Width, Width, UpperShare, Height};
constexpr Place VScroll2Place = {8610, 420, 315, 3645, Width, Width, Not, Height};
constexpr Place ScrollOptUPPlace = {3300, 4170, 645, 225, Not, Not, Height, Height};
constexpr Place ScrollOptDownPlace = {3300, 4410, 855, 225, Not, Not, Height, Height};
constexpr Place SpeedBarPlace = {4320, 4170, 2805, 255, Not, Not, Height, Height};
constexpr Place SpeedLabelPlace = {4320, 4440, 2835, 225, Not, Not, Height, Height};

/// The status line's background: darker than the window's grey, so that its
/// white text reads at a contrast of 4.9 : 1 (on the window's grey 3.9 : 1).
constexpr uint32_t StatusGrey = 0x707070;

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
    // A sizeable border with minimize and maximize buttons: the design's size
    // is the least, and the window may grow from there.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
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
    // Pressed, the button sits 25 twips right of and below its designed place.
    controls.pressedShift = tw(25);
    return controls;
}

void FormMain::createBackground() {
    background_ = new Background(this);
    background_->setObjectName(QStringLiteral("Background"));
    background_->clicked = [this] { emit stopAutoScrolling(); };
    background_->resized = [this] { layoutControls(); };
    // The design's size is the least and the first.
    background_->setMinimumSize(tw(DesignedWidth), tw(DesignedHeight));
    // Every control on it takes the designed colours; the menus keep the desktop's.
    useDesignedPalette(background_, Colour::Grey, Colour::White);
    setCentralWidget(background_);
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

    const std::pair<QWidget *, const char *> names[] = {
        {Label4, "Label4"},
        {Label5, "Label5"},
        {Label7, "Label7"},
        {Label3, "Label3"},
        {Label6, "Label6"},
        {CursorLabel, "CursorLabel"},
        {Label1, "Label1"},
        {Label2, "Label2"},
        {tbox_, "Tbox"},
        {ArrowUp, "ArrowUp"},
        {ArrowDn, "ArrowDn"},
        {VScroll2, "VScroll2"},
        {ScrollOptUP, "ScrollOptUP"},
        {ScrollOptDown, "ScrollOptDown"},
        {SpeedBar, "SpeedBar"},
        {SpeedLabel, "SpeedLabel"},
    };
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    layoutControls();
}

int FormMain::stripRoom() const {
    if (!strip_ || !strip_->isVisibleTo(background_))
        return 0;
    return tw(StripGap) + std::max(strip_->minimumWidth(), strip_->sizeHint().width());
}

void FormMain::layoutControls() {
    // What the window has beyond the design's size, the side strip's room
    // left out: the display takes it all.
    Growth g;
    g.width = std::max(0, background_->width() - tw(DesignedWidth) - stripRoom());
    g.height = std::max(0, background_->height() - tw(DesignedHeight));
    g.name = g.width * Label4Place.width / (Label4Place.width + Label5Place.width);
    g.upper = g.height / 2;
    background_->growth = g;
    const std::pair<QWidget *, const Place *> places[] = {
        {Label4, &Label4Place},           {Label5, &Label5Place},
        {Label7, &Label7Place},           {Label3, &Label3Place},
        {Label6, &Label6Place},           {CursorLabel, &CursorLabelPlace},
        {Label1, &Label1Place},           {Label2, &Label2Place},
        {tbox_, &DisplayPlace},           {VScroll2, &VScroll2Place},
        {ScrollOptUP, &ScrollOptUPPlace}, {ScrollOptDown, &ScrollOptDownPlace},
        {SpeedBar, &SpeedBarPlace},       {SpeedLabel, &SpeedLabelPlace},
    };
    for (const auto &[widget, place] : places)
        widget->setGeometry(place->rect(g));
    ArrowUp->setHome(ArrowUpPlace.rect(g));
    ArrowDn->setHome(ArrowDnPlace.rect(g));
    if (strip_) {
        // Beside the scroll bar, as high as the display.
        const QRect bar = VScroll2->geometry();
        strip_->setGeometry(bar.right() + 1 + tw(StripGap), bar.top(), stripRoom() - tw(StripGap),
                            bar.height());
    }
    background_->update();
}

void FormMain::setSideStrip(QWidget *strip) {
    if (strip_)
        strip_->removeEventFilter(this);
    strip_ = strip;
    stripShown_ = false;
    if (!strip_) {
        stripShownChanged();
        return;
    }
    strip_->setParent(background_);
    strip_->installEventFilter(this);
    stripShownChanged();
}

void FormMain::stripShownChanged() {
    const int room = stripRoom();
    const bool shown = room > 0;
    const int change = shown == stripShown_ ? 0 : shown ? room : -shownRoom_;
    stripShown_ = shown;
    shownRoom_ = room;
    const int width = this->width();
    background_->setMinimumSize(tw(DesignedWidth) + room, tw(DesignedHeight));
    // The window's least size follows at once, before it narrows.
    layout()->activate();
    // The display keeps its size: the window widens by the strip's room, or
    // narrows by it again; maximized, the display gives the room.
    const Qt::WindowStates whole = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (change != 0 && isVisible() && !(windowState() & whole))
        resize(width + change, height());
    layoutControls();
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
    styleLabel(CursorLabel, toColour(StatusGrey), LabelEdge::None, left);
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
    Menu_File->addAction(items.reload);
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
    // Scroll and Options share their key: while Scroll is disabled its
    // caption has none, so that Alt+O opens Options.
    QAction *scroll = Menu_Scroll->menuAction();
    const auto scrollCaption = [scroll] {
        scroll->setText(scroll->isEnabled() ? QStringLiteral("Scr&oll") : QStringLiteral("Scroll"));
    };
    connect(scroll, &QAction::enabledChanged, this, scrollCaption);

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
    scrollCaption();
    // The design's size, the menu bar above it, until the window is placed.
    resize(sizeHint());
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
    if (watched == strip_ &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        stripShownChanged();
    return QMainWindow::eventFilter(watched, event);
}
