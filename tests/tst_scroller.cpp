#include "app/view_state.h"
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

private:
    void open(int64_t length);
    void tick(int times = 1);

    QTemporaryDir dir_;
    std::unique_ptr<ViewerRig> rig_;
    ViewState *st_ = nullptr;
    RecordingSurface *surface_ = nullptr;
    RecordingMessages *messages_ = nullptr;
    Renderer *renderer_ = nullptr;
    FaultyFileSystem *files_ = nullptr;
    FakeViewerUi *ui_ = nullptr;
    Viewer *viewer_ = nullptr;
    Scroller *scroller_ = nullptr;
};

void TestScroller::init() {
    rig_ = std::make_unique<ViewerRig>();
    st_ = &rig_->st;
    surface_ = &rig_->surface;
    messages_ = &rig_->messages;
    renderer_ = &rig_->renderer;
    files_ = &rig_->files;
    ui_ = &rig_->ui;
    viewer_ = &rig_->viewer;
    scroller_ = &rig_->scroller;
}

void TestScroller::open(int64_t length) {
    QByteArray path = writeFile(dir_, QStringLiteral("f%1.bin").arg(length),
                                countingBytes(std::min<int64_t>(length, 1 << 20)));
    if (length > (1 << 20))
        QVERIFY(::truncate(path.constData(), length) == 0);
    st_->OpenFromCommand = true;
    st_->PendingOpenPath = path;
    viewer_->OpenFileCommand();
    QVERIFY(st_->fileOpen());
    surface_->ops.clear();
}

void TestScroller::tick(int times) {
    for (int i = 0; i < times; ++i)
        scroller_->lineStep();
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
    QCOMPARE(ui_->maximum, maximum);
    ui_->setScrollValue(maximum);
    QCOMPARE(st_->ReadOffset, lastPage);
    QCOMPARE(st_->PageTopOffset, lastPage);
    QCOMPARE(st_->LastScrollValue, maximum);
    ui_->setScrollValue(0);
    QCOMPARE(st_->ReadOffset, 1);
    QCOMPARE(st_->LastScrollValue, 0);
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
    ui_->setScrollValue(from);
    ui_->setScrollValue(to);
    QCOMPARE(st_->ReadOffset, offset);
    QCOMPARE(st_->PageTopOffset, offset);
    QCOMPARE(st_->LastScrollValue, to);
}

void TestScroller::thumbReachesTheMiddleOfALargeFile() {
    open(int64_t(100) * 1024 * 1024);
    ui_->setScrollValue(ui_->maximum / 2);
    QCOMPARE(st_->PageTopOffset, int64_t(50) * 1024 * 1024 + 1);
}

void TestScroller::heldArrowAdvancesTheThumbEverySixteenLines() {
    open(64 * 1024);
    scroller_->arrowPressed(Arrow::Down, true);
    QVERIFY(st_->ArrowHeld);
    QVERIFY(ui_->downPressed);
    QVERIFY(ui_->timerOn);
    QCOMPARE(ui_->timerInterval, 50);
    tick(15);
    QCOMPARE(ui_->value, 0);
    tick(1);
    QCOMPARE(ui_->value, 1);
    tick(4);
    QCOMPARE(st_->ReadOffset, 241 + 20 * 16);
    QCOMPARE(st_->PageBottomOffset, 241 + 20 * 16);
    QCOMPARE(st_->LastScrollValue, 0); // the thumb's own moves leave it alone
    scroller_->arrowReleased(Arrow::Down);
    QVERIFY(!ui_->timerOn);
    QVERIFY(!ui_->downPressed);
    QVERIFY(!st_->ArrowHeld);

    // A click on the lower arrow (value 2) moves two pages on from the line added last.
    ui_->setScrollValue(2);
    QCOMPARE(st_->ReadOffset, 241 + 20 * 16 + 2 * 256);
}

void TestScroller::pressReleasedBeforeTheFirstTickScrollsNothing() {
    open(4096);
    scroller_->arrowPressed(Arrow::Down, true);
    scroller_->arrowReleased(Arrow::Down);
    QVERIFY(surface_->ops.empty());
    QCOMPARE(st_->PageTopOffset, 1);
    QVERIFY(!ui_->timerOn);
}

void TestScroller::otherMouseButtonsDoNotScroll() {
    open(4096);
    st_->AutoScrollOn = true;
    scroller_->arrowPressed(Arrow::Up, false);
    QVERIFY(!st_->AutoScrollOn); // the press still stops automatic scrolling
    QVERIFY(!st_->ArrowHeld);
    QVERIFY(!ui_->upPressed);
    QVERIFY(!ui_->timerOn);
}

void TestScroller::heldArrowAtEitherEnd() {
    open(4096);
    ui_->setScrollValue(ui_->maximum);
    QCOMPARE(st_->PageTopOffset, 3841);
    ui_->setScrollValue(ui_->maximum - 1);
    ui_->setScrollValue(ui_->maximum);
    surface_->ops.clear();
    scroller_->arrowPressed(Arrow::Down, true);
    tick(6);
    QVERIFY(surface_->ops.empty());
    QCOMPARE(ui_->value, ui_->maximum);
    QCOMPARE(st_->LastScrollValue, ui_->maximum);
    QVERIFY(!st_->IgnoreScrollChange);
    scroller_->arrowReleased(Arrow::Down);

    ui_->setScrollValue(0);
    ui_->value = 3; // the thumb elsewhere, the first page on view
    scroller_->arrowPressed(Arrow::Up, true);
    surface_->ops.clear();
    tick(3);
    QVERIFY(surface_->ops.empty());
    QCOMPARE(ui_->value, 0);
    QCOMPARE(st_->ReadOffset, 1);
    QCOMPARE(st_->LastScrollValue, 0);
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
        ui_->setScrollValue(ui_->maximum);
    ui_->upSelected = upSelected;
    scroller_->startAutoScroll();
    QVERIFY(st_->AutoScrollOn);
    QVERIFY(ui_->autoShown);
    QCOMPARE(st_->ScrollForward, forward);
    QCOMPARE(ui_->upSelected, !forward);
    QVERIFY(ui_->timerOn);
    QCOMPARE(ui_->timerInterval, 500);
    QCOMPARE(st_->ReadOffset, forward ? st_->PageBottomOffset : st_->PageTopOffset);
}

void TestScroller::autoScrollStopsItselfAtTheEnd() {
    open(1024);
    ui_->upSelected = false;
    scroller_->startAutoScroll();
    tick(100);
    QVERIFY(!st_->AutoScrollOn);
    QVERIFY(!ui_->autoShown);
    QVERIFY(!ui_->timerOn);
    QCOMPARE(st_->PageBottomOffset, 1009); // the last line is on view
    QCOMPARE(ui_->value, ui_->maximum);
}

void TestScroller::speedBar() {
    open(4096);
    ui_->speed = 1000;
    scroller_->speedChanged(); // manual mode: nothing
    QVERIFY(!ui_->timerOn);
    scroller_->startAutoScroll();
    QCOMPARE(ui_->timerInterval, 1000);
    ui_->setSpeedValue(1990);
    QCOMPARE(ui_->timerInterval, 10);
    ui_->setSpeedValue(2000); // the right end: never 0 ms
    QCOMPARE(ui_->speed, 1999);
    QCOMPARE(ui_->timerInterval, 1);
}

void TestScroller::readFailureIsReportedAndTheNextScrollWorks() {
    open(64 * 1024);
    ui_->setScrollValue(3);
    files_->lastOpened->failReadsWith = EIO;
    ui_->setScrollValue(4);
    QCOMPARE(messages_->boxes.size(), size_t(1));
    QCOMPARE(messages_->boxes[0].text,
             QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)));
    QCOMPARE(messages_->boxes[0].beepsBefore, 1);
    QCOMPARE(st_->ReadOffset, 4 * 256 + 1);
    QCOMPARE(st_->PageTopOffset, 3 * 256 + 1);
    QVERIFY(!renderer_->renderBusy());

    files_->lastOpened->failReadsWith = 0;
    ui_->setScrollValue(5);
    QCOMPARE(st_->PageTopOffset, 5 * 256 + 1);
    QCOMPARE(messages_->boxes.size(), size_t(1));
}

void TestScroller::realReadFailure() {
    // A directory's handle has a length, but the kernel refuses to read it.
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("entry-with-a-long-name-to-give-the-directory-a-size"), "x");
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    st_->FileNumber = std::make_unique<PosixFile>(fd);
    st_->OpenFileName = "directory";
    if (st_->fileLength() == 0)
        QSKIP("this file system gives directories no size");
    st_->ReadOffset = 1;
    int count = 256;
    renderer_->ReadAndShow(count);
    QCOMPARE(messages_->boxes.size(), size_t(1));
    QCOMPARE(messages_->boxes[0].text,
             QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EISDIR)));
    QVERIFY(!renderer_->renderBusy());
}

QTEST_APPLESS_MAIN(TestScroller)
#include "tst_scroller.moc"
