#include "app/view_state.h"
#include "support/message_checks.h"
#include "support/viewer_rig.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/viewer.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Op = RecordingSurface::Op;
using Arrow = ViewerUi::Arrow;

class TestScroller : public QObject {
    Q_OBJECT
private slots:
    void init();

    void lastPage_data();
    void lastPage();
    void scrollBarMoves_data();
    void scrollBarMoves();
    void thumbReachesTheMiddleOfALargeFile();
    void heldArrowAdvancesTheThumbEverySixteenLines();
    void pressReleasedBeforeTheFirstTickScrollsNothing();
    void otherMouseButtonsDoNotScroll();
    void heldArrowAtEitherEnd();
    void autoScrollSwitchesDirectionAtAnEnd_data();
    void autoScrollSwitchesDirectionAtAnEnd();
    void autoScrollStopsItselfAtTheEnd();
    void speedBar();
    void readFailureIsReportedAndTheNextScrollWorks();
    void realReadFailure();
    void failureInAHandlerIsReportedOnceAndEndsLineMovement_data();
    void failureInAHandlerIsReportedOnceAndEndsLineMovement();

private:
    void open(int64_t length);
    void tick(int times = 1);

    QTemporaryDir dir_;
    std::unique_ptr<ViewerRig> rig_;
};

void TestScroller::init() {
    rig_ = std::make_unique<ViewerRig>();
}

void TestScroller::open(int64_t length) {
    QByteArray path = writeFile(dir_, QStringLiteral("f%1.bin").arg(length),
                                countingBytes(std::min<int64_t>(length, 1 << 20)));
    if (length > (1 << 20))
        QVERIFY(::truncate(path.constData(), length) == 0);
    rig_->st.OpenFromCommand = true;
    rig_->st.PendingOpenPath = path;
    rig_->viewer.OpenFileCommand();
    QVERIFY(rig_->st.fileOpen());
    rig_->surface.ops.clear();
}

void TestScroller::tick(int times) {
    for (int i = 0; i < times; ++i)
        rig_->scroller.lineStep();
}

void TestScroller::lastPage_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("lastPage");
    QTest::newRow("1000 bytes end on 000300") << qint64(1000) << 3 << qint64(769);
    QTest::newRow("1024 bytes end on 000300") << qint64(1024) << 4 << qint64(769);
    QTest::newRow("four pages and a byte end on 000400") << qint64(1025) << 4 << qint64(1025);
}

void TestScroller::lastPage() {
    QFETCH(qint64, length);
    QFETCH(int, maximum);
    QFETCH(qint64, lastPage);
    open(length);
    QCOMPARE(rig_->ui.maximum, maximum);
    rig_->ui.setScrollValue(maximum);
    QCOMPARE(rig_->st.ReadOffset, lastPage);
    QCOMPARE(rig_->st.PageTopOffset, lastPage);
    QCOMPARE(rig_->st.LastScrollValue, maximum);
    rig_->ui.setScrollValue(0);
    QCOMPARE(rig_->st.ReadOffset, 1);
    QCOMPARE(rig_->st.LastScrollValue, 0);
}

void TestScroller::scrollBarMoves_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("arrow click: one page") << 3 << 4 << qint64(4 * 256 + 1);
    QTest::newRow("trough click: four pages") << 3 << 7 << qint64(7 * 256 + 1);
    QTest::newRow("back four pages") << 7 << 3 << qint64(3 * 256 + 1);
    QTest::newRow("thumb dragged to 10 shows 000A00") << 1 << 10 << qint64(0xA00 + 1);
}

void TestScroller::scrollBarMoves() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qint64, offset);
    open(64 * 1024);
    rig_->ui.setScrollValue(from);
    rig_->ui.setScrollValue(to);
    QCOMPARE(rig_->st.ReadOffset, offset);
    QCOMPARE(rig_->st.PageTopOffset, offset);
    QCOMPARE(rig_->st.LastScrollValue, to);
}

void TestScroller::thumbReachesTheMiddleOfALargeFile() {
    open(int64_t(100) * 1024 * 1024);
    rig_->ui.setScrollValue(rig_->ui.maximum / 2);
    QCOMPARE(rig_->st.PageTopOffset, int64_t(50) * 1024 * 1024 + 1);
}

void TestScroller::heldArrowAdvancesTheThumbEverySixteenLines() {
    open(64 * 1024);
    rig_->scroller.arrowPressed(Arrow::Down, true);
    QVERIFY(rig_->st.ArrowHeld);
    QVERIFY(rig_->ui.downPressed);
    QVERIFY(rig_->ui.timerOn);
    QCOMPARE(rig_->ui.timerInterval, 50);
    tick(15);
    QCOMPARE(rig_->ui.value, 0);
    tick(1);
    QCOMPARE(rig_->ui.value, 1);
    tick(4);
    QCOMPARE(rig_->st.ReadOffset, 241 + 20 * 16);
    QCOMPARE(rig_->st.PageBottomOffset, 241 + 20 * 16);
    QCOMPARE(rig_->st.LastScrollValue, 0); // the thumb's own moves leave it alone
    rig_->scroller.arrowReleased(Arrow::Down);
    QVERIFY(!rig_->ui.timerOn);
    QVERIFY(!rig_->ui.downPressed);
    QVERIFY(!rig_->st.ArrowHeld);

    // A click on the lower arrow (value 2) moves two pages on from the line added last.
    rig_->ui.setScrollValue(2);
    QCOMPARE(rig_->st.ReadOffset, 241 + 20 * 16 + 2 * 256);
}

void TestScroller::pressReleasedBeforeTheFirstTickScrollsNothing() {
    open(4096);
    rig_->scroller.arrowPressed(Arrow::Down, true);
    rig_->scroller.arrowReleased(Arrow::Down);
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->st.PageTopOffset, 1);
    QVERIFY(!rig_->ui.timerOn);
}

void TestScroller::otherMouseButtonsDoNotScroll() {
    open(4096);
    rig_->st.AutoScrollOn = true;
    rig_->scroller.arrowPressed(Arrow::Up, false);
    QVERIFY(!rig_->st.AutoScrollOn); // the press still stops automatic scrolling
    QVERIFY(!rig_->st.ArrowHeld);
    QVERIFY(!rig_->ui.upPressed);
    QVERIFY(!rig_->ui.timerOn);
}

void TestScroller::heldArrowAtEitherEnd() {
    open(4096);
    rig_->ui.setScrollValue(rig_->ui.maximum);
    QCOMPARE(rig_->st.PageTopOffset, 3841);
    rig_->ui.setScrollValue(rig_->ui.maximum - 1);
    rig_->ui.setScrollValue(rig_->ui.maximum);
    rig_->surface.ops.clear();
    rig_->scroller.arrowPressed(Arrow::Down, true);
    tick(6);
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->ui.value, rig_->ui.maximum);
    QCOMPARE(rig_->st.LastScrollValue, rig_->ui.maximum);
    QVERIFY(!rig_->st.IgnoreScrollChange);
    rig_->scroller.arrowReleased(Arrow::Down);

    rig_->ui.setScrollValue(0);
    rig_->ui.value = 3; // the thumb elsewhere, the first page on view
    rig_->scroller.arrowPressed(Arrow::Up, true);
    rig_->surface.ops.clear();
    tick(3);
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->ui.value, 0);
    QCOMPARE(rig_->st.ReadOffset, 1);
    QCOMPARE(rig_->st.LastScrollValue, 0);
}

void TestScroller::autoScrollSwitchesDirectionAtAnEnd_data() {
    QTest::addColumn<bool>("upSelected");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Up at the first line scrolls down") << true << false << true;
    QTest::newRow("Down at the last line scrolls up") << false << true << false;
    QTest::newRow("Down elsewhere scrolls down") << false << false << true;
    QTest::newRow("Up elsewhere scrolls up") << true << true << false;
}

void TestScroller::autoScrollSwitchesDirectionAtAnEnd() {
    QFETCH(bool, upSelected);
    QFETCH(bool, atEnd);
    QFETCH(bool, forward);
    open(4096);
    if (atEnd)
        rig_->ui.setScrollValue(rig_->ui.maximum);
    rig_->ui.upSelected = upSelected;
    rig_->scroller.startAutoScroll();
    QVERIFY(rig_->st.AutoScrollOn);
    QVERIFY(rig_->ui.autoShown);
    QCOMPARE(rig_->st.ScrollForward, forward);
    QCOMPARE(rig_->ui.upSelected, !forward);
    QVERIFY(rig_->ui.timerOn);
    QCOMPARE(rig_->ui.timerInterval, 500);
    QCOMPARE(rig_->st.ReadOffset, forward ? rig_->st.PageBottomOffset : rig_->st.PageTopOffset);
}

void TestScroller::autoScrollStopsItselfAtTheEnd() {
    open(1024);
    rig_->ui.upSelected = false;
    rig_->scroller.startAutoScroll();
    tick(100);
    QVERIFY(!rig_->st.AutoScrollOn);
    QVERIFY(!rig_->ui.autoShown);
    QVERIFY(!rig_->ui.timerOn);
    QCOMPARE(rig_->st.PageBottomOffset, 1009); // the last line is on view
    QCOMPARE(rig_->ui.value, rig_->ui.maximum);
}

void TestScroller::speedBar() {
    open(4096);
    rig_->ui.speed = 1000;
    rig_->scroller.speedChanged(); // manual mode: nothing
    QVERIFY(!rig_->ui.timerOn);
    rig_->scroller.startAutoScroll();
    QCOMPARE(rig_->ui.timerInterval, 1000);
    rig_->ui.setSpeedValue(1990);
    QCOMPARE(rig_->ui.timerInterval, 10);
    rig_->ui.setSpeedValue(2000); // the right end: never 0 ms
    QCOMPARE(rig_->ui.speed, 1999);
    QCOMPARE(rig_->ui.timerInterval, 1);
}

void TestScroller::readFailureIsReportedAndTheNextScrollWorks() {
    open(64 * 1024);
    rig_->ui.setScrollValue(3);
    rig_->files.lastOpened->failReadsWith = EIO;
    rig_->ui.setScrollValue(4);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QCOMPARE(rig_->st.ReadOffset, 4 * 256 + 1);
    QCOMPARE(rig_->st.PageTopOffset, 3 * 256 + 1);
    QVERIFY(!rig_->renderer.renderBusy());

    rig_->files.lastOpened->failReadsWith = 0;
    rig_->ui.setScrollValue(5);
    QCOMPARE(rig_->st.PageTopOffset, 5 * 256 + 1);
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
}

void TestScroller::realReadFailure() {
    // A directory's handle has a length, but the kernel refuses to read it.
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("entry-with-a-long-name-to-give-the-directory-a-size"), "x");
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    rig_->st.FileNumber = std::make_unique<PosixFile>(fd);
    rig_->st.OpenFileName = "directory";
    if (rig_->st.fileLength() == 0)
        QSKIP("this file system gives directories no size");
    rig_->st.ReadOffset = 1;
    int count = 256;
    rig_->renderer.ReadAndShow(count);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EISDIR)),
                    48, QStringLiteral("Error!"));
    QVERIFY(!rig_->renderer.renderBusy());
}

void TestScroller::failureInAHandlerIsReportedOnceAndEndsLineMovement_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("lengthFails"); // else the read fails
    for (const char *handler :
         {"scroll bar", "held arrow", "automatic scrolling", "start automatic"})
        for (const bool lengthFails : {true, false}) {
            if (QByteArray(handler) == "start automatic" && !lengthFails)
                continue; // starting reads nothing
            QTest::newRow(QByteArray(handler) + (lengthFails ? ", length" : ", read"))
                << QString::fromLatin1(handler) << lengthFails;
        }
}

/// Nothing a failing file throws may leave a handler; each failure is told
/// once, and line movement stops instead of failing again at every tick.
void TestScroller::failureInAHandlerIsReportedOnceAndEndsLineMovement() {
    QFETCH(QString, handler);
    QFETCH(bool, lengthFails);
    open(64 * 1024);
    rig_->ui.setScrollValue(3);
    if (handler == QLatin1String("held arrow"))
        rig_->scroller.arrowPressed(ViewerUi::Arrow::Down, true);
    if (handler == QLatin1String("automatic scrolling"))
        rig_->scroller.startAutoScroll();
    FailingFile &file = *rig_->files.lastOpened;
    (lengthFails ? file.failLengthWith : file.failReadsWith) = EIO;

    if (handler == QLatin1String("scroll bar"))
        rig_->ui.setScrollValue(4);
    else if (handler == QLatin1String("start automatic"))
        rig_->scroller.startAutoScroll();
    else
        tick();
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QVERIFY(!rig_->ui.timerOn);
    QVERIFY(!rig_->st.AutoScrollOn);
    QCOMPARE(rig_->st.PageTopOffset, 3 * 256 + 1); // the picture stays as it was

    file.failLengthWith = file.failReadsWith = 0;
    rig_->scroller.arrowReleased(ViewerUi::Arrow::Down);
    rig_->ui.setScrollValue(20);
    QCOMPARE(rig_->st.PageTopOffset, 20 * 256 + 1);
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
}

QTEST_APPLESS_MAIN(TestScroller)
#include "tst_scroller.moc"
