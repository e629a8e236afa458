/*
 * Checks that windows too large for a tiny screen are shrunk onto it, and that the help page can
 * still be scrolled to its end. main describes the screen in a temporary file and names that file
 * in QT_QPA_PLATFORM before creating the QApplication, which chooses its platform as it starts.
 * initTestCase then confirms the screen is in use, since the tests measure against its size.
 */
#include "app/form_metrics.h"
#include "support/ui/program_windows.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ProgramWindow)

/// Runs on an offscreen screen of 240 by 160 pixels, smaller than every window
/// of the program.
class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWindowIsShrunkToTheScreenAndLiesOnIt_data();
    void everyWindowIsShrunkToTheScreenAndLiesOnIt();
    void theHelpPageScrollsInTheShrunkWindow();
};

void TestWindowFit::initTestCase() {
    // When initTestCase fails, Qt Test runs none of the other tests, so a configuration that did
    // not take effect is reported here.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 240, 160));
}

void TestWindowFit::everyWindowIsShrunkToTheScreenAndLiesOnIt_data() {
    QTest::addColumn<ProgramWindow>("window");
    QTest::newRow("find") << ProgramWindow::Find;
    QTest::newRow("go to") << ProgramWindow::GoTo;
    QTest::newRow("print") << ProgramWindow::Print;
    QTest::newRow("help") << ProgramWindow::Help;
    QTest::newRow("message box") << ProgramWindow::MessageBox;
    QTest::newRow("about") << ProgramWindow::About;
    QTest::newRow("splash") << ProgramWindow::Splash;
    QTest::newRow("inspector") << ProgramWindow::Inspector;
    QTest::newRow("results") << ProgramWindow::Results;
    QTest::newRow("main window") << ProgramWindow::Main;
}

void TestWindowFit::everyWindowIsShrunkToTheScreenAndLiesOnIt() {
    QFETCH(ProgramWindow, window);
    ProgramWindows windows;
    QWidget *shown = windows.make(window);
    ProgramWindows::show(window, shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // The frame includes any title bar and borders, so these have to fit on the screen too, not
    // just the contents.
    const QRect frame = shown->frameGeometry();
    QVERIFY2(QRect(0, 0, 240, 160).contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                                   .arg(frame.x())
                                                                   .arg(frame.y())
                                                                   .arg(frame.width())
                                                                   .arg(frame.height())));
    // Every window is wider or higher than the screen: it fills it that way.
    QVERIFY(frame.width() == 240 || frame.height() == 160);
}

void TestWindowFit::theHelpPageScrollsInTheShrunkWindow() {
    ProgramWindows windows;
    QWidget *help = windows.make(ProgramWindow::Help);
    help->show();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    auto *page = help->findChild<QScrollArea *>();
    QVERIFY(page);
    QCOMPARE(page->geometry(), help->rect());
    // The page keeps its designed size and scrolls to its last line.
    QCOMPARE(page->widget()->size(), QSize(tw(9348), tw(11505)));
    QScrollBar *bar = page->verticalScrollBar();
    QVERIFY(bar->isVisible());
    // The range is the page's height less the part in view: a page of 700 pixels seen through 160
    // would scroll by 540.
    QCOMPARE(bar->maximum(), tw(11505) - page->viewport()->height());
    // Close is in reach at the top of the page.
    auto *close = help->findChild<QPushButton *>(QStringLiteral("Button_OK"));
    QVERIFY(close->isVisibleTo(help));
}

// Written out because QTEST_MAIN creates the QApplication itself and leaves no place to set the
// platform first.
int main(int argc, char **argv) {
    // Declared first and so destroyed last: the file in it is there while the application runs.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 240, "height": 160,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        qFatal("cannot write the screen's configuration");
    // Closing flushes the buffered text to disk before Qt reads the file.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowFit test;
    // The result is the exit status, zero when no test failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_fit.moc"
