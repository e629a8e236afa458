#include "app/form_logo.h"
#include "app/form_metrics.h"
#include "app/form_palette.h"
#include "app/nibbler_app.h"
#include "app/viewed_document.h"
#include "search/search_busy_label.h"
#include "search/search_controller.h"
#include "support/message_checks.h"
#include "support/recorders.h"
#include "view/arrow_button.h"
#include "view/byte_cursor.h"
#include "view/display_controller.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/image_surface.h"
#include "view/scroller.h"
#include "view/tbox.h"
#include "view/view_choices_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <unistd.h>

class TestFormMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpHandsOverFromTheSplashAndOpensTheCommandLine();
    void designedWindow();
    void optionsAreReadAtStart_data();
    void optionsAreReadAtStart();
    void minimizedStartKeepsTheCommandLineForTheNextOpen();
    void commandLineOffset_data();
    void commandLineOffset();
    void aFileDroppedAtAMinimizedStartOpensAtItsStart();
    void optionToggleWritesTheSettingsFile();
    void inspectorIsRememberedOpenOrClosed();
    void exitLeavesTheInspectorRememberedOpen();
    void menusWithoutAFile();
    void menusWithAFile();
    void goToOffsetWithCtrlG();
    void findNextKeysDoNothingBeforeAHit();
    void findNextKeysAfterASearch();
    void countFromTheSearchMenu_data();
    void countFromTheSearchMenu();
    void findAllFromTheSearchMenu();
    void shiftF3FindsThePreviousHit();
    void longSearchStopsOnEscapeOrAClick_data();
    void longSearchStopsOnEscapeOrAClick();
    void menusStopAutomaticScrolling_data();
    void menusStopAutomaticScrolling();
    void clicksStopAutomaticScrolling_data();
    void clicksStopAutomaticScrolling();
    void fileNameIsShownAsPlainText();
    void uncoveredDisplayRedrawsThePageOnView();
    void keysOnTheDisplay_data();
    void keysOnTheDisplay();
    void wheelOverTheDisplayStepsLines();
    void clicksAndDragsSelect();
    void aDragOutOfTheDisplayStepsLines();
    void pageMovesTakeTheCursorAlong();
    void editMenuSelectionItems();
    void selectAllReadsNothing();
    void labelsShowTheLongestLengthWhole();
    void keysOnAFileThatShrankUnderTheCursor();
    void keysToAPageThatCannotBeRead_data();
    void keysToAPageThatCannotBeRead();
    void selectRangeDialog_data();
    void selectRangeDialog();
    void statusLineMakesWayForOtherControls();
    void aHitIsSelectedAndFindGoesOnFromAMovedCursor();
    void ctrlCCopiesThePageOnView();
    void ctrlCCopiesTheSelectionAsHex();
    void copyAsItems_data();
    void copyAsItems();
    void displayFontFitsTheLongestRow_data();
    void displayFontFitsTheLongestRow();
    void arrowPressedLook();
    void dropWhileMinimizedOpensOnRestore();
    void dropOnTheNormalWindowOpensAtOnce();
    void shortcutsRunTheirItems_data();
    void shortcutsRunTheirItems();
    void noTwoCommandsShareAKey();
    void openDialogOnlyChooses();
    void closeRequestEndsTheProgram();
    void windowGrowsWithItsDisplay();
    void viewMenuChoices_data();
    void viewMenuChoices();
    void findLooksForTheTextInTheViewsCharacters();
    void keysAndClicksFollowTheLineWidth();
    void zoomKeepsTheWindowsSize();
    void choicesAndPlaceAreKeptAcrossARestart();
    void altOOpensOptionsWhileScrollIsDisabled();
    void statusLineReadsAtFourAndAHalfToOne();
    void sideStripStandsBesideTheScrollBar();
    void fitToWindowMakesRoomForLongerLabels();

private:
    /// The program on recorded messages, its main window not yet initialised.
    void build(const QByteArray &commandLine = {}, const QString &iniName = {});
    /// A control of the main window by its name; a command among its menus'.
    template <typename Control> Control *control(const char *name) const;
    /// Every command of the menus, submenus' too.
    QList<QAction *> menuActions() const;
    bool fileOpen() const { return app_->files().document() != nullptr; }
    QByteArray openPath() const { return app_->files().document()->path(); }
    /// The 0-based offset of the page on view's first line.
    int64_t topOnView() const { return app_->scroller().viewport().top(); }
    const CursorState &cursorState() const { return app_->cursor().state(); }
    bool autoScrolling() const { return app_->scroller().autoScrolling(); }
    int lineHeight() const { return app_->scroller().renderer().lineHeight(); }
    QString &iniPath() const { return app_->settings().IniFilePath; }
    /// The search the find dialog's Begin starts for text, its hit shown.
    void find(const QByteArray &text, CompareMode mode = CompareMode::Exact);
    QByteArray file(const QString &name, int64_t length);
    /// A file that counts for its first MiB and is a hole after that.
    QByteArray sparseFile(const QString &name, int64_t length);
    /// The status line's text fits its label, word-wrapped.
    bool statusFits();
    void openFile(const QByteArray &path);
    /// Drags path onto the main window and drops it there; whether the window
    /// accepted the drag.
    bool drop(const QByteArray &path);
    void startAuto();
    /// The middle of a byte's hex digits or of its character on a row of the display.
    QPoint hexPoint(int row, int byte) const;
    QPoint charPoint(int row, int byte) const;
    /// A mouse event of the left button on the display.
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = {});

    QTemporaryDir dir_;
    std::unique_ptr<NibblerApp> app_;
    RecordingMessages *messages_ = nullptr;
    FaultyFileSystem *files_ = nullptr;
    FormMain *form_ = nullptr;
};

// Brings the program to the state after start-up without splash or waiting. A test that needs its
// own command line or settings calls build() again and then makes the hand-over itself.
void TestFormMain::init() {
    build();
    form_->handOverTick();
}

void TestFormMain::cleanup() {
    app_.reset();
}

void TestFormMain::build(const QByteArray &commandLine, const QString &iniName) {
    app_.reset();
    auto messages = std::make_unique<RecordingMessages>();
    messages_ = messages.get();
    auto files = std::make_unique<FaultyFileSystem>();
    files_ = files.get();
    app_ = std::make_unique<NibblerApp>(std::move(messages), std::move(files), commandLine);
    form_ = app_->mainWindow();
    if (!iniName.isEmpty())
        iniPath() = dir_.filePath(iniName);
}

QList<QAction *> TestFormMain::menuActions() const {
    QList<QAction *> actions;
    QList<QAction *> pending = form_->menuBar()->actions();
    while (!pending.isEmpty()) {
        QAction *action = pending.takeFirst();
        actions.push_back(action);
        if (QMenu *menu = action->menu())
            pending += menu->actions();
    }
    return actions;
}

template <typename Control> Control *TestFormMain::control(const char *name) const {
    const QString wanted = QString::fromLatin1(name);
    auto *found = form_->findChild<Control *>(wanted);
    if constexpr (std::is_same_v<Control, QAction>) {
        for (QAction *action : menuActions())
            if (!found && action->objectName() == wanted)
                found = action;
    }
    if (!found)
        qFatal("the main window has no control %s", name);
    return found;
}

void TestFormMain::find(const QByteArray &text, CompareMode mode) {
    QCOMPARE(
        app_->search().begin(QString::fromLatin1(text), SearchController::Mode::Character, mode),
        SearchController::Outcome::Found);
}

// A byte's value follows from its offset: it is the offset's low eight bits, so 0x1FE holds FE and
// 0x200 holds 00. Tests use this to predict digits and copied text.
QByteArray TestFormMain::file(const QString &name, int64_t length) {
    return writeFile(dir_, name, countingBytes(length));
}

QByteArray TestFormMain::sparseFile(const QString &name, int64_t length) {
    const QByteArray path = file(name, std::min<int64_t>(length, 1 << 20));
    // Lengthening a file with truncate stores no data; the added part reads as zeros. That makes
    // files of TiB size possible in a temporary folder.
    if (::truncate(path.constData(), length) != 0)
        qFatal("cannot make %s %lld bytes long", path.constData(), static_cast<long long>(length));
    return path;
}

bool TestFormMain::statusFits() {
    QLabel *status = control<QLabel>("CursorLabel");
    const QRect room = status->contentsRect();
    // boundingRect grows past the given room when the wrapped text needs more lines or a wider
    // one, and then the room no longer contains it.
    return room.contains(
        status->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, status->text()));
}

void TestFormMain::openFile(const QByteArray &path) {
    app_->files().setCommandLine(path);
    control<QAction>("Menu_Open")->trigger();
    QVERIFY(fileOpen());
}

// Sends the enter event and then the drop, whatever the answer to the first was, because a window
// decides at the enter event whether it wants the data. Both are delivered directly, so no real
// drag is run.
bool TestFormMain::drop(const QByteArray &path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QFile::decodeName(path))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(form_, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(form_, &dropEvent);
    return accepted;
}

void TestFormMain::startAuto() {
    control<QAction>("Menu_Scroll_Auto")->trigger();
    QVERIFY(autoScrolling());
    QVERIFY(control<QTimer>("Timer1")->isActive());
    QVERIFY(control<QLabel>("Label7")->isVisible());
}

QPoint TestFormMain::hexPoint(int row, int byte) const {
    // A row: a blank, six label digits, three blanks, then groups of four
    // bytes' digits with a blank between.
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    const int column = 10 + byte / 4 * 9 + byte % 4 * 2;
    return QPoint(column * w + w, row * lineHeight() + lineHeight() / 2);
}

QPoint TestFormMain::charPoint(int row, int byte) const {
    // The characters begin at column 49 of a row with six label digits.
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    return QPoint((49 + byte) * w + w / 2, row * lineHeight() + lineHeight() / 2);
}

// Sends the event straight to the display widget, so a point outside it arrives too, as it does in
// a real drag while the widget holds the mouse.
void TestFormMain::mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers) {
    Tbox *tbox = control<Tbox>("Tbox");
    // Qt reports the buttons held after the event: none at a release. A move has no button of its
    // own but still names the left one as held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, tbox->mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(tbox, &event);
}

void TestFormMain::startUpHandsOverFromTheSplashAndOpensTheCommandLine() {
    app_.reset();
    const QByteArray path = file(QStringLiteral("start.bin"), 2000);
    NibblerApp app(path + "  ", dir_.filePath(QStringLiteral("nibbler.INI")));
    app.start();
    FormLogo *splash = app.splash();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(!app.mainWindow()->isVisible());
    auto *version = splash->findChild<QLabel *>(QStringLiteral("labVersion"));
    auto *year = splash->findChild<QLabel *>(QStringLiteral("labYear"));
    auto *timer1 = splash->findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *imgLogo = splash->findChild<QWidget *>(QStringLiteral("imgLogo"));
    auto *frame1 = splash->findChild<QWidget *>(QStringLiteral("Frame1"));
    auto *image2 = splash->findChild<QWidget *>(QStringLiteral("Image2"));
    QVERIFY(version && year && timer1 && imgLogo && frame1 && image2);
    QCOMPARE(version->text(), QStringLiteral("1.3"));
    QCOMPARE(year->text(), QString::number(QDate::currentDate().year()));
    QVERIFY(timer1->isActive());
    QCOMPARE(timer1->interval(), 1500);

    // At the offscreen screen's 96 dpi the splash is 501 x 343 pixels: the logo
    // is centred at 0.8 x 0.4 of it, the frame below it flush with its right
    // edge, the small image above it flush with its left edge.
    QCOMPARE(splash->size(), QSize(501, 343));
    QCOMPARE(imgLogo->geometry(), QRect(50, 103, 400, 137));
    QCOMPARE(frame1->geometry(), QRect(150, 271, 300, 40));
    QCOMPARE(image2->geometry(), QRect(50, 37, 120, 28));

    splash->timerTick();
    QVERIFY(!timer1->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!app.splash());
    auto *timer2 = app.mainWindow()->findChild<QTimer *>(QStringLiteral("Timer2"));
    QVERIFY(timer2);
    QVERIFY(timer2->isActive());
    QCOMPARE(timer2->interval(), 100);
    QVERIFY(!app.mainWindow()->isVisible());
    QVERIFY(!app.files().document()); // the window waits for its initialisation

    app.mainWindow()->handOverTick();
    QVERIFY(!timer2->isActive());
    QVERIFY(app.mainWindow()->isVisible());
    QVERIFY(app.files().document());
    QCOMPARE(app.files().document()->path(), path); // trailing blanks removed
    QCOMPARE(app.mainWindow()->findChild<QLabel *>(QStringLiteral("Label5"))->text(),
             QStringLiteral("2,000 bytes"));
    // The display measured: 16 rows of the text's height fit it.
    QCOMPARE(app.scroller().renderer().lineHeight(), app.surface().textHeight());
    QVERIFY(app.scroller().renderer().lineHeight() * 16 <= app.surface().height());
}

void TestFormMain::designedWindow() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Nibbler"));
    QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    form_->show();
    // The design's size is the first and the least; the window may grow.
    QCOMPARE(form_->centralWidget()->size(), QSize(tw(9000), tw(4680)));
    QCOMPARE(form_->minimumSizeHint(), form_->size());
    QVERIFY(form_->maximumSize().width() > form_->size().width() * 4);
    QCOMPARE(control<Tbox>("Tbox")->geometry(), twRect(90, 420, 8175, 3645));
    QCOMPARE(control<QScrollBar>("VScroll2")->geometry(), twRect(8610, 420, 315, 3645));
    QCOMPARE(control<QLabel>("Label6")->text(), QStringLiteral("Searching"));
    QVERIFY(!control<QLabel>("Label6")->isVisible());
    QVERIFY(!control<QLabel>("Label7")->isVisible());
    QCOMPARE(control<QScrollBar>("SpeedBar")->minimum(), 10);
    QCOMPARE(control<QScrollBar>("SpeedBar")->maximum(), 2000);
    QCOMPARE(control<QScrollBar>("SpeedBar")->value(), 1500);
    QVERIFY(!control<QRadioButton>("ScrollOptUP")->isChecked());
    QVERIFY(control<QRadioButton>("ScrollOptDown")->isChecked());
}

void TestFormMain::optionsAreReadAtStart_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("fileOpen");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("no settings file") << QByteArray() << false << false;
    // Section, key and value are found in any case, and the single letter counts as yes; the next
    // row shows that a 1 or an empty value does not.
    QTest::newRow("lower-case yes and a single Y")
        << QByteArray("[nibbler]\nfileopen=yes\nMINIMIZED=Y\n") << true << true;
    QTest::newRow("1, true and empty read as no")
        << QByteArray("[Nibbler]\nFileOpen=1\nMinimized=\n") << false << false;
}

void TestFormMain::optionsAreReadAtStart() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, fileOpen);
    QFETCH(bool, minimized);
    QFile::remove(dir_.filePath(QStringLiteral("options.INI")));
    if (!ini.isEmpty())
        writeFile(dir_, QStringLiteral("options.INI"), ini);
    // A command-line path: with the dialog option on, it opens without the dialog.
    const QByteArray path = file(QStringLiteral("o.bin"), 300);
    build(path, QStringLiteral("options.INI"));
    form_->handOverTick();
    QCOMPARE(control<QAction>("Menu_FileOpen")->isChecked(), fileOpen);
    QCOMPARE(control<QAction>("Menu_Minimized")->isChecked(), minimized);
    QCOMPARE(form_->isMinimized(), minimized);
    QCOMPARE(app_->files().document() != nullptr, !minimized);
}

void TestFormMain::minimizedStartKeepsTheCommandLineForTheNextOpen() {
    writeFile(dir_, QStringLiteral("min.INI"), "[Nibbler]\nMinimized=YES\nFileOpen=YES\n");
    const QByteArray path = file(QStringLiteral("pending.bin"), 300);
    build(path, QStringLiteral("min.INI"));
    form_->handOverTick();
    QVERIFY(form_->isMinimized());
    QVERIFY(!fileOpen());
    form_->setWindowState(Qt::WindowNoState); // restoring opens nothing without a drop
    QVERIFY(!fileOpen());
    control<QAction>("Menu_Open")->trigger(); // the pending path, without the dialog
    QVERIFY(fileOpen());
    QCOMPARE(openPath(), path);
}

void TestFormMain::commandLineOffset_data() {
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("minimized"); // the file opens at the next File > Open
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<bool>("invalid"); // "Invalid offset value" was said
    QTest::addColumn<qint64>("cursor");
    QTest::newRow("in the file") << "0x1234" << false << true << qint64(0x1230) << 0x12 << false
                                 << qint64(0x1234);
    QTest::newRow("past the end") << "10000" << false << true << qint64(0) << 0 << true
                                  << qint64(0);
    QTest::newRow("a missing file")
        << "10" << false << false << qint64(0) << 0 << false << qint64(0);
    QTest::newRow("minimized start")
        << "50%" << true << true << qint64(0x8000) << 0x80 << false << qint64(0x8000);
    QTest::newRow("minimized start, past the end")
        << "+10000" << true << true << qint64(0) << 0 << true << qint64(0);
}

/// --offset applies once, to the open of the command line's file: at start,
/// or at the first File > Open after a minimized start.
void TestFormMain::commandLineOffset() {
    QFETCH(QString, offset);
    QFETCH(bool, minimized);
    QFETCH(bool, fileExists);
    QFETCH(qint64, pageTop);
    QFETCH(int, thumb);
    QFETCH(bool, invalid);
    QFETCH(qint64, cursor);
    QFile::remove(dir_.filePath(QStringLiteral("offset.INI")));
    if (minimized)
        writeFile(dir_, QStringLiteral("offset.INI"), "[Nibbler]\nMinimized=YES\n");
    const QByteArray path = fileExists ? file(QStringLiteral("offset.bin"), 64 * 1024)
                                       : QFile::encodeName(dir_.filePath(QStringLiteral("none")));
    build(path, QStringLiteral("offset.INI"));
    app_->setCommandLineOffset(offset);
    form_->handOverTick();
    if (minimized) {
        QVERIFY(!fileOpen());
        form_->setWindowState(Qt::WindowNoState);
        control<QAction>("Menu_Open")->trigger();
    }
    QCOMPARE(fileOpen(), fileExists);
    QCOMPARE(topOnView(), pageTop);
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), thumb);
    // The cursor on the byte asked for, its line at the top.
    QCOMPARE(app_->cursor().state().CursorOffset, cursor);
    if (invalid)
        QVERIFY_ONE_BOX(*messages_, QStringLiteral("Invalid offset value"), 48,
                        QStringLiteral("Error!"));
    else
        QVERIFY(messages_->boxes.empty());

    // Taken once: the next open of the same file starts at its start.
    if (fileExists) {
        openFile(path);
        QCOMPARE(topOnView(), 0);
        QCOMPARE(control<QScrollBar>("VScroll2")->value(), 0);
    }
}

void TestFormMain::aFileDroppedAtAMinimizedStartOpensAtItsStart() {
    writeFile(dir_, QStringLiteral("drop.INI"), "[Nibbler]\nMinimized=YES\n");
    build(file(QStringLiteral("command.bin"), 64 * 1024), QStringLiteral("drop.INI"));
    app_->setCommandLineOffset(QStringLiteral("1234"));
    form_->handOverTick();
    QVERIFY(form_->isMinimized());
    const QByteArray dropped = file(QStringLiteral("dropped.bin"), 64 * 1024);
    drop(dropped);
    form_->setWindowState(Qt::WindowNoState);
    QCOMPARE(openPath(), dropped);
    QCOMPARE(topOnView(), 0);
    QVERIFY(messages_->boxes.empty());
    // Nor does the command line's offset wait for the next open.
    openFile(file(QStringLiteral("command.bin"), 64 * 1024));
    QCOMPARE(topOnView(), 0);
}

void TestFormMain::optionToggleWritesTheSettingsFile() {
    iniPath() = dir_.filePath(QStringLiteral("toggle.INI"));
    QFile::remove(iniPath());
    writeFile(dir_, QStringLiteral("toggle.INI"), "; kept\n[Other]\nKey=1\n");
    QAction *minimized = control<QAction>("Menu_Minimized");
    minimized->trigger();
    QVERIFY(minimized->isChecked());
    QVERIFY(!form_->isMinimized()); // only the next start changes
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    ini.close();
    QVERIFY(text.contains("; kept\n[Other]\nKey=1\n"));
    QVERIFY(text.contains("[Nibbler]\nMinimized=YES"));
    minimized->trigger();
    QVERIFY(!minimized->isChecked());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    text = ini.readAll();
    QVERIFY(text.contains("Minimized=NO"));
    QVERIFY(!text.contains("Minimized=YES"));
}

/// Edit > Data inspector shows and hides its window and the settings file
/// keeps which; closing the window unticks the item; the next start opens the
/// window as it was left.
void TestFormMain::inspectorIsRememberedOpenOrClosed() {
    iniPath() = dir_.filePath(QStringLiteral("inspector.INI"));
    QFile::remove(iniPath());
    const auto ini = [this] {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const auto window = [this] { return form_->findChild<QDialog *>("FormInspector"); };
    QAction *item = control<QAction>("Menu_Inspector");
    QVERIFY(control<QMenu>("Menu_Edit")->actions().contains(item));
    QVERIFY(!item->isChecked());
    QVERIFY(!window());

    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(window() && window()->isVisible());
    QCOMPARE(window()->windowTitle(), "Nibbler Inspector");
    QCOMPARE(window()->parentWidget(), form_);
    QVERIFY(window()->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(ini(), QByteArray("[Nibbler]\nInspector=YES\n"));
    item->trigger();
    QVERIFY(!window()->isVisible());
    QCOMPARE(ini(), QByteArray("[Nibbler]\nInspector=NO\n"));
    item->trigger();
    window()->close();
    QVERIFY(!item->isChecked());
    QCOMPARE(ini(), QByteArray("[Nibbler]\nInspector=NO\n"));
    QVERIFY(messages_->boxes.empty());

    for (const auto &[value, shown] :
         {std::pair{"yes", true}, {"Y", true}, {"NO", false}, {"1", false}, {"", false}}) {
        writeFile(dir_, QStringLiteral("start.INI"), QByteArray("[Nibbler]\nInspector=") + value);
        build({}, QStringLiteral("start.INI"));
        form_->handOverTick();
        QCOMPARE(control<QAction>("Menu_Inspector")->isChecked(), shown);
        QCOMPARE(window() && window()->isVisible(), shown);
    }
}

/// File > Exit hides the inspector without closing it, so that the end of the
/// program (which closes the windows still shown) leaves it remembered open.
void TestFormMain::exitLeavesTheInspectorRememberedOpen() {
    iniPath() = dir_.filePath(QStringLiteral("exit.INI"));
    QFile::remove(iniPath());
    form_->show();
    control<QAction>("Menu_Inspector")->trigger();
    auto *inspector = form_->findChild<QDialog *>("FormInspector");
    QVERIFY(inspector->isVisible());
    QSignalSpy closed(inspector, SIGNAL(closedByUser()));
    QSignalSpy exits(form_, &FormMain::exitRequested);
    control<QAction>("Menu_Exit")->trigger();
    QCOMPARE(exits.count(), 1);
    QVERIFY(!inspector->isVisible());
    QCOMPARE(closed.count(), 0);
    // The window stands where a first start puts it: its place is not kept.
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("[Nibbler]\nInspector=YES\n"));
}

void TestFormMain::menusWithoutAFile() {
    // Fires the signal a menu sends before it opens, so its items are brought up to date without a
    // popup on the screen.
    QMetaObject::invokeMethod(control<QMenu>("Menu_File"), "aboutToShow");
    QVERIFY(!control<QAction>("Menu_Close")->isEnabled());
    QVERIFY(!control<QAction>("Menu_Print")->isEnabled());
    QVERIFY(control<QAction>("Menu_Open")->isEnabled());
    QVERIFY(!control<QMenu>("Menu_Edit")->menuAction()->isEnabled());
    QVERIFY(!control<QMenu>("Menu_Find")->menuAction()->isEnabled());
    QVERIFY(!control<QMenu>("Menu_Scroll")->menuAction()->isEnabled());
    // Besides a file, this item needs an earlier hit, as the next test shows.
    QVERIFY(!control<QAction>("Menu_Find_Next")->isEnabled());
    QVERIFY(!control<QAction>("Menu_Go_To")->isEnabled());
    QVERIFY(!control<ArrowButton>("ArrowUp")->isEnabled());
    QVERIFY(control<QAction>("Menu_Scroll_Manual")->isChecked());
    QVERIFY(!control<QAction>("Menu_Scroll_Auto")->isChecked());
}

void TestFormMain::menusWithAFile() {
    openFile(file(QStringLiteral("m.bin"), 1000));
    QMetaObject::invokeMethod(control<QMenu>("Menu_File"), "aboutToShow");
    QVERIFY(control<QAction>("Menu_Close")->isEnabled());
    QVERIFY(control<QAction>("Menu_Print")->isEnabled());
    QVERIFY(control<QMenu>("Menu_Edit")->menuAction()->isEnabled());
    QVERIFY(control<QMenu>("Menu_Find")->menuAction()->isEnabled());
    QVERIFY(control<QMenu>("Menu_Scroll")->menuAction()->isEnabled());
    QVERIFY(!control<QAction>("Menu_Find_Next")->isEnabled());
    QVERIFY(control<QAction>("Menu_Go_To")->isEnabled());
    QVERIFY(control<ArrowButton>("ArrowDn")->isEnabled());

    control<QAction>("Menu_Close")->trigger();
    QVERIFY(!fileOpen());
    QVERIFY(!control<QMenu>("Menu_Find")->menuAction()->isEnabled());
    QCOMPARE(control<QLabel>("Label4")->text(), QString());
}

/// The last item of the Search menu, Ctrl+G: automatic scrolling stops, the
/// dialog comes, and its offset's line is shown at the top with the thumb.
void TestFormMain::goToOffsetWithCtrlG() {
    QAction *goTo = control<QAction>("Menu_Go_To");
    QCOMPARE(goTo->text(), QStringLiteral("&Go to offset..."));
    QCOMPARE(control<QMenu>("Menu_Find")->actions().back(), goTo);
    QCOMPARE(goTo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    openFile(file(QStringLiteral("g.bin"), 64 * 1024));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    startAuto();
    QString title;
    bool autoWhileShown = true;
    QTimer::singleShot(0, form_, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        autoWhileShown = autoScrolling();
        dialog->findChild<QLineEdit *>(QStringLiteral("Inp_Offset"))->setText("#4660");
        dialog->findChild<QPushButton *>(QStringLiteral("GoTo_Button_OK"))->click();
    });
    QTest::keyClick(form_, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(title, QStringLiteral("Nibbler Go To"));
    QVERIFY(!autoWhileShown);
    QVERIFY(!control<QTimer>("Timer1")->isActive());
    QCOMPARE(topOnView(), 0x1230);
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), 0x12);
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::findNextKeysDoNothingBeforeAHit() {
    openFile(file(QStringLiteral("k.bin"), 1000));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QTest::keyClick(form_, Qt::Key_F4);
    QTest::keyClick(form_, Qt::Key_F3);
    // No beep and no box: the keys are idle without a hit and do not report a failed search.
    QCOMPARE(messages_->beeps, 0);
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::findNextKeysAfterASearch() {
    QByteArray bytes(4096, '.');
    bytes.replace(100, 3, "abc");
    bytes.replace(3000, 3, "ABC");
    openFile(writeFile(dir_, QStringLiteral("s.bin"), bytes));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    find("abc", CompareMode::IgnoreCase);
    QVERIFY(control<QAction>("Menu_Find_Next")->isEnabled());
    QCOMPARE(topOnView(), 96);

    QTest::keyClick(form_, Qt::Key_F3);
    QCOMPARE(topOnView(), 2992); // the hit in upper case, on the line of 0x0BB0
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), 2993 / 256);
    QVERIFY(messages_->boxes.empty());

    QTest::keyClick(form_, Qt::Key_F4);
    QCOMPARE(messages_->boxes.size(), size_t(1));
    QCOMPARE(messages_->boxes[0].text, QStringLiteral("Search Unsuccessful"));
    QCOMPARE(messages_->boxes[0].title, QStringLiteral("Warning!"));
    QCOMPARE(messages_->boxes[0].beepsBefore, 1);
    QVERIFY(!control<QAction>("Menu_Find_Next")->isEnabled());
    const int beeps = messages_->beeps;
    QTest::keyClick(form_, Qt::Key_F3);
    QTest::keyClick(form_, Qt::Key_F4);
    QCOMPARE(messages_->beeps, beeps);
    QCOMPARE(messages_->boxes.size(), size_t(1));
}

void TestFormMain::countFromTheSearchMenu_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("rewrite"); // what the file holds when counted; empty: as it was
    QTest::addColumn<QString>("answer");

    const QByteArray dots(4096, '.');
    QTest::newRow("one") << QByteArray(dots).replace(3000, 3, "abc") << QByteArray("abc")
                         << QByteArray() << QStringLiteral("1 occurrence");
    // Hits start at 100, 101 and 102: the count goes on one byte after a hit, not behind it.
    // Without overlaps the answer would be 2.
    QTest::newRow("overlapping") << QByteArray(dots).replace(100, 4, "aaaa") << QByteArray("aa")
                                 << QByteArray() << QStringLiteral("3 occurrences");
    // Each of the 1,234 bytes is a hit; the answer groups its thousands and uses the plural.
    QTest::newRow("thousands") << QByteArray(1234, 'x') << QByteArray("x") << QByteArray()
                               << QStringLiteral("1,234 occurrences");
    // The text is there for the search and gone when counting, which shows that the count reads
    // the file and does not rely on the known hit.
    QTest::newRow("none left") << QByteArray(dots).replace(100, 3, "abc") << QByteArray("abc")
                               << dots << QStringLiteral("No occurrence");
}

/// Search > Count, after Find previous, is there exactly when Find next is:
/// it counts the last search's text over the file and says so in a box of
/// the program's own; the view stays.
void TestFormMain::countFromTheSearchMenu() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, rewrite);
    QFETCH(QString, answer);
    auto *count = control<QAction>("Menu_Count");
    QCOMPARE(count->text(), QStringLiteral("C&ount..."));
    const QList<QAction *> items = control<QMenu>("Menu_Find")->actions();
    QCOMPARE(items.indexOf(count), items.indexOf(control<QAction>("Menu_Find_Previous")) + 1);
    QVERIFY(!count->isEnabled());
    const QByteArray path = writeFile(dir_, QStringLiteral("c.bin"), bytes);
    openFile(path);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QVERIFY(!count->isEnabled());

    find(text);
    QVERIFY(count->isEnabled());
    const int64_t top = topOnView();
    const std::optional<SearchHit> hit = app_->search().shownHit();
    if (!rewrite.isEmpty()) {
        QFile out(QFile::decodeName(path));
        QVERIFY(out.open(QIODevice::ReadWrite));
        out.write(rewrite);
    }
    count->trigger();
    QVERIFY_ONE_BOX(*messages_, answer, 64, QStringLiteral("Nibbler"));
    QCOMPARE(topOnView(), top);
    QCOMPARE(app_->search().shownHit(), hit);
    QVERIFY(count->isEnabled());
    QVERIFY(!control<QWidget>("Label6")->isVisible());

    control<QAction>("Menu_Close")->trigger();
    QVERIFY(!count->isEnabled());
}

/// Search > Find all, after Count, Ctrl+Shift+F, is there exactly when Find
/// next is: its results window comes with the hits, and goes with the file.
void TestFormMain::findAllFromTheSearchMenu() {
    auto *findAll = control<QAction>("Menu_Find_All");
    QCOMPARE(findAll->text(), QStringLiteral("Find &all"));
    QCOMPARE(findAll->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    const QList<QAction *> items = control<QMenu>("Menu_Find")->actions();
    QCOMPARE(items.indexOf(findAll), items.indexOf(control<QAction>("Menu_Count")) + 1);
    QByteArray bytes(4096, '.');
    bytes.replace(100, 3, "abc");
    bytes.replace(3000, 3, "abc");
    openFile(writeFile(dir_, QStringLiteral("all.bin"), bytes));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QVERIFY(!findAll->isEnabled());
    find("abc");
    QVERIFY(findAll->isEnabled());
    QTest::keyClick(form_, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto *results = form_->findChild<QDialog *>(QStringLiteral("FormResults"));
    QVERIFY(results && results->isVisible());
    QCOMPARE(results->windowTitle(), QStringLiteral("Nibbler Results (2 hits)"));

    control<QAction>("Menu_Close")->trigger();
    QVERIFY(!findAll->isEnabled());
    QVERIFY(!results->isVisible());
}

void TestFormMain::shiftF3FindsThePreviousHit() {
    QByteArray bytes(4096, '.');
    bytes.replace(100, 3, "abc");
    bytes.replace(3000, 3, "abc");
    openFile(writeFile(dir_, QStringLiteral("p.bin"), bytes));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto *previous = control<QAction>("Menu_Find_Previous");
    QCOMPARE(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QVERIFY(!previous->isEnabled());
    const QList<QAction *> items = control<QMenu>("Menu_Find")->actions();
    QCOMPARE(items.indexOf(previous), items.indexOf(control<QAction>("Menu_Find_Next")) + 1);

    find("abc");
    QTest::keyClick(form_, Qt::Key_F3);
    QCOMPARE(topOnView(), 2992);
    QVERIFY(previous->isEnabled());
    QTest::keyClick(form_, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(topOnView(), 96);
    QVERIFY(messages_->boxes.empty());
    // Before the first hit: the end of the search, as Find next at the end.
    QTest::keyClick(form_, Qt::Key_F3, Qt::ShiftModifier);
    QVERIFY_ONE_BOX(*messages_, QStringLiteral("Search Unsuccessful"), 48,
                    QStringLiteral("Warning!"));
    QVERIFY(!previous->isEnabled());
    QVERIFY(!control<QAction>("Menu_Find_Next")->isEnabled());
}

namespace {
/// How the user stops a long search.
enum class Stop { Escape, Click };
} // namespace
// Lets a data column carry the enum. The macro has to stand at global scope, after the enum is
// declared.
Q_DECLARE_METATYPE(Stop)

void TestFormMain::longSearchStopsOnEscapeOrAClick_data() {
    QTest::addColumn<Stop>("how");
    QTest::addColumn<QByteArray>("clicked"); // the control a click is on
    QTest::addColumn<bool>("counting");      // Search > Count instead of Find next
    QTest::newRow("Escape") << Stop::Escape << QByteArray() << false;
    QTest::newRow("a click on the display") << Stop::Click << QByteArray("Tbox") << false;
    // The busy label is hidden outside a search, so a click on it is possible only while one runs.
    QTest::newRow("a click on the busy label") << Stop::Click << QByteArray("Label6") << false;
    QTest::newRow("Escape during Count") << Stop::Escape << QByteArray() << true;
}

/// While a long search runs, its events are processed: Escape or a click on
/// the display or on the busy label stops it, and a menu key does nothing.
void TestFormMain::longSearchStopsOnEscapeOrAClick() {
    QFETCH(Stop, how);
    QFETCH(QByteArray, clicked);
    QFETCH(bool, counting);
    QByteArray bytes(4 << 20, '.');
    bytes.replace(100, 3, "abc");
    openFile(writeFile(dir_, QStringLiteral("long.bin"), bytes));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    find("abc");
    const std::optional<SearchHit> hit = app_->search().shownHit();

    // Every look at the clock is a new interval: each block lets events through.
    int64_t now = 0;
    app_->search().setClock([&now] { return now += 1000; });
    bool sent = false;
    QTimer::singleShot(0, form_, [&] {
        sent = true;
        QTest::keyClick(form_, Qt::Key_O, Qt::AltModifier); // a menu: refused meanwhile
        if (how == Stop::Escape)
            QTest::keyClick(form_, Qt::Key_Escape);
        else
            QTest::mouseClick(control<QWidget>(clicked.constData()), Qt::LeftButton);
    });
    if (counting)
        control<QAction>("Menu_Count")->trigger();
    else
        QTest::keyClick(form_, Qt::Key_F3);
    QVERIFY(sent);
    QVERIFY(!app_->search().searching());
    QVERIFY(app_->search().searchCancelled());
    QVERIFY(messages_->boxes.empty());
    QCOMPARE(app_->search().shownHit(), hit); // Find next goes on from the hit as before
    QVERIFY(control<QAction>("Menu_Find_Next")->isEnabled());
    QVERIFY(!control<QWidget>("Label6")->isVisible());
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

void TestFormMain::menusStopAutomaticScrolling_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("stops");
    QTest::newRow("File") << "Menu_File" << true;
    QTest::newRow("Edit") << "Menu_Edit" << true;
    QTest::newRow("Search") << "Menu_Find" << true;
    QTest::newRow("Scroll") << "Menu_Scroll" << true;
    QTest::newRow("Help") << "Menu_Help" << true;
    // The one menu in this table that does not stop the scrolling.
    QTest::newRow("Options leaves it running") << "Menu_Options" << false;
}

void TestFormMain::menusStopAutomaticScrolling() {
    QFETCH(QString, menu);
    QFETCH(bool, stops);
    openFile(file(QStringLiteral("a.bin"), 8192));
    startAuto();
    QMetaObject::invokeMethod(control<QMenu>(menu.toLatin1().constData()), "aboutToShow");
    QCOMPARE(autoScrolling(), !stops);
    QCOMPARE(control<QTimer>("Timer1")->isActive(), !stops);
    QCOMPARE(control<QAction>("Menu_Scroll_Manual")->isChecked(), stops);
}

void TestFormMain::clicksStopAutomaticScrolling_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("display") << "Tbox";
    QTest::newRow("background") << "Background";
    // All seven labels are covered, since a click on a label reaches the label and not the
    // background under it.
    for (int i = 1; i <= 7; ++i)
        QTest::newRow(qPrintable(QStringLiteral("Label%1").arg(i)))
            << QStringLiteral("Label%1").arg(i);
}

void TestFormMain::clicksStopAutomaticScrolling() {
    QFETCH(QString, target);
    openFile(file(QStringLiteral("c.bin"), 8192));
    form_->show();
    startAuto();
    auto *widget = form_->findChild<QWidget *>(target);
    QVERIFY(widget);
    widget->show(); // Label6 is hidden outside a search
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!autoScrolling());
    QVERIFY(!control<QTimer>("Timer1")->isActive());
    QVERIFY(!control<QLabel>("Label7")->isVisible());
    QVERIFY(control<QAction>("Menu_Scroll_Manual")->isChecked());
}

void TestFormMain::fileNameIsShownAsPlainText() {
    openFile(file(QStringLiteral("<b>bold<i>"), 10));
    // text() returns the tags under any format, so this check is the one that tells plain from
    // rich text.
    QCOMPARE(control<QLabel>("Label4")->textFormat(), Qt::PlainText);
    QVERIFY(control<QLabel>("Label4")->text().contains(QStringLiteral("<b>")));
}

/// The paint of an uncovered display draws the page on view from the file,
/// and leaves the position where line movement had put it.
void TestFormMain::uncoveredDisplayRedrawsThePageOnView() {
    openFile(file(QStringLiteral("r.bin"), 8192));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    control<QScrollBar>("VScroll2")->setValue(2);
    QCOMPARE(topOnView(), 512);
    auto *tbox = control<Tbox>("Tbox");
    tbox->repaint(); // the paint the new page asked for
    const QImage page = app_->surface().image().copy();
    app_->surface().clear();
    tbox->repaint(); // the paint the cleared picture asked for
    Viewport &viewport = app_->scroller().viewport();
    viewport.setReadOffset(752); // the bottom line, as a held ArrowDn leaves it
    tbox->repaint();             // as when the window is uncovered
    QCOMPARE(app_->surface().image(), page);
    QCOMPARE(viewport.readOffset(), 752);
    QCOMPARE(topOnView(), 512);
    QCOMPARE(viewport.bottom(), 752);
}

void TestFormMain::keysOnTheDisplay_data() {
    QTest::addColumn<qint64>("length"); // 0: no file open
    QTest::addColumn<int>("thumbBefore");
    QTest::addColumn<QList<int>>("keys"); // QKeyCombination::toCombined
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<qint64>("cursor");
    const qint64 k64 = 64 * 1024; // pages 0 to 256; the last starts at 0xFF00
    const auto row = [](const char *name, qint64 length, int before,
                        const QList<QKeyCombination> &pressed, qint64 top, int thumb,
                        qint64 cursor) {
        QList<int> keys;
        for (const QKeyCombination k : pressed)
            keys.push_back(k.toCombined());
        QTest::newRow(name) << length << before << keys << top << thumb << cursor;
    };
    const auto times = [](int n, QKeyCombination k) { return QList<QKeyCombination>(n, k); };
    const QKeyCombination Down(Qt::Key_Down), Up(Qt::Key_Up), PageDown(Qt::Key_PageDown),
        PageUp(Qt::Key_PageUp), Home(Qt::Key_Home), End(Qt::Key_End), Left(Qt::Key_Left),
        Right(Qt::Key_Right);
    const QKeyCombination CtrlHome(Qt::ControlModifier, Qt::Key_Home),
        CtrlEnd(Qt::ControlModifier, Qt::Key_End);
    row("Down", k64, 0, {Down}, 0, 0, 0x10);
    row("Up on the first line", k64, 0, {Up}, 0, 0, 0);
    // Off the page by a line: the view steps one line, as the arrow buttons.
    row("Down off the page", k64, 0, times(16, Down), 0x10, 0, 0x100);
    row("Up from page 2", k64, 2, {Up}, 0x1F0, 2, 0x1F0);
    row("Left from page 2", k64, 2, {Left}, 0x1F0, 2, 0x1FF);
    row("Page Down", k64, 0, {PageDown}, 0x100, 1, 0x100);
    // Exactly 256 bytes on: the page's top stays off the scroll bar's pages.
    row("Page Down after a line step", k64, 0, times(16, Down) << PageDown, 0x110, 1, 0x200);
    row("Page Up", k64, 3, {PageUp}, 0x200, 2, 0x200);
    row("Page Up on the first page", k64, 0, {PageUp}, 0, 0, 0);
    row("Page Down on the last page", k64, 256, {PageDown}, 0xFF00, 256, 0xFFFF);
    row("Ctrl+End", k64, 0, {CtrlEnd}, 0xFF00, 256, 0xFFFF);
    row("Ctrl+Home", k64, 5, {CtrlHome}, 0, 0, 0);
    row("Ctrl+End on the last page after Up", k64, 256, {Up, CtrlEnd}, 0xFF00, 256, 0xFFFF);
    row("End stays on the line", k64, 5, {Right, End}, 0x500, 5, 0x50F);
    row("Home", k64, 5, {Right, Right, Home}, 0x500, 5, 0x500);
    row("a one-page file stays", 100, 0, {Down, PageDown, CtrlEnd}, 0, 0, 99);
    row("no file open", 0, 0, {Down, PageDown, CtrlEnd, Up}, 0, 0, 0);
}

/// Keys pressed on the display, which has the focus from the start: they move
/// the cursor, and the page follows it.
void TestFormMain::keysOnTheDisplay() {
    QFETCH(qint64, length);
    QFETCH(int, thumbBefore);
    QFETCH(QList<int>, keys);
    QFETCH(qint64, pageTop);
    QFETCH(int, thumb);
    QFETCH(qint64, cursor);
    Tbox *tbox = control<Tbox>("Tbox");
    QCOMPARE(form_->focusWidget(), tbox);
    if (length > 0) {
        openFile(file(QStringLiteral("keys.bin"), length));
        control<QScrollBar>("VScroll2")->setValue(thumbBefore);
    }
    for (const int key : keys) {
        const QKeyCombination k = QKeyCombination::fromCombined(key);
        QTest::keyClick(tbox, k.key(), k.keyboardModifiers());
    }
    QCOMPARE(topOnView(), pageTop);
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), thumb);
    QCOMPARE(cursorState().CursorOffset, cursor);
    QVERIFY(!cursorState().Selection);
    QVERIFY(messages_->boxes.empty());
    QCOMPARE(messages_->beeps, 0);
}

void TestFormMain::wheelOverTheDisplayStepsLines() {
    openFile(file(QStringLiteral("w.bin"), 64 * 1024));
    form_->show();
    const auto wheel = [](QWidget *target, int angle) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    // A notch toward the user: three lines on; half a notch back: one line.
    wheel(control<Tbox>("Tbox"), -120);
    QCOMPARE(topOnView(), 0x30);
    wheel(control<Tbox>("Tbox"), 60);
    QCOMPARE(topOnView(), 0x20);
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), 0);

    // Over the scroll bar the wheel moves the thumb, as it does any scroll bar.
    QScrollBar twin(Qt::Vertical);
    twin.setRange(control<QScrollBar>("VScroll2")->minimum(),
                  control<QScrollBar>("VScroll2")->maximum());
    twin.setSingleStep(1);
    twin.setPageStep(4);
    wheel(&twin, -120);
    wheel(control<QScrollBar>("VScroll2"), -120);
    QVERIFY(twin.value() > 0);
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), twin.value());
    QCOMPARE(topOnView(), 0x20 + int64_t(twin.value()) * 256);

    // Automatic scrolling stops before the wheel moves the view.
    startAuto();
    wheel(control<Tbox>("Tbox"), 120);
    QVERIFY(!autoScrolling());
    QVERIFY(!control<QTimer>("Timer1")->isActive());
}

/// A click puts the cursor on a byte, Shift+click and a drag select, a plain
/// click and Escape clear the selection; the status line follows.
void TestFormMain::clicksAndDragsSelect() {
    openFile(file(QStringLiteral("c.bin"), 4096));
    QLabel *status = control<QLabel>("CursorLabel");
    QCOMPARE(status->text(), QStringLiteral("Offset 000000"));
    QVERIFY(!status->isHidden());
    QSignalSpy moved(&app_->cursor(), &ByteCursor::cursorMoved);

    mouse(QEvent::MouseButtonPress, hexPoint(2, 5));
    mouse(QEvent::MouseButtonRelease, hexPoint(2, 5));
    QCOMPARE(cursorState().CursorOffset, 0x25);
    QVERIFY(!cursorState().Selection);
    QCOMPARE(status->text(), QStringLiteral("Offset 000025"));
    QCOMPARE(moved.count(), 1);

    mouse(QEvent::MouseButtonPress, charPoint(3, 8), Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, charPoint(3, 8), Qt::ShiftModifier);
    QCOMPARE(cursorState().CursorOffset, 0x38);
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{0x25, 0x38}));
    QCOMPARE(status->text(),
             QStringLiteral("Offset 000038   Selected 0x14 (20) bytes: 000025–000038"));

    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_Escape);
    QVERIFY(!cursorState().Selection);
    QCOMPARE(cursorState().CursorOffset, 0x38);

    // A drag from byte 1 to byte 4 over the gap between groups.
    mouse(QEvent::MouseButtonPress, hexPoint(0, 1));
    mouse(QEvent::MouseMove, hexPoint(0, 3));
    mouse(QEvent::MouseMove, hexPoint(0, 4));
    mouse(QEvent::MouseButtonRelease, hexPoint(0, 4));
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{1, 4}));
    QCOMPARE(cursorState().CursorOffset, 4);
    // A move after the release selects nothing more.
    mouse(QEvent::MouseMove, hexPoint(0, 9));
    QCOMPARE(cursorState().CursorOffset, 4);

    mouse(QEvent::MouseButtonPress, charPoint(15, 15));
    QVERIFY(!cursorState().Selection);
    QCOMPARE(cursorState().CursorOffset, 0xFF);
    mouse(QEvent::MouseButtonRelease, charPoint(15, 15));
    QVERIFY(messages_->boxes.empty());
}

/// Dragged below the display, the line timer steps lines as a held arrow's,
/// and the selection grows with them until the button is up.
void TestFormMain::aDragOutOfTheDisplayStepsLines() {
    openFile(file(QStringLiteral("d.bin"), 64 * 1024));
    QTimer *timer1 = control<QTimer>("Timer1");
    mouse(QEvent::MouseButtonPress, hexPoint(15, 2));
    mouse(QEvent::MouseMove, QPoint(hexPoint(15, 2).x(), control<Tbox>("Tbox")->height() + 20));
    QVERIFY(timer1->isActive());
    QCOMPARE(timer1->interval(), 50);
    QMetaObject::invokeMethod(timer1, "timeout");
    QMetaObject::invokeMethod(timer1, "timeout");
    QCOMPARE(topOnView(), 0x20);
    QCOMPARE(cursorState().CursorOffset, 0x112);
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{0xF2, 0x112}));
    // Back on the display the steps end.
    mouse(QEvent::MouseMove, hexPoint(14, 2));
    QVERIFY(!timer1->isActive());
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{0xF2, 0x102}));
    mouse(QEvent::MouseMove, QPoint(hexPoint(0, 2).x(), -30));
    QVERIFY(timer1->isActive());
    mouse(QEvent::MouseButtonRelease, QPoint(hexPoint(0, 2).x(), -30));
    QVERIFY(!timer1->isActive());
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{0x22, 0xF2}));
}

/// The scroll bar, the wheel and automatic scrolling move the page; the
/// cursor stays on its byte while it is on the page, else takes its place on
/// the new page; the selection stays.
void TestFormMain::pageMovesTakeTheCursorAlong() {
    openFile(file(QStringLiteral("p.bin"), 64 * 1024));
    Tbox *tbox = control<Tbox>("Tbox");
    QTest::keyClick(tbox, Qt::Key_Down);
    QTest::keyClick(tbox, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(cursorState().CursorOffset, 0x11);
    control<QScrollBar>("VScroll2")->setValue(1);
    QCOMPARE(cursorState().CursorOffset, 0x111);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(tbox, &wheel); // three lines on: the cursor's row stays
    QCOMPARE(topOnView(), 0x130);
    QCOMPARE(cursorState().CursorOffset, 0x131);
    QCOMPARE(control<QLabel>("CursorLabel")->text(),
             QStringLiteral("Offset 000131   Selected 0x2 (2) bytes: 000010–000011"));
    startAuto();
    QMetaObject::invokeMethod(control<QTimer>("Timer1"), "timeout");
    QCOMPARE(topOnView(), 0x140);
    QCOMPARE(cursorState().CursorOffset, 0x141);
    QVERIFY(control<QLabel>("CursorLabel")->isHidden());
    control<QAction>("Menu_Scroll_Manual")->trigger();
    QCOMPARE(control<QLabel>("CursorLabel")->text(),
             QStringLiteral("Offset 000141   Selected 0x2 (2) bytes: 000010–000011"));
    QVERIFY(!control<QLabel>("CursorLabel")->isHidden());
}

void TestFormMain::editMenuSelectionItems() {
    QMenu *edit = control<QMenu>("Menu_Edit");
    QAction *all = control<QAction>("Menu_Select_All");
    QAction *range = control<QAction>("Menu_Select_Range");
    const QList<QAction *> items = edit->actions();
    // The size is checked first, as the fixed positions below rely on it. Separators count as
    // items.
    QCOMPARE(items.size(), 7);
    QCOMPARE(items[0], control<QAction>("Menu_Copy"));
    QCOMPARE(items[1], control<QMenu>("Menu_Copy_As")->menuAction());
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3], all);
    QCOMPARE(items[4], range);
    QVERIFY(items[5]->isSeparator());
    QCOMPARE(items[6], control<QAction>("Menu_Inspector"));
    QCOMPARE(all->text(), QStringLiteral("Select a&ll"));
    QCOMPARE(all->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(range->text(), QStringLiteral("Select &range..."));
    QVERIFY(!all->isEnabled());
    QVERIFY(!range->isEnabled());
    openFile(file(QStringLiteral("e.bin"), 100));
    // Selecting needs nothing but an open file.
    QVERIFY(all->isEnabled());
    QVERIFY(range->isEnabled());
}

/// Ctrl+A on a 2 TiB file: every byte at once, nothing read.
void TestFormMain::selectAllReadsNothing() {
    openFile(sparseFile(QStringLiteral("big.bin"), Q_INT64_C(1) << 41));
    const int reads = files_->lastOpened->reads;
    QTest::keyClick(form_, Qt::Key_A, Qt::ControlModifier);
    // The rows on view are drawn again from what they showed.
    QCOMPARE(files_->lastOpened->reads, reads);
    QCOMPARE(cursorState().Selection,
             std::optional<ByteRange>(ByteRange{0, (Q_INT64_C(1) << 41) - 1}));
    QCOMPARE(cursorState().CursorOffset, 0);
    QCOMPARE(control<QLabel>("CursorLabel")->text(),
             QStringLiteral("Offset 00000000000   Selected 0x20000000000 (2199023255552) bytes: "
                            "00000000000–1FFFFFFFFFF"));
    QVERIFY(statusFits());
    QCOMPARE(control<QLabel>("CursorLabel")->font().pointSizeF(), form_->font().pointSizeF());

    // Shift+Ctrl+End: the same bytes from the cursor, the last page shown.
    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_Escape);
    QVERIFY(!cursorState().Selection);
    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(cursorState().CursorOffset, (Q_INT64_C(1) << 41) - 1);
    QCOMPARE(cursorState().Selection,
             std::optional<ByteRange>(ByteRange{0, (Q_INT64_C(1) << 41) - 1}));
    QCOMPARE(topOnView(), (Q_INT64_C(1) << 41) - 256);
    QVERIFY(messages_->boxes.empty());
}

/// The longest status text there is, 16-digit labels and 2^63 - 1 bytes
/// selected, fits the status line's two lines in a smaller font.
/// A file of 2^63 - 1 bytes: its length label and the status line of its
/// longest selection show their texts whole, in smaller fonts where they need
/// them, at the labels' designed sizes and at larger ones (a grown window).
void TestFormMain::labelsShowTheLongestLengthWhole() {
    QTemporaryDir shm(QStringLiteral("/dev/shm/nibbler-test-XXXXXX"));
    if (!shm.isValid())
        QSKIP("no tmpfs folder at /dev/shm for a file of 2^63 - 1 bytes");
    const QByteArray path = QFile::encodeName(shm.filePath(QStringLiteral("huge.bin")));
    QFile huge(QFile::decodeName(path));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(INT64_MAX));
    huge.close();
    openFile(path);
    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QLabel *status = control<QLabel>("CursorLabel");
    QCOMPARE(status->text(),
             QStringLiteral("Offset 7FFFFFFFFFFFFFFE   Selected 0x7FFFFFFFFFFFFFFF "
                            "(9223372036854775807) bytes: 0000000000000000–7FFFFFFFFFFFFFFE"));
    QVERIFY(statusFits());
    QVERIFY(status->font().pointSizeF() < form_->font().pointSizeF());
    QVERIFY(status->font().pointSizeF() > 5.0);

    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QLabel *length = control<QLabel>("Label5");
    const auto lengthFits = [length] {
        return length->fontMetrics().horizontalAdvance(length->text()) <=
               length->contentsRect().width();
    };
    QCOMPARE(length->text(), QStringLiteral("9,223,372,036,854,775,807 bytes"));
    QVERIFY(lengthFits());
    QVERIFY(length->font().pointSizeF() < form_->font().pointSizeF());
    const QSize designed = length->size();
    length->resize(designed.width() * 3 / 2, designed.height());
    QVERIFY(lengthFits());
    QCOMPARE(length->font().pointSizeF(), form_->font().pointSizeF());
    length->resize(designed);
    QVERIFY(lengthFits());
    QVERIFY(length->font().pointSizeF() < form_->font().pointSizeF());
    status->resize(status->width() * 2, status->height());
    QVERIFY(statusFits());
    QCOMPARE(status->font().pointSizeF(), form_->font().pointSizeF());
}

/// A file cut short under the cursor: the next key starts from its last byte.
void TestFormMain::keysOnAFileThatShrankUnderTheCursor() {
    const QByteArray path = file(QStringLiteral("cut.bin"), 4096);
    openFile(path);
    Tbox *tbox = control<Tbox>("Tbox");
    QTest::keyClick(tbox, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(cursorState().CursorOffset, 4095);
    QCOMPARE(::truncate(path.constData(), 1000), 0);
    QTest::keyClick(tbox, Qt::Key_Left);
    QCOMPARE(cursorState().CursorOffset, 998);
    QCOMPARE(topOnView(), 0x300); // the new last page
    QTest::keyClick(tbox, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(tbox, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{998, 999}));
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::keysToAPageThatCannotBeRead_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier);
    // The line below is not on the page yet, so even a step of one line has to read.
    QTest::newRow("Down on the last row") << int(Qt::Key_Down) << int(Qt::NoModifier);
    QTest::newRow("Shift+Ctrl+End")
        << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier);
}

/// A key whose page fails to read says so once and leaves the cursor, and
/// what the status line and the inspector show, on the page on view.
void TestFormMain::keysToAPageThatCannotBeRead() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    openFile(file(QStringLiteral("fail.bin"), 4096));
    Tbox *tbox = control<Tbox>("Tbox");
    for (int right = 0; right < 3; ++right)
        QTest::keyClick(tbox, Qt::Key_Right);
    for (int down = 0; down < 15; ++down) // to the page's last row
        QTest::keyClick(tbox, Qt::Key_Down);
    QCOMPARE(cursorState().CursorOffset, 0xF3);
    files_->lastOpened->failReadsWith = EIO;
    QTest::keyClick(tbox, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY_ONE_BOX(*messages_,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QCOMPARE(topOnView(), 0);
    QCOMPARE(cursorState().CursorOffset, 0xF3);
    QVERIFY(!cursorState().Selection);
    QCOMPARE(control<QLabel>("CursorLabel")->text(), QStringLiteral("Offset 0000F3"));
}

void TestFormMain::selectRangeDialog_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("pageTop");
    QTest::newRow("a range on another page") << "1234"
                                             << "+10" << true << qint64(0x1230);
    QTest::newRow("To before From") << "20"
                                    << "10" << false << qint64(0);
}

/// Edit > Select range...: valid texts select and close the dialog; others are
/// said to be invalid and the dialog stays.
void TestFormMain::selectRangeDialog() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, valid);
    QFETCH(qint64, pageTop);
    openFile(file(QStringLiteral("r.bin"), 64 * 1024));
    QString title;
    bool stayed = false;
    QTimer::singleShot(0, form_, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit *>(QStringLiteral("Inp_From"))->setText(from);
        dialog->findChild<QLineEdit *>(QStringLiteral("Inp_To"))->setText(to);
        dialog->findChild<QPushButton *>(QStringLiteral("Range_Button_OK"))->click();
        stayed = dialog->isVisible();
        dialog->reject();
    });
    control<QAction>("Menu_Select_Range")->trigger();
    QCOMPARE(title, QStringLiteral("Nibbler Select Range"));
    QCOMPARE(stayed, !valid);
    QCOMPARE(topOnView(), pageTop);
    if (valid) {
        QVERIFY(messages_->boxes.empty());
        QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{0x1234, 0x1243}));
        QCOMPARE(cursorState().CursorOffset, 0x1234);
    } else {
        QVERIFY_ONE_BOX(*messages_, QStringLiteral("Invalid offset value"), 48,
                        QStringLiteral("Error!"));
        QVERIFY(!cursorState().Selection);
    }
}

/// The status line stands where automatic scrolling and a search show their
/// controls: hidden while they do, and without a file.
void TestFormMain::statusLineMakesWayForOtherControls() {
    QLabel *status = control<QLabel>("CursorLabel");
    QVERIFY(status->isHidden());
    openFile(file(QStringLiteral("s.bin"), 4096));
    QVERIFY(!status->isHidden());
    QCOMPARE(status->textFormat(), Qt::PlainText);
    startAuto();
    QVERIFY(status->isHidden());
    control<QAction>("Menu_Scroll_Manual")->trigger();
    QVERIFY(!status->isHidden());
    app_->busy().setSearchLabelVisible(true);
    QVERIFY(status->isHidden());
    app_->busy().setSearchLabelVisible(false);
    QVERIFY(!status->isHidden());
    control<QAction>("Menu_Close")->trigger();
    QVERIFY(status->isHidden());
}

/// A hit selects its bytes with the cursor on its first; after the cursor
/// was moved, Find next goes on from the cursor's byte and Find previous from
/// the byte before it.
void TestFormMain::aHitIsSelectedAndFindGoesOnFromAMovedCursor() {
    QByteArray bytes(4096, '.');
    bytes.replace(100, 3, "abc");
    bytes.replace(1000, 3, "abc");
    bytes.replace(3000, 3, "abc");
    openFile(writeFile(dir_, QStringLiteral("h.bin"), bytes));
    find("abc");
    QCOMPARE(cursorState().CursorOffset, 100);
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{100, 102}));
    QCOMPARE(control<QLabel>("CursorLabel")->text(),
             QStringLiteral("Offset 000064   Selected 0x3 (3) bytes: 000064–000066"));

    QTest::keyClick(form_, Qt::Key_F3); // not moved: on from the hit
    QCOMPARE(cursorState().CursorOffset, 1000);
    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(form_, Qt::Key_F3); // from the cursor's byte, 0
    QCOMPARE(cursorState().CursorOffset, 100);
    QTest::keyClick(control<Tbox>("Tbox"), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form_, Qt::Key_F3, Qt::ShiftModifier); // back from 4094
    QCOMPARE(cursorState().CursorOffset, 3000);
    QCOMPARE(cursorState().Selection, std::optional<ByteRange>(ByteRange{3000, 3002}));
    QCOMPARE(topOnView(), 3000 / 16 * 16);
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::ctrlCCopiesThePageOnView() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known text that must still be there if the key copies nothing.
    clipboard->setText(QStringLiteral("kept"));
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier); // no file open
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));

    openFile(writeFile(dir_, QStringLiteral("copy.bin"), QByteArray("Nibbler reads\n\t\x01")));
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier);
    // The sixteen bytes fill one row. It is copied without the blank that starts a row on the
    // display, and the last three bytes, which have no printable character, become dots.
    QCOMPARE(clipboard->text(),
             QStringLiteral("000000   4E696262 6C657220 72656164 730A0901    Nibbler reads...\n"));
    QVERIFY(messages_->boxes.empty());
}

/// With a selection Ctrl+C copies it as hex; what cannot be copied is told,
/// and the clipboard keeps what it had.
void TestFormMain::ctrlCCopiesTheSelectionAsHex() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QClipboard *clipboard = QGuiApplication::clipboard();
    openFile(sparseFile(QStringLiteral("selected.bin"), 32 << 20));
    app_->cursor().selectRange(ByteRange{0x1FE, 0x201});
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("FE FF 00 01"));
    QVERIFY(messages_->boxes.empty());

    clipboard->setText(QStringLiteral("kept"));
    app_->cursor().selectRange(ByteRange{0, 16 << 20});
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    QVERIFY_ONE_BOX(*messages_, QStringLiteral("Selection too large to copy (at most 16 MiB)"), 48,
                    QStringLiteral("Error!"));

    messages_->boxes.clear();
    app_->cursor().selectRange(ByteRange{0, 3});
    files_->lastOpened->failReadsWith = EIO;
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    QVERIFY_ONE_BOX(*messages_,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
}

void TestFormMain::copyAsItems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text"); // of the bytes 11 to 15 of "Nibbler reads\n\t\x01"
    QTest::newRow("hex") << "Menu_Copy_As_Hex"
                         << "&Hex"
                         << "64 73 0A 09 01";
    QTest::newRow("text") << "Menu_Copy_As_Text"
                          << "&Text"
                          << "ds...";
    QTest::newRow("C array") << "Menu_Copy_As_C_Array"
                             << "&C array"
                             << "const unsigned char data[5] = {\n"
                                "    0x64, 0x73, 0x0A, 0x09, 0x01\n"
                                "};\n";
    // Five bytes make one group of three and a rest of two, which gives eight characters with one
    // = at the end.
    QTest::newRow("Base64") << "Menu_Copy_As_Base64"
                            << "&Base64"
                            << "ZHMKCQE=";
    // The row is labelled with the first selected byte, 0x0B, and starts with it at the left. The
    // digits are still grouped by four, and blanks fill the row up to the characters.
    QTest::newRow("hex dump") << "Menu_Copy_As_Hex_Dump"
                              << "Hex &dump"
                              << "00000B   64730A09 01                            ds...\n";
}

/// Edit > Copy as: its items follow Copy and are there only for a selection.
void TestFormMain::copyAsItems() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    auto *edit = control<QMenu>("Menu_Edit");
    auto *copyAs = control<QMenu>("Menu_Copy_As");
    QCOMPARE(edit->actions().value(0), control<QAction>("Menu_Copy"));
    QCOMPARE(edit->actions().value(1), copyAs->menuAction());
    QCOMPARE(copyAs->title(), QStringLiteral("Copy &as"));
    QStringList names;
    for (const QAction *action : copyAs->actions())
        names << action->objectName();
    QCOMPARE(names, QStringList({"Menu_Copy_As_Hex", "Menu_Copy_As_Text", "Menu_Copy_As_C_Array",
                                 "Menu_Copy_As_Base64", "Menu_Copy_As_Hex_Dump"}));
    auto *action = control<QAction>(item.toLatin1().constData());
    QCOMPARE(action->text(), caption);

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("kept"));
    openFile(writeFile(dir_, QStringLiteral("as.bin"), QByteArray("Nibbler reads\n\t\x01")));
    QMetaObject::invokeMethod(edit, "aboutToShow");
    QVERIFY(!action->isEnabled());
    action->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));

    app_->cursor().selectRange(ByteRange{11, 15});
    QMetaObject::invokeMethod(edit, "aboutToShow");
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(clipboard->text(), text);
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::displayFontFitsTheLongestRow_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("columns"); // a blank, the label and 58 characters
    // The last offset is 0xFFFFFF, six digits, and 1 + 6 + 58 is 65.
    QTest::newRow("16 MiB: six digits") << qint64(16) * 1024 * 1024 << 65;
    // 6 GiB is 0x180000000, so its offsets need nine digits: 1 + 9 + 58 is 68.
    QTest::newRow("6 GiB: nine digits") << qint64(6) * 1024 * 1024 * 1024 << 68;
    // The last offset, 0x1FFFFFFFFFF, has eleven digits: 1 + 11 + 58 is 70.
    QTest::newRow("2 TiB: eleven digits") << qint64(2) * 1024 * 1024 * 1024 * 1024 << 70;
}

/// The first row of a file that starts 00 01 02 ... ends in 16 dots right of
/// the separator, every one of them inside the display; the separator's
/// column has no text on it. Whether a longer row needs a smaller font
/// depends on the system's fixed-pitch font; a file up to 16 MiB, also one
/// opened after a larger file, always has the designed font.
void TestFormMain::displayFontFitsTheLongestRow() {
    QFETCH(qint64, length);
    QFETCH(int, columns);
    const QFont designed = ImageSurface::fittingFixedFont(QSize(tw(8175), tw(3645)), 65, 16);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    Tbox *tbox = control<Tbox>("Tbox");

    const auto checkPicture = [&](int wantColumns) {
        const QFontMetrics metrics(app_->surface().font());
        QVERIFY(metrics.horizontalAdvance(QLatin1Char('0')) * wantColumns <= tbox->width());
        QCOMPARE(lineHeight(), metrics.height());
        QVERIFY(lineHeight() * 16 <= tbox->height());
        const QImage picture = tbox->grab().toImage();
        const auto ink = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
        // The separator: the columns dark from its top to the display's bottom.
        QList<int> separator;
        for (int x = 0; x < picture.width(); ++x) {
            int dark = 0;
            for (int y = tw(30); y < picture.height(); ++y)
                dark += ink(x, y);
            if (dark >= (picture.height() - tw(30)) * 9 / 10)
                separator.append(x);
        }
        QVERIFY2(!separator.isEmpty() && separator.back() - separator.front() <= 2,
                 qPrintable(QStringLiteral("separator columns %1").arg(separator.size())));
        int lastHexInk = -1, dots = 0;
        bool inDot = false;
        for (int x = 0; x < picture.width(); ++x) {
            bool column = false;
            if (!separator.contains(x))
                for (int y = 0; y < lineHeight(); ++y)
                    column |= ink(x, y);
            if (x < separator.front() && column)
                lastHexInk = x;
            if (x > separator.back() && column && !inDot)
                ++dots;
            inDot = column;
        }
        QVERIFY(lastHexInk >= 0);
        QVERIFY2(lastHexInk < separator.front() - 1, "the hex digits keep clear of the separator");
        QCOMPARE(dots, 16);
        QVERIFY(!inDot); // the last dot ends inside the display
    };

    openFile(sparseFile(QStringLiteral("long.bin"), length));
    if (columns == 65)
        QCOMPARE(app_->surface().font(), designed);
    checkPicture(columns);

    openFile(file(QStringLiteral("short.bin"), 1000));
    QCOMPARE(app_->surface().font(), designed);
    checkPicture(65);
}

void TestFormMain::arrowPressedLook() {
    openFile(file(QStringLiteral("p.bin"), 8192));
    form_->show();
    ArrowButton *down = control<ArrowButton>("ArrowDn");
    QTest::mousePress(down, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(down->pressedLook());
    // The button itself moves right and down by 25 of the design's units while it is held.
    QCOMPARE(down->pos(), QPoint(tw(8280 + 25), tw(2250 + 25)));
    QVERIFY(control<QTimer>("Timer1")->isActive());
    // The press starts the line timer with the same interval as a drag out of the display.
    QCOMPARE(control<QTimer>("Timer1")->interval(), 50);
    QTest::mouseRelease(down, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!down->pressedLook());
    QCOMPARE(down->pos(), QPoint(tw(8280), tw(2250)));
    // The release has to end the stepping and put the button back in its place.
    QVERIFY(!control<QTimer>("Timer1")->isActive());
}

void TestFormMain::dropWhileMinimizedOpensOnRestore() {
    openFile(file(QStringLiteral("first.bin"), 500));
    form_->show();
    const QByteArray dropped = file(QStringLiteral("dropped.bin"), 1234);
    form_->setWindowState(Qt::WindowMinimized);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Nibbler - first.bin"));
    QVERIFY(drop(dropped));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Nibbler - dropped.bin"));
    form_->setWindowState(Qt::WindowNoState);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Nibbler"));
    QCOMPARE(openPath(), dropped);
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("1,234 bytes"));
}

/// Opened as File > Open opens a chosen file, once the drop has ended.
void TestFormMain::dropOnTheNormalWindowOpensAtOnce() {
    const QByteArray first = file(QStringLiteral("first.bin"), 8192);
    openFile(first);
    form_->show();
    startAuto();
    app_->setCommandLineOffset(QStringLiteral("1234")); // a command line's, still waiting
    const QByteArray dropped = file(QStringLiteral("dropped.bin"), 64 * 1024);
    QVERIFY(drop(dropped));
    QCOMPARE(openPath(), first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(openPath(), dropped);
    QCOMPARE(topOnView(), 0);
    QVERIFY(!autoScrolling());
    QVERIFY(!control<QTimer>("Timer1")->isActive());
    QCOMPARE(form_->windowTitle(), QStringLiteral("Nibbler"));
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("65,536 bytes"));
    QVERIFY(messages_->boxes.empty());
    QCOMPARE(messages_->beeps, 0);
    // The command line's offset was not for the dropped file, nor waits for another.
    openFile(first);
    QCOMPARE(topOnView(), 0);

    // A link to elsewhere is no file to open.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/web.bin"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, {});
    QCoreApplication::sendEvent(form_, &enter);
    QVERIFY(!enter.isAccepted());
}

void TestFormMain::shortcutsRunTheirItems_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("shown"); // the key as the menu shows it
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("disable");   // the item disabled by the test
    QTest::addColumn<QString>("effect"); // the window shown, "closed", "exit", or nothing
    const QKeySequence ctrlO(Qt::CTRL | Qt::Key_O), ctrlW(Qt::CTRL | Qt::Key_W),
        ctrlP(Qt::CTRL | Qt::Key_P), ctrlQ(Qt::CTRL | Qt::Key_Q), ctrlF(Qt::CTRL | Qt::Key_F),
        f1(Qt::Key_F1), ctrlI(Qt::CTRL | Qt::Key_I);
    QTest::newRow("Ctrl+O") << ctrlO << "Ctrl+O"
                            << "Menu_Open"
                            << "Menu_File"
                            << "&Open..." << false << false << "QFileDialog";
    // The disabled rows show that a key goes through its item and does not call the command on its
    // own.
    QTest::newRow("Ctrl+O, Open disabled") << ctrlO << "Ctrl+O"
                                           << "Menu_Open"
                                           << "Menu_File"
                                           << "&Open..." << false << true << "";
    QTest::newRow("Ctrl+W") << ctrlW << "Ctrl+W"
                            << "Menu_Close"
                            << "Menu_File"
                            << "&Close" << true << false << "closed";
    // Here the program itself keeps the item disabled, as no file is open.
    QTest::newRow("Ctrl+W without a file") << ctrlW << "Ctrl+W"
                                           << "Menu_Close"
                                           << "Menu_File"
                                           << "&Close" << false << false << "";
    QTest::newRow("Ctrl+P") << ctrlP << "Ctrl+P"
                            << "Menu_Print"
                            << "Menu_File"
                            << "&Print..." << true << false << "FormPrint";
    QTest::newRow("Ctrl+P without a file") << ctrlP << "Ctrl+P"
                                           << "Menu_Print"
                                           << "Menu_File"
                                           << "&Print..." << false << false << "";
    QTest::newRow("Ctrl+Q") << ctrlQ << "Ctrl+Q"
                            << "Menu_Exit"
                            << "Menu_File"
                            << "E&xit" << true << false << "exit";
    QTest::newRow("Ctrl+Q, Exit disabled") << ctrlQ << "Ctrl+Q"
                                           << "Menu_Exit"
                                           << "Menu_File"
                                           << "E&xit" << false << true << "";
    QTest::newRow("Ctrl+F") << ctrlF << "Ctrl+F"
                            << "Menu_Find_First"
                            << "Menu_Find"
                            << "&Find..." << true << false << "FormSearch";
    QTest::newRow("Ctrl+F without a file") << ctrlF << "Ctrl+F"
                                           << "Menu_Find_First"
                                           << "Menu_Find"
                                           << "&Find..." << false << false << "";
    QTest::newRow("Ctrl+I") << ctrlI << "Ctrl+I"
                            << "Menu_Inspector"
                            << "Menu_Edit"
                            << "Data &inspector" << true << false << "FormInspector";
    QTest::newRow("Ctrl+I without a file") << ctrlI << "Ctrl+I"
                                           << "Menu_Inspector"
                                           << "Menu_Edit"
                                           << "Data &inspector" << false << false << "";
    QTest::newRow("F1") << f1 << "F1"
                        << "Menu_Nibbler"
                        << "Menu_Help"
                        << "&Controls" << false << false << "FormHelp";
    QTest::newRow("F1, Controls disabled") << f1 << "F1"
                                           << "Menu_Nibbler"
                                           << "Menu_Help"
                                           << "&Controls" << false << true << "";
}

/// Each key is its menu item's: shown beside the caption, doing what the item
/// does, and nothing while the item is disabled. With a file open automatic
/// scrolling runs first: the key stops it, as opening the menu would.
void TestFormMain::shortcutsRunTheirItems() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, shown);
    QFETCH(QString, item);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(bool, withFile);
    QFETCH(bool, disable);
    QFETCH(QString, effect);
    if (withFile)
        openFile(file(QStringLiteral("keys.bin"), 8192));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    if (withFile)
        startAuto();
    QAction *action = control<QAction>(item.toLatin1().constData());
    QCOMPARE(action->text(), caption);
    QVERIFY(control<QMenu>(menu.toLatin1().constData())->actions().contains(action));
    QCOMPARE(action->shortcut().toString(QKeySequence::NativeText), shown);
    if (disable)
        action->setEnabled(false);
    QSignalSpy triggered(action, &QAction::triggered);
    QSignalSpy exits(form_, &FormMain::exitRequested);

    QString seen;
    QTimer closer; // closes the modal window the item shows, if any
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, form_, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(0);
    QTest::keySequence(form_, keys);

    if (auto *help = form_->findChild<QWidget *>(QStringLiteral("FormHelp"));
        help && help->isVisible()) {
        seen = QStringLiteral("FormHelp");
        help->close();
    }
    if (auto *inspector = form_->findChild<QWidget *>(QStringLiteral("FormInspector"));
        inspector && inspector->isVisible()) {
        seen = QStringLiteral("FormInspector");
        inspector->close();
    }
    if (withFile && !fileOpen())
        seen = QStringLiteral("closed");
    if (!exits.isEmpty())
        seen = QStringLiteral("exit");
    QCOMPARE(seen, effect);
    QCOMPARE(triggered.count(), effect.isEmpty() ? 0 : 1);
    if (withFile)
        QVERIFY(!autoScrolling());
}

/// No key runs two things, and none takes a key of the display.
void TestFormMain::noTwoCommandsShareAKey() {
    QList<QKeySequence> keys;
    for (const QAction *action : menuActions())
        keys += action->shortcuts();
    for (const QShortcut *shortcut : form_->findChildren<QShortcut *>())
        keys += shortcut->keys();
    QVERIFY(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_C)));
    QVERIFY(keys.contains(QKeySequence(Qt::Key_F4)));
    QVERIFY(keys.contains(QKeySequence(Qt::Key_F1)));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QCOMPARE(keys.count(keys[i]), 1);
        const QKeyCombination first = keys[i][0];
        QVERIFY2(!cursorKeyFor(first.key(), first.keyboardModifiers()),
                 qPrintable(keys[i].toString()));
    }
}

/// The open dialog can only choose: no rename, delete or new folder.
void TestFormMain::openDialogOnlyChooses() {
    bool shown = false, readOnly = false, modelReadOnly = false, newFolder = true;
    QString title;
    QStringList filters;
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, form_, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        readOnly = dialog->testOption(QFileDialog::ReadOnly) &&
                   dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (const auto *model = dialog->findChild<QFileSystemModel *>())
            modelReadOnly = model->isReadOnly();
        if (const auto *button = dialog->findChild<QWidget *>(QStringLiteral("newFolderButton")))
            newFolder = button->isEnabled();
        dialog->reject();
    });
    closer.start(0);
    control<QAction>("Menu_Open")->trigger();
    QVERIFY(shown);
    QCOMPARE(title, QStringLiteral("Open file"));
    QCOMPARE(filters, QStringList{QStringLiteral("All files (*)")});
    QVERIFY(readOnly);
    QVERIFY(modelReadOnly);
    QVERIFY(!newFolder);
    QVERIFY(!fileOpen());
    QCOMPARE(messages_->beeps, 1); // cancelled
}

void TestFormMain::closeRequestEndsTheProgram() {
    openFile(file(QStringLiteral("x.bin"), 8192));
    form_->show();
    startAuto();
    QSignalSpy exits(form_, &FormMain::exitRequested);
    form_->close();
    QCOMPARE(exits.count(), 1);
    QVERIFY(!autoScrolling());
    QVERIFY(!fileOpen());
    QVERIFY(!form_->isVisible());
    QVERIFY(messages_->boxes.empty());
}

/// Grown, the display takes all the room: as many whole rows as fit, the
/// labels above stretched, the arrow buttons and the scroll bar at its right
/// edge, the bottom band at the bottom; the top line stays, the page is the
/// rows times 16 bytes, and each size step reads no more than the page.
/// Back at the design's size every control is at its designed place.
void TestFormMain::windowGrowsWithItsDisplay() {
    openFile(file(QStringLiteral("grow.bin"), 64 * 1024));
    app_->scroller().goToOffset(0x1234);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    const QSize designed = form_->size();
    Tbox *tbox = control<Tbox>("Tbox");
    FailingFile *reads = files_->lastOpened;
    const int readsBefore = reads->reads;
    const int64_t bytesBefore = reads->bytesRead;

    form_->resize(designed + QSize(300, 200));
    QTRY_COMPARE(tbox->size(), QSize(545 + 300, 243 + 200));
    QCOMPARE(control<QScrollBar>("VScroll2")->geometry(), QRect(574 + 300, 28, 21, 243 + 200));
    QCOMPARE(control<ArrowButton>("ArrowUp")->geometry(), QRect(552 + 300, 28, 21, 121 + 100));
    QCOMPARE(control<ArrowButton>("ArrowDn")->geometry(),
             QRect(552 + 300, 150 + 100, 21, 121 + 100));
    QCOMPARE(control<QLabel>("Label3")->geometry(), QRect(8, 281 + 200, 182, 23));
    // The name label takes 5685 / 8070 of the width, the length label the rest.
    QCOMPARE(control<QLabel>("Label4")->geometry(), QRect(8, 2, 379 + 211, 21));
    QCOMPARE(control<QLabel>("Label5")->geometry(), QRect(390 + 211, 2, 159 + 89, 21));
    QCOMPARE(control<QLabel>("Label1")->geometry().topLeft(), QPoint(518 + 300, 276 + 200));
    QCOMPARE(QSize(app_->surface().width(), app_->surface().height()), tbox->size());
    const Viewport &view = app_->scroller().viewport();
    QCOMPARE(view.rows(), (243 + 200) / lineHeight());
    QCOMPARE(view.top(), 0x1230);
    QCOMPARE(control<QScrollBar>("VScroll2")->maximum(), 64 * 1024 / (view.rows() * 16));
    QCOMPARE(control<QScrollBar>("VScroll2")->value(), 0x1230 / (view.rows() * 16));
    QCOMPARE(reads->reads - readsBefore, 1);
    QVERIFY(reads->bytesRead - bytesBefore <= view.pageBytes());

    form_->resize(designed);
    QTRY_COMPARE(tbox->geometry(), twRect(90, 420, 8175, 3645));
    QCOMPARE(control<QScrollBar>("VScroll2")->geometry(), twRect(8610, 420, 315, 3645));
    QCOMPARE(control<ArrowButton>("ArrowDn")->geometry(), twRect(8280, 2250, 315, 1815));
    QCOMPARE(control<QLabel>("Label4")->geometry(), twRect(120, 30, 5685, 315));
    QCOMPARE(view.rows(), 16);
    QCOMPARE(view.pageBytes(), 256);
    QCOMPARE(view.top(), 0x1230);
    QCOMPARE(control<QScrollBar>("VScroll2")->maximum(), 256);
    QVERIFY(messages_->boxes.empty());
}

void TestFormMain::viewMenuChoices_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("firstLine"); // of the page, as Ctrl+C copies it
    QTest::newRow("8 bytes") << QStringLiteral("Menu_Bytes_8") << QByteArray("BytesPerLine=8")
                             << QStringLiteral("000000   636166C3 A920E9C1    caf.. ..");
    QTest::newRow("32 bytes") << QStringLiteral("Menu_Bytes_32") << QByteArray("BytesPerLine=32")
                              << QStringLiteral("000000   636166C3 A920E9C1 80DB4142 43444546 "
                                                "00010203 04050607 08090A0B 0C0D0E0F    "
                                                "caf.. ....ABCDEF................");
    QTest::newRow("groups of 1")
        << QStringLiteral("Menu_Group_1") << QByteArray("Group=1")
        << QStringLiteral(
               "000000   63 61 66 C3 A9 20 E9 C1 80 DB 41 42 43 44 45 46    caf.. ....ABCDEF");
    QTest::newRow("groups of 8")
        << QStringLiteral("Menu_Group_8") << QByteArray("Group=8")
        << QStringLiteral("000000   636166C3A920E9C1 80DB414243444546    caf.. ....ABCDEF");
    QTest::newRow("Latin-1") << QStringLiteral("Menu_Characters_Latin1")
                             << QByteArray("Characters=latin1")
                             << QStringLiteral("000000   636166C3 A920E9C1 80DB4142 43444546    "
                                               "caf\u00C3\u00A9 \u00E9\u00C1.\u00DBABCDEF");
    QTest::newRow("Windows-1252") << QStringLiteral("Menu_Characters_Windows1252")
                                  << QByteArray("Characters=cp1252")
                                  << QStringLiteral(
                                         "000000   636166C3 A920E9C1 80DB4142 43444546    "
                                         "caf\u00C3\u00A9 \u00E9\u00C1\u20AC\u00DBABCDEF");
    QTest::newRow("UTF-8") << QStringLiteral("Menu_Characters_Utf8")
                           << QByteArray("Characters=utf8")
                           << QStringLiteral("000000   636166C3 A920E9C1 80DB4142 43444546    "
                                             "caf\u00E9\u00B7 ....ABCDEF");
}

/// Each View choice shows at once in the display's lines (what Copy copies
/// of the page is what the display shows), is checked alone in its menu and
/// is written to the settings file. Printing keeps its paper's lines.
void TestFormMain::viewMenuChoices() {
    QFETCH(QString, choice);
    QFETCH(QByteArray, setting);
    QFETCH(QString, firstLine);
    iniPath() = dir_.filePath(QStringLiteral("view.INI"));
    QFile::remove(iniPath());
    QSignalSpy characters(&app_->viewChoices(), &ViewChoicesController::charactersChanged);
    form_->show();
    openFile(writeFile(dir_, QStringLiteral("view.bin"),
                       QByteArray("caf\xC3\xA9 \xE9\xC1\x80\xDB"
                                  "ABCDEF") +
                           countingBytes(48)));
    QAction *item = control<QAction>(choice.toLatin1().constData());
    item->trigger();
    QVERIFY(item->isChecked());
    const QList<QAction *> group = item->actionGroup()->actions();
    QCOMPARE(std::count_if(group.begin(), group.end(), [](QAction *a) { return a->isChecked(); }),
             1);
    QTest::keyClick(form_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0), firstLine);
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY2(ini.readAll().contains(setting + '\n'), setting.constData());
    QCOMPARE(characters.count(), choice.startsWith(QStringLiteral("Menu_Characters")) ? 1 : 0);
    QVERIFY(messages_->boxes.empty());
}

/// With 32 bytes a line, Up and Down move the cursor 32 bytes, a click on a
/// byte's digits or character takes it, and a page is 16 rows of 32.
void TestFormMain::keysAndClicksFollowTheLineWidth() {
    openFile(file(QStringLiteral("wide.bin"), 64 * 1024));
    control<QAction>("Menu_Bytes_32")->trigger();
    form_->resize(form_->size() + QSize(500, 0)); // room for the longer rows
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QTRY_COMPARE(app_->surface().font(),
                 ImageSurface::fittingFixedFont(QSize(tw(8175), tw(3645)), 65, 16));
    Tbox *tbox = control<Tbox>("Tbox");
    QTest::keyClick(tbox, Qt::Key_Down);
    QCOMPARE(cursorState().CursorOffset, 32);
    QTest::keyClick(tbox, Qt::Key_PageDown);
    QCOMPARE(cursorState().CursorOffset, 32 + 16 * 32);
    QCOMPARE(topOnView(), 16 * 32);
    const LineFormat format = app_->scroller().viewport().format();
    QCOMPARE(format.bytesPerLine, 32);
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    // Row 2, byte 21: its hex digits, then its character (a row begins with a blank).
    const int y = 2 * lineHeight() + lineHeight() / 2;
    mouse(QEvent::MouseButtonPress, QPoint((1 + format.hexColumn(21)) * w + 1, y));
    mouse(QEvent::MouseButtonRelease, QPoint((1 + format.hexColumn(21)) * w + 1, y));
    QCOMPARE(cursorState().CursorOffset, 16 * 32 + 2 * 32 + 21);
    mouse(QEvent::MouseButtonPress, QPoint((1 + format.charColumn(30)) * w + w / 2, y));
    mouse(QEvent::MouseButtonRelease, QPoint((1 + format.charColumn(30)) * w + w / 2, y));
    QCOMPARE(cursorState().CursorOffset, 16 * 32 + 2 * 32 + 30);
}

/// Zoom changes the display's font in steps from half to three times the
/// design's; the window keeps its size, the rows follow; Actual size is the
/// design's font again.
void TestFormMain::zoomKeepsTheWindowsSize() {
    openFile(file(QStringLiteral("zoom.bin"), 64 * 1024));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    const QSize size = form_->size();
    const QFont designed = app_->surface().font();
    const Viewport &view = app_->scroller().viewport();
    QTest::keyClick(form_, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(app_->display().choices().zoomPercent, 110);
    for (int i = 0; i < 20; ++i)
        control<QAction>("Menu_Zoom_In")->trigger();
    QCOMPARE(app_->display().choices().zoomPercent, 300);
    QCOMPARE(form_->size(), size);
    QVERIFY(app_->surface().textHeight() > 2 * QFontMetrics(designed).height());
    QCOMPARE(view.rows(), tw(3645) / app_->surface().textHeight());
    QVERIFY(view.rows() < 16);
    QTest::keyClick(form_, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(app_->surface().font(), designed);
    QCOMPARE(view.rows(), 16);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(form_, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(app_->display().choices().zoomPercent, 50);
    QVERIFY(view.rows() > 16);
    QCOMPARE(form_->size(), size);
    QVERIFY(messages_->boxes.empty());
}

/// The View choices, the window's size and place and its maximized state
/// are read back at the next start.
void TestFormMain::choicesAndPlaceAreKeptAcrossARestart() {
    build({}, QStringLiteral("restart.INI"));
    QFile::remove(iniPath());
    form_->handOverTick();
    control<QAction>("Menu_Bytes_Fit")->trigger();
    control<QAction>("Menu_Group_2")->trigger();
    control<QAction>("Menu_Characters_Utf16Be")->trigger();
    control<QAction>("Menu_Zoom_Out")->trigger();
    form_->setGeometry(QRect(40, 60, 700, 420));
    QTRY_COMPARE(form_->geometry(), QRect(40, 60, 700, 420));
    control<QAction>("Menu_Exit")->trigger();

    build({}, QStringLiteral("restart.INI"));
    form_->handOverTick();
    const DisplayChoices kept = app_->display().choices();
    QCOMPARE(kept.bytesPerLine, DisplayChoices::FitToWindow);
    QCOMPARE(kept.bytesPerGroup, 2);
    QCOMPARE(kept.characters, CharEncoding::Utf16Be);
    QCOMPARE(kept.zoomPercent, 90);
    for (const char *checked : {"Menu_Bytes_Fit", "Menu_Group_2", "Menu_Characters_Utf16Be"})
        QVERIFY2(control<QAction>(checked)->isChecked(), checked);
    QCOMPARE(app_->scroller().viewport().format().characters, CharEncoding::Utf16Be);
    QTRY_COMPARE(form_->geometry(), QRect(40, 60, 700, 420));

    form_->showMaximized();
    QTRY_VERIFY(form_->isMaximized());
    control<QAction>("Menu_Exit")->trigger();
    build({}, QStringLiteral("restart.INI"));
    form_->handOverTick();
    QTRY_VERIFY(form_->isMaximized());
    QCOMPARE(form_->normalGeometry(), QRect(40, 60, 700, 420));
}

/// Character mode looks for the text encoded as View > Characters shows
/// the file: EBCDIC's "Nib" is D5 89 82, which Standard does not find; the
/// encoding kept for the next start is the search's from its first Find.
void TestFormMain::findLooksForTheTextInTheViewsCharacters() {
    build({}, QStringLiteral("characters.INI"));
    QFile::remove(iniPath());
    form_->handOverTick();
    QByteArray bytes(0x400, '\0');
    bytes.replace(0x123, 3, "\xD5\x89\x82");
    const QByteArray path = writeFile(dir_, QStringLiteral("ebcdic.bin"), bytes);
    openFile(path);
    SearchController &search = app_->search();
    QCOMPARE(
        search.begin(QStringLiteral("Nib"), SearchController::Mode::Character, CompareMode::Exact),
        SearchController::Outcome::NotFound);
    messages_->boxes.clear();

    control<QAction>("Menu_Characters_Ebcdic037")->trigger();
    search.startNewSearch();
    find("Nib");
    QCOMPARE(search.shownHit()->offset, 0x123);
    control<QAction>("Menu_Exit")->trigger();

    build({}, QStringLiteral("characters.INI"));
    form_->handOverTick();
    openFile(path);
    app_->search().startNewSearch();
    find("nIB", CompareMode::IgnoreCase);
    QCOMPARE(app_->search().shownHit()->offset, 0x123);
}

/// Scroll and Options share the key O: while Scroll is disabled (no file),
/// Alt+O opens Options; with a file open Scroll has its key again.
void TestFormMain::altOOpensOptionsWhileScrollIsDisabled() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto *options = form_->findChild<QMenu *>(QStringLiteral("Menu_Options"));
    auto *scroll = form_->findChild<QMenu *>(QStringLiteral("Menu_Scroll"));
    QCOMPARE(scroll->menuAction()->text(), QStringLiteral("Scroll"));
    QTest::keyClick(form_, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(options->isVisible());
    options->close();
    openFile(file(QStringLiteral("keys.bin"), 100));
    QCOMPARE(scroll->menuAction()->text(), QStringLiteral("Scr&oll"));
    control<QAction>("Menu_Close")->trigger();
    QCOMPARE(scroll->menuAction()->text(), QStringLiteral("Scroll"));
}

/// The status line's white text stands on a grey dark enough to read it at
/// 4.5 : 1 or more; the window around it keeps its designed grey.
void TestFormMain::statusLineReadsAtFourAndAHalfToOne() {
    openFile(file(QStringLiteral("status.bin"), 100));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QLabel *status = control<QLabel>("CursorLabel");
    QVERIFY(status->isVisible());
    const QImage picture = form_->centralWidget()->grab().toImage();
    const QColor behind = picture.pixelColor(status->geometry().bottomRight() - QPoint(2, 2));
    QVERIFY2(contrastRatio(Qt::white, behind) >= 4.5, qPrintable(behind.name()));
    QCOMPARE(picture.pixelColor(status->geometry().topRight() + QPoint(2, 0)), QColor(0x808080));
    // The text is white; drawn smooth, its strokes come near it.
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::white));
    int brightest = 0;
    for (int x = status->x(); x < status->x() + 60; ++x)
        for (int y = status->y(); y < status->geometry().bottom(); ++y)
            brightest = std::max(brightest, qGray(picture.pixel(x, y)));
    QVERIFY(brightest > 0xE0);
}

/// A side strip stands beside the scroll bar, as high as the display; shown,
/// it widens the window by its width and a gap and the display keeps its
/// size; hidden, the window is as without it.
void TestFormMain::sideStripStandsBesideTheScrollBar() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    const QSize designed = form_->size();
    auto *strip = new QWidget;
    strip->setFixedWidth(40);
    form_->setSideStrip(strip);
    QCOMPARE(strip->parentWidget(), form_->centralWidget());
    QVERIFY(!strip->isVisible());
    QCOMPARE(form_->size(), designed);

    strip->show();
    QTRY_COMPARE(form_->size(), designed + QSize(40 + 4, 0));
    Tbox *tbox = control<Tbox>("Tbox");
    QTRY_COMPARE(tbox->geometry(), twRect(90, 420, 8175, 3645));
    const QRect bar = control<QScrollBar>("VScroll2")->geometry();
    QCOMPARE(bar, twRect(8610, 420, 315, 3645));
    QCOMPARE(strip->geometry(), QRect(bar.right() + 1 + 4, bar.top(), 40, bar.height()));
    QCOMPARE(form_->minimumSizeHint().width(), designed.width() + 44);

    strip->hide();
    QTRY_COMPARE(form_->size(), designed);
    QCOMPARE(tbox->geometry(), twRect(90, 420, 8175, 3645));
    QCOMPARE(control<QScrollBar>("VScroll2")->geometry(), bar);
}

/// With Fit to window, a row holds as many groups as fit it; a file whose
/// offset labels need nine digits has a group fewer where the wider label
/// leaves no room for it, and gets it back with a small file again.
void TestFormMain::fitToWindowMakesRoomForLongerLabels() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    control<QAction>("Menu_Bytes_Fit")->trigger();
    Tbox *tbox = control<Tbox>("Tbox");
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    // Room for a row of 20 bytes with a six-digit label (78 cells), not for
    // one with nine digits (81 cells).
    form_->resize(form_->width() + 79 * w - tbox->width(), form_->height());
    QTRY_COMPARE(tbox->width(), 79 * w);
    const Viewport &view = app_->scroller().viewport();
    openFile(file(QStringLiteral("small.bin"), 4096));
    QCOMPARE(view.lineBytes(), 20);
    openFile(sparseFile(QStringLiteral("large.bin"), qint64(6) << 30));
    QTRY_COMPARE(view.lineBytes(), 16);
    QCOMPARE(view.top(), 0);
    // Fewer bytes, not a smaller font.
    QCOMPARE(app_->surface().font(),
             ImageSurface::fittingFixedFont(QSize(tw(8175), tw(3645)), 65, 16));
    openFile(file(QStringLiteral("small2.bin"), 4096));
    QTRY_COMPARE(view.lineBytes(), 20);
    QVERIFY(messages_->boxes.empty());
}

QTEST_MAIN(TestFormMain)
#include "tst_form_main.moc"
