/*
 * Drives a Scroller with scroll bar moves, keys, wheel turns and timer ticks, and compares the
 * offsets, line labels, thumb and message boxes that result with worked-out values; two table
 * tests call the offset and thumb mapping functions directly. Outside those, a test typically
 * opens a file of a chosen length in the shared rig, moves the bar through rig_->ui, and reads the
 * outcome from the viewport, the recorded surface and the bar's value. No test waits for time to
 * pass, since tick() stands for the timer. The order of moves matters: the scroller remembers
 * which bar position it last followed, and a small step away from it counts in pages from the
 * current read offset.
 */
#include "app/viewed_document.h"
#include "search/search_controller.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_sparse.h"
#include "support/ui/viewer_rig.h"
#include "view/byte_cursor.h"
#include "view/renderer.h"
#include "view/scroll_mapping.h"
#include "view/scroller.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Op = RecordingSurface::Op;
using Arrow = ScrollUi::Arrow;

namespace {
/// Movements that end at or near the end of a file.
enum class EndMove {
    CtrlEnd,        ///< Ctrl+End from the first page
    ThumbToEnd,     ///< the thumb dragged to the bar's end
    DownAtTheEnd,   ///< Ctrl+End, then Down twice
    HeldAtTheEnd,   ///< Ctrl+End, then ArrowDn held over three ticks
    WheelAtTheEnd,  ///< Ctrl+End, then the wheel three lines on
    UpFromTheEnd,   ///< Ctrl+End, then Up
    PageUpFromEnd,  ///< Ctrl+End, then Page Up
    PageDownToEnd,  ///< Ctrl+End, Page Up, then Page Down
    AutoToTheEnd,   ///< automatic scrolling from two lines above the last page
    GoToLastByte,   ///< Go to the file's last byte
    GoToPastTheEnd, ///< Go to 7FFFFFFFFFFFFFFF: no byte of any file
};
} // namespace
// QFETCH hands table values back through QVariant, which needs the enum to be a metatype. The
// macro specialises a template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(EndMove)

class TestScroller : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each row of its table, so no
    // row sees the bar, file or messages of the row before.
    void init();

    // Qt Test pairs a slot with its table by name: lastPage_data() fills the rows that lastPage()
    // fetches. Renaming one without the other leaves the test without data.
    void lastPage_data();
    void lastPage();
    void scrollBarMoves_data();
    void scrollBarMoves();
    void thumbReachesTheMiddleOfALargeFile();
    void pageOffsetForValue_data();
    void pageOffsetForValue();
    void valueForOffset_data();
    void valueForOffset();
    void scrollBarReachesEveryPageOfAHugeFile_data();
    void scrollBarReachesEveryPageOfAHugeFile();
    void heldArrowInAHugeFileMovesTheThumbWithTheView();
    void hitFarInAHugeFilePutsTheThumbThere();
    void heldArrowAdvancesTheThumbEverySixteenLines();
    void pressReleasedBeforeTheFirstTickScrollsNothing();
    void otherMouseButtonsDoNotScroll();
    void heldArrowAtEitherEnd();
    void autoScrollSwitchesDirectionAtAnEnd_data();
    void autoScrollSwitchesDirectionAtAnEnd();
    void autoScrollStopsItselfAtTheEnd();
    void speedBar();
    void repaintBetweenTwoStepsLeavesThePosition_data();
    void repaintBetweenTwoStepsLeavesThePosition();
    void readFailureIsReportedAndTheNextScrollWorks();
    void realReadFailure();
    void failureInAHandlerIsReportedOnceAndEndsLineMovement_data();
    void failureInAHandlerIsReportedOnceAndEndsLineMovement();
    void movementsNear2To63_data();
    void movementsNear2To63();

private:
    // Creates a file of length bytes, opens it in the rig and forgets the drawing that opening
    // caused.
    void open(int64_t length);
    void tick(int times = 1);
    /// The label of the first line on the display, of digits digits.
    QByteArray firstLabel(int digits = 6) const {
        // front() needs at least one line on the display, so call this after a file is open. Files
        // past 0xFFFFFF need more digits: the 2 TiB tests pass 11, or the label would be cut
        // short.
        return rig_->surface.shownLines().front().left(digits);
    }

    // Declared before rig_, so it is destroyed after it: the rig and the file it holds are gone
    // before the folder is removed.
    QTemporaryDir dir_;
    std::unique_ptr<ViewerRig> rig_;
};

// Replacing the rig also destroys the previous one, along with whatever document it had open.
void TestScroller::init() {
    rig_ = std::make_unique<ViewerRig>();
}

// At most 1 MiB of counting bytes is really written; truncate() then extends the file to its full
// length. The extension is a hole that reads as zeros, which is how a 2 TiB file can be made in a
// temporary folder.
void TestScroller::open(int64_t length) {
    QByteArray path = writeFile(dir_, QStringLiteral("f%1.bin").arg(length),
                                countingBytes(std::min<int64_t>(length, 1 << 20)));
    if (length > (1 << 20))
        QVERIFY(::truncate(path.constData(), length) == 0);
    rig_->open(path);
    QVERIFY(rig_->document());
    // Later checks on ops then see just the drawing caused by the moves under test.
    rig_->surface.ops.clear();
}

// Calls the step directly, whether or not the rig's timer is on. Ticks given after scrolling has
// stopped therefore also check that a late step does nothing.
void TestScroller::tick(int times) {
    for (int i = 0; i < times; ++i)
        rig_->scroller.lineStep();
}

// The bar's maximum is length / 256 rounded down, while the last page starts at (length - 1) / 256
// * 256. The two agree for 1000 bytes (3 and 0x300) but not for 1024, where the maximum is 4 and
// the last page is still 0x300, since no byte lies at 0x400.
void TestScroller::lastPage_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("lastPage");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<qint64>("pageBefore"); // one click on the upper arrow from the last page
    QTest::newRow("1000 bytes end on 000300")
        << qint64(1000) << 3 << qint64(0x300) << QByteArray("000300") << qint64(0x200);
    QTest::newRow("1024 bytes end on 000300")
        << qint64(1024) << 4 << qint64(0x300) << QByteArray("000300") << qint64(0x200);
    QTest::newRow("four pages and a byte end on 000400")
        << qint64(1025) << 4 << qint64(0x400) << QByteArray("000400") << qint64(0x300);
}

void TestScroller::lastPage() {
    QFETCH(qint64, length);
    QFETCH(int, maximum);
    QFETCH(qint64, lastPage);
    QFETCH(QByteArray, label);
    QFETCH(qint64, pageBefore);
    open(length);
    QCOMPARE(rig_->ui.maximum, maximum);
    rig_->ui.setScrollValue(maximum);
    // readOffset() is where the next movement counts from and top() is the first line on view.
    // After a bar move they are equal; after a line step down readOffset() is the bottom line
    // instead.
    QCOMPARE(rig_->viewport.readOffset(), lastPage);
    QCOMPARE(rig_->viewport.top(), lastPage);
    QCOMPARE(firstLabel(), label);
    // The display followed the maximum: the upper arrow moves one page back from there.
    rig_->ui.setScrollValue(maximum - 1);
    // Shows that the step is relative. With 1024 bytes, going from 4 to 3 moves back from 0x300 to
    // 0x200, whereas reading 3 as an absolute page would give 0x300 again and the click would seem
    // to do nothing.
    QCOMPARE(rig_->viewport.top(), pageBefore);
    rig_->ui.setScrollValue(0);
    QCOMPARE(rig_->viewport.readOffset(), qint64(0));
    QCOMPARE(firstLabel(), QByteArray("000000"));
    // And now the first position: the lower arrow moves one page on.
    rig_->ui.setScrollValue(1);
    QCOMPARE(rig_->viewport.top(), qint64(0x100));
}

// At a page a position the offset is to * 0x100, for example 7 * 0x100 = 0x700, and next lies
// 0x100 further.
void TestScroller::scrollBarMoves_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("next"); // the page one click on the lower arrow shows then
    QTest::newRow("arrow click: one page") << 3 << 4 << qint64(0x400) << qint64(0x500);
    QTest::newRow("trough click: four pages") << 3 << 7 << qint64(0x700) << qint64(0x800);
    QTest::newRow("back four pages") << 7 << 3 << qint64(0x300) << qint64(0x400);
    QTest::newRow("thumb dragged to 10 shows 000A00") << 1 << 10 << qint64(0xA00) << qint64(0xB00);
}

void TestScroller::scrollBarMoves() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qint64, offset);
    QFETCH(qint64, next);
    // 64 KiB makes 256 pages, so the highest position used here, 11, stays well clear of the
    // maximum and its special case.
    open(64 * 1024);
    rig_->ui.setScrollValue(from);
    rig_->ui.setScrollValue(to);
    QCOMPARE(rig_->viewport.readOffset(), offset);
    QCOMPARE(rig_->viewport.top(), offset);
    QCOMPARE(firstLabel(), QByteArray::number(offset, 16).toUpper().rightJustified(6, '0'));
    // The display followed the thumb there: the next click moves on from it.
    rig_->ui.setScrollValue(to + 1);
    QCOMPARE(rig_->viewport.top(), next);
}

void TestScroller::thumbReachesTheMiddleOfALargeFile() {
    open(int64_t(100) * 1024 * 1024);
    // 100 MiB is 409600 pages, so half the maximum is 204800, and 204800 * 256 is exactly 50 MiB.
    rig_->ui.setScrollValue(rig_->ui.maximum / 2);
    QCOMPARE(rig_->viewport.top(), qint64(50) * 1024 * 1024);
}

namespace {
// 2^41 bytes are 2^33 pages of 256, about four times as many as an int scroll bar has positions,
// so a position here covers roughly 0x400 bytes.
constexpr qint64 TiB2 = qint64(1) << 41;
// The largest int, 2^31 - 1, and so the highest maximum the bar can have. Files with more pages
// than this share the positions out over their length.
constexpr int Max = 2147483647;
// Max / 2 rounded down, 2^30 - 1.
constexpr int Middle = 1073741823;
/// The design's page and line.
constexpr qint64 Page = 256, Line = 16;
} // namespace

// Two regimes are covered. While the pages fit the bar, the offset is value * page. Beyond that it
// is value * lastPage / maximum, rounded down to a whole line, so that 0 is the start and the
// maximum is exactly the last page.
void TestScroller::pageOffsetForValue_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("line");
    QTest::newRow("1000 bytes: a page a position")
        << qint64(1000) << 3 << 2 << qint64(0x200) << Page << Line;
    QTest::newRow("1000 bytes: the maximum")
        << qint64(1000) << 3 << 3 << qint64(0x300) << Page << Line;
    // (2^39 - 1) / 256 is exactly 2^31 - 1, the longest case that still gets a page a position:
    // (Max - 1) * 0x100 = 0x7FFFFFFE00.
    QTest::newRow("2^31 - 1 pages: a page a position")
        << qint64(0x7FFFFFFFFF) << Max << Max - 1 << qint64(0x7FFFFFFE00) << Page << Line;
    QTest::newRow("2^31 - 1 pages: the maximum")
        << qint64(0x7FFFFFFFFF) << Max << Max << qint64(0x7FFFFFFF00) << Page << Line;
    // One byte more makes 2^31 pages and switches to spreading. The last page is still Max *
    // 0x100, so the quotient is exactly one page and the result matches the row for Max - 1 above:
    // there is no jump at the switch.
    QTest::newRow("2^31 pages: spread, still a page apart")
        << qint64(0x8000000000) << Max << Max - 1 << qint64(0x7FFFFFFE00) << Page << Line;
    QTest::newRow("2 TiB: 0") << TiB2 << Max << 0 << qint64(0) << Page << Line;
    QTest::newRow("2 TiB: 1 is four pages on") << TiB2 << Max << 1 << qint64(0x400) << Page << Line;
    // The last page, 2^41 - 256, equals 1024 * Max + 768, so a value v maps to v * 1024 + v * 768
    // / Max. For 2^29 - 1 that is 0x7FFFFFFC00 plus just under 192, which rounds down to 176
    // (0xB0), giving 0x7FFFFFFCB0.
    QTest::newRow("2 TiB: where a page a position ended, at 512 GiB")
        << TiB2 << Max << 536870911 << qint64(0x7FFFFFFCB0) << Page << Line;
    // One position further the remainder is just over 192, so it rounds to 0xC0. The step from the
    // position before is 0x410 rather than 0x400; rounding to lines makes the steps uneven.
    QTest::newRow("2 TiB: past 512 GiB")
        << TiB2 << Max << 536870912 << qint64(0x80000000C0) << Page << Line;
    QTest::newRow("2 TiB: the middle")
        << TiB2 << Max << Middle << qint64(0xFFFFFFFD70) << Page << Line;
    // One position below the last page is a little more than 0x400 back, 0x1FFFFFFFB00 less a
    // fraction, and rounding down to a line gives 0x1FFFFFFFAF0.
    QTest::newRow("2 TiB: the maximum - 1")
        << TiB2 << Max << Max - 1 << qint64(0x1FFFFFFFAF0) << Page << Line;
    QTest::newRow("2 TiB: the maximum is the last page")
        << TiB2 << Max << Max << qint64(0x1FFFFFFFF00) << Page << Line;
    // The last byte is at 0x20000001233, so the last page starts at 0x20000001200 and holds 0x34
    // bytes.
    QTest::newRow("2 TiB + 0x1234: the last page, partly filled")
        << TiB2 + 0x1234 << Max << Max << qint64(0x20000001200) << Page << Line;
    QTest::newRow("2 TiB + 0x1234: the maximum - 1")
        << TiB2 + 0x1234 << Max << Max - 1 << qint64(0x20000000DF0) << Page << Line;
    QTest::newRow("2^63 - 1: 1") << qint64(INT64_MAX) << Max << 1 << qint64(0x100000000) << Page
                                 << Line;
    // value * lastPage is near 2^93 here, far outside 64 bits. The row fails if the mapping
    // multiplies in plain int64_t.
    QTest::newRow("2^63 - 1: the middle, no overflow")
        << qint64(INT64_MAX) << Max << Middle << qint64(0x3FFFFFFF7FFFFF70) << Page << Line;
    QTest::newRow("2^63 - 1: the maximum")
        << qint64(INT64_MAX) << Max << Max << qint64(0x7FFFFFFFFFFFFF00) << Page << Line;
    // Pages of other sizes: 37 rows of 32 bytes (0x4A0), 8 rows of 8 bytes.
    QTest::newRow("37 x 32, 10000 bytes: a page a position")
        << qint64(10000) << 8 << 2 << qint64(0x940) << qint64(0x4A0) << qint64(32);
    QTest::newRow("37 x 32, 10000 bytes: the maximum is the last page")
        << qint64(10000) << 8 << 8 << qint64(0x2500) << qint64(0x4A0) << qint64(32);
    // 67 bytes leave 3 for the page at 0x40, less than one row of 8, and it still has to be
    // reachable as the maximum.
    QTest::newRow("8 x 8, 67 bytes: the last page holds less than a line")
        << qint64(67) << 1 << 1 << qint64(0x40) << qint64(64) << qint64(8);
    QTest::newRow("37 x 32, 2^63 - 1: 1")
        << qint64(INT64_MAX) << Max << 1 << qint64(0x100000000) << qint64(0x4A0) << qint64(32);
    // Rounding uses the display's own line length: 0xEA0 is a multiple of 32, whereas rounding to
    // 16 could stop at an offset inside a row.
    QTest::newRow("37 x 32, 2^63 - 1: the middle, on a line of 32")
        << qint64(INT64_MAX) << Max << Middle << qint64(0x3FFFFFFF7FFFFEA0) << qint64(0x4A0)
        << qint64(32);
    QTest::newRow("37 x 32, 2^63 - 1: the maximum")
        << qint64(INT64_MAX) << Max << Max << qint64(0x7FFFFFFFFFFFFD60) << qint64(0x4A0)
        << qint64(32);
    QTest::newRow("8 x 8, 2^63 - 1: the maximum")
        << qint64(INT64_MAX) << Max << Max << qint64(0x7FFFFFFFFFFFFFC0) << qint64(64) << qint64(8);
}

void TestScroller::pageOffsetForValue() {
    QFETCH(qint64, length);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(qint64, offset);
    QFETCH(qint64, page);
    QFETCH(qint64, line);
    QCOMPARE(::pageOffsetForValue(value, maximum, length, page, line), offset);
}

// The reverse mapping: the last position that starts at or before the offset. An offset between
// two positions belongs to the lower one, so the thumb moves on when the view reaches the next
// position and not before.
void TestScroller::valueForOffset_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("line");
    QTest::newRow("1000 bytes: the page of the offset")
        << qint64(1000) << 3 << qint64(0x2F0) << 2 << Page << Line;
    // 0x300 / 0x100 gives 3, although the bar's maximum for 1024 bytes is 4 and shows the same
    // page.
    QTest::newRow("1024 bytes: the last page is below the maximum")
        << qint64(1024) << 4 << qint64(0x300) << 3 << Page << Line;
    QTest::newRow("2 TiB: the first page") << TiB2 << Max << qint64(0xF0) << 0 << Page << Line;
    QTest::newRow("2 TiB: at a position") << TiB2 << Max << qint64(0x400) << 1 << Page << Line;
    // Position 536870911 starts at 0x7FFFFFFCB0 and 536870912 at 0x80000000C0, so 0x8000000000
    // falls to the former. The next row sits at 0x80000000B0, one line short of the boundary.
    QTest::newRow("2 TiB: 512 GiB lies between two positions")
        << TiB2 << Max << qint64(0x8000000000) << 536870911 << Page << Line;
    QTest::newRow("2 TiB: a line before a position")
        << TiB2 << Max << qint64(0x80000000B0) << 536870911 << Page << Line;
    // The page before the last starts at 0x1FFFFFFFE00, past position Max - 1 at 0x1FFFFFFFAF0 but
    // short of the last page, so it must not report the maximum.
    QTest::newRow("2 TiB: a page before the last")
        << TiB2 << Max << qint64(0x1FFFFFFFE00) << Max - 1 << Page << Line;
    QTest::newRow("2 TiB: the last page")
        << TiB2 << Max << qint64(0x1FFFFFFFF00) << Max << Page << Line;
    QTest::newRow("2^63 - 1: the last page")
        << qint64(INT64_MAX) << Max << qint64(0x7FFFFFFFFFFFFF00) << Max << Page << Line;
    QTest::newRow("37 x 32, 10000 bytes: a line into the third page")
        << qint64(10000) << 8 << qint64(0x960) << 2 << qint64(0x4A0) << qint64(32);
    // The middle's page starts at 0x3FFFFFFF7FFFFEA0; one row of 32 bytes earlier still belongs to
    // the position below.
    QTest::newRow("37 x 32, 2^63 - 1: a line before the middle's page")
        << qint64(INT64_MAX) << Max << qint64(0x3FFFFFFF7FFFFE80) << Middle - 1 << qint64(0x4A0)
        << qint64(32);
    QTest::newRow("37 x 32, 2^63 - 1: the last page")
        << qint64(INT64_MAX) << Max << qint64(0x7FFFFFFFFFFFFD60) << Max << qint64(0x4A0)
        << qint64(32);
}

void TestScroller::valueForOffset() {
    QFETCH(qint64, length);
    QFETCH(int, maximum);
    QFETCH(qint64, offset);
    QFETCH(int, value);
    QFETCH(qint64, page);
    QFETCH(qint64, line);
    QCOMPARE(::valueForOffset(offset, maximum, length, page, line), value);
}

// A step of one or four positions moves that many pages of 0x100, while a longer jump goes to the
// position's own offset. As a position covers about 0x400 bytes, the thumb can end on a different
// value than the one the user moved it to.
void TestScroller::scrollBarReachesEveryPageOfAHugeFile_data() {
    QTest::addColumn<int>("from"); // where the thumb was dragged first
    QTest::addColumn<int>("to");
    QTest::addColumn<qint64>("top"); // 0-based offset of the page shown
    QTest::addColumn<int>("thumb");
    // The page one click of an arrow moves to from there: the upper arrow on
    // the maximum and below it (where the lower one goes to the end), the
    // lower one elsewhere.
    QTest::addColumn<qint64>("next");
    QTest::newRow("dragged past 512 GiB")
        << 0 << 536870912 << qint64(0x80000000C0) << 536870912 << qint64(0x80000001C0);
    QTest::newRow("dragged to the middle")
        << 0 << Middle << qint64(0xFFFFFFFD70) << Middle << qint64(0xFFFFFFFE70);
    // The view moves from 0xFFFFFFFD70 to 0xFFFFFFFE70, but the next position starts at
    // 0x10000000180, so the thumb is put back on Middle.
    QTest::newRow("middle, one page on")
        << Middle << Middle + 1 << qint64(0xFFFFFFFE70) << Middle << qint64(0xFFFFFFFF70);
    // Four pages on is 0x10000000170, one line short of the next position, so even this step
    // leaves the thumb on Middle.
    QTest::newRow("middle, four pages on")
        << Middle << Middle + 4 << qint64(0x10000000170) << Middle << qint64(0x10000000270);
    QTest::newRow("middle, one page back")
        << Middle << Middle - 1 << qint64(0xFFFFFFFC70) << Middle - 1 << qint64(0xFFFFFFFD70);
    // Four pages back lands exactly on the start of position Middle - 1, 0xFFFFFFF970, so the
    // thumb drops by one and not by four.
    QTest::newRow("middle, four pages back")
        << Middle << Middle - 4 << qint64(0xFFFFFFF970) << Middle - 1 << qint64(0xFFFFFFFA70);
    QTest::newRow("first page, one page on") << 0 << 1 << qint64(0x100) << 0 << qint64(0x200);
    QTest::newRow("first page, four pages on") << 0 << 4 << qint64(0x400) << 1 << qint64(0x500);
    QTest::newRow("the maximum is the last page")
        << 0 << Max << qint64(0x1FFFFFFFF00) << Max << qint64(0x1FFFFFFFE00);
    QTest::newRow("last page, one page back")
        << Max << Max - 1 << qint64(0x1FFFFFFFE00) << Max - 1 << qint64(0x1FFFFFFFD00);
    // 0x1FFFFFFFB00 is one line past the start of position Max - 1 at 0x1FFFFFFFAF0, so the thumb
    // stays just below the maximum.
    QTest::newRow("last page, four pages back")
        << Max << Max - 4 << qint64(0x1FFFFFFFB00) << Max - 1 << qint64(0x1FFFFFFFA00);
    QTest::newRow("back to the first page") << Middle << 0 << qint64(0) << 0 << qint64(0x100);
}

/// Past 2^31 - 1 pages the positions spread over the whole file, while the
/// arrows and the trough still move by one and four pages, and the thumb
/// follows the view so that the next click moves on from there.
void TestScroller::scrollBarReachesEveryPageOfAHugeFile() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qint64, top);
    QFETCH(int, thumb);
    QFETCH(qint64, next);
    open(TiB2);
    QCOMPARE(rig_->ui.maximum, Max);
    rig_->ui.setScrollValue(from);
    rig_->surface.ops.clear();
    rig_->ui.setScrollValue(to);
    QCOMPARE(rig_->viewport.top(), top);
    // The scroller writes the thumb back after the move, so this value can differ from the one
    // just set through setScrollValue().
    QCOMPARE(rig_->ui.value, thumb);
    QCOMPARE(firstLabel(11), QByteArray::number(top, 16).toUpper().rightJustified(11, '0'));
    // The display followed the thumb: a click moves one page from the page on view.
    rig_->ui.setScrollValue(thumb >= Max - 1 ? thumb - 1 : thumb + 1);
    QCOMPARE(rig_->viewport.top(), next);
}

// Held-arrow steps are smaller than a position in a file this large, so the thumb has to stay put
// until the view crosses the next position's offset, 64 lines and one more from Middle.
void TestScroller::heldArrowInAHugeFileMovesTheThumbWithTheView() {
    open(TiB2);
    rig_->ui.setScrollValue(Middle); // the page at 0FFFFFFFD70; the next position is 10000000180
    rig_->scroller.arrowPressed(Arrow::Down, true);
    // 64 lines are 0x400 bytes: 0xFFFFFFFD70 + 0x400 = 0x10000000170, still one line before the
    // next position.
    tick(64);
    QCOMPARE(rig_->viewport.top(), qint64(0x10000000170));
    QCOMPARE(rig_->ui.value, Middle);
    tick(1);
    QCOMPARE(rig_->viewport.top(), qint64(0x10000000180));
    QCOMPARE(rig_->ui.value, Middle + 1);
    rig_->scroller.arrowReleased(Arrow::Down);

    // A click on the lower arrow moves one page on from the line added last:
    // the display followed the thumb's position.
    rig_->ui.setScrollValue(Middle + 2);
    // After steps down, a page move counts from the bottom line, here 0x10000000180 + 0xF0, and
    // not from the top, so the new top is 0x10000000370.
    QCOMPARE(rig_->viewport.top(), qint64(0x10000000180 + 0xF0 + 0x100));
    QCOMPARE(rig_->ui.value, Middle + 1);
}

// A jump made by the search has to update both the thumb and the position the scroller follows, or
// the next click would start from a stale place. The first needle, at 0x10, lets begin() succeed
// at once; the second lies deep in the hole.
void TestScroller::hitFarInAHugeFilePutsTheThumbThere() {
    open(TiB2);
    // The file is changed through a descriptor of its own after the rig has opened it, because
    // open() produces a file of counting bytes and zeros with no needle placed in it.
    const int fd = ::open(rig_->document()->path().constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, "needle", 6, 0x10), ssize_t(6));
    QCOMPARE(::pwrite(fd, "needle", 6, 0x1A2B3C4D5E7), ssize_t(6));
    ::close(fd);
    ByteCursor cursor(rig_->scroller, rig_->messages);
    SearchController engine(rig_->scroller, cursor, rig_->messages, rig_->ui, rig_->commands);
    engine.fileOpened(*rig_->document());
    cursor.fileOpened(*rig_->document());
    QCOMPARE(engine.begin(QStringLiteral("needle"), SearchController::Mode::Character,
                          CompareMode::Exact),
             SearchController::Outcome::Found);
    // Find next, as if the search had got as far as a few KiB before the hit.
    engine.continueFrom(0x1A2B3C4C000, SearchDirection::Forward);
    // The search restarts 0x15E7 (5607) bytes before the hit, so it reads a few KiB instead of
    // well over a tebibyte.
    engine.FindNext();
    QCOMPARE(engine.shownHit(), std::optional<SearchHit>({0x1A2B3C4D5E7, 6}));
    // The view starts at the line that holds the hit: 0x1A2B3C4D5E7 rounded down to 16 bytes.
    QCOMPARE(rig_->viewport.top(), qint64(0x1A2B3C4D5E0));
    QCOMPARE(firstLabel(11), QByteArray("1A2B3C4D5E0"));
    QCOMPARE(rig_->ui.value, 1756164404); // the position at 1A2B3C4D270

    // The next click moves a page on from the hit's page.
    rig_->ui.setScrollValue(1756164405);
    QCOMPARE(rig_->viewport.top(), qint64(0x1A2B3C4D6E0));
    // The new top, 0x1A2B3C4D6E0, has passed the start of this position at 0x1A2B3C4D670, so here
    // the thumb really does advance by one.
    QCOMPARE(rig_->ui.value, 1756164405); // the position at 1A2B3C4D670
}

// In a file with a page a position, 16 lines of 16 bytes make up one position, so the thumb moves
// on the sixteenth tick and not on the fifteenth.
void TestScroller::heldArrowAdvancesTheThumbEverySixteenLines() {
    open(64 * 1024);
    rig_->scroller.arrowPressed(Arrow::Down, true);
    QVERIFY(rig_->ui.downPressed);
    QVERIFY(rig_->ui.timerOn);
    QCOMPARE(rig_->ui.timerInterval, 50);
    tick(15);
    QCOMPARE(rig_->ui.value, 0);
    tick(1);
    QCOMPARE(rig_->ui.value, 1);
    tick(4);
    // Twenty steps from the first page's bottom line: 0xF0 + 0x140 = 0x230. Both values are the
    // line added last.
    QCOMPARE(rig_->viewport.readOffset(), qint64(0xF0 + 20 * 16));
    QCOMPARE(rig_->viewport.bottom(), qint64(0xF0 + 20 * 16));
    QCOMPARE(rig_->surface.shownLines().back().left(6), QByteArray("000230"));
    rig_->scroller.arrowReleased(Arrow::Down);
    QVERIFY(!rig_->ui.timerOn);
    QVERIFY(!rig_->ui.downPressed);

    // The thumb's own moves leave the position the display followed at 0: a
    // click on the lower arrow (value 2) moves two pages on from the line added last.
    rig_->ui.setScrollValue(2);
    // Two pages from 0x230 give 0x430. Had the thumb's automatic move to 1 been taken as followed,
    // the click would count as one page and end at 0x330.
    QCOMPARE(rig_->viewport.readOffset(), qint64(0xF0 + 20 * 16 + 2 * 256));
}

// Pressing just arms the timer; the first line is drawn by the first tick. A short click therefore
// leaves the page move to the bar itself, without an extra line.
void TestScroller::pressReleasedBeforeTheFirstTickScrollsNothing() {
    open(4096);
    rig_->scroller.arrowPressed(Arrow::Down, true);
    rig_->scroller.arrowReleased(Arrow::Down);
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QVERIFY(!rig_->ui.timerOn);
}

void TestScroller::otherMouseButtonsDoNotScroll() {
    open(4096);
    rig_->scroller.startAutoScroll();
    QVERIFY(rig_->ui.timerOn);
    // The second argument is false for a press that must not start line movement. Automatic
    // scrolling is running first, to show that the press still ends it.
    rig_->scroller.arrowPressed(Arrow::Up, false);
    // The press still stops automatic scrolling.
    QVERIFY(!rig_->scroller.autoScrolling());
    QVERIFY(!rig_->ui.autoShown);
    QVERIFY(!rig_->ui.upPressed);
    QVERIFY(!rig_->ui.timerOn);
}

void TestScroller::heldArrowAtEitherEnd() {
    open(4096);
    rig_->ui.setScrollValue(rig_->ui.maximum);
    QCOMPARE(rig_->viewport.top(), qint64(0xF00));
    rig_->ui.setScrollValue(rig_->ui.maximum - 1);
    rig_->ui.setScrollValue(rig_->ui.maximum);
    rig_->surface.ops.clear();
    rig_->scroller.arrowPressed(Arrow::Down, true);
    tick(6);
    // Steps past the last line draw nothing and leave the thumb on the maximum, yet the arrow
    // still has to be released to end the movement.
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->ui.value, rig_->ui.maximum);
    rig_->scroller.arrowReleased(Arrow::Down);
    // The display still follows the maximum, and the user's moves of the bar:
    // the upper arrow moves one page back from the line added last.
    rig_->ui.setScrollValue(rig_->ui.maximum - 1);
    // The held Down arrow left the read offset on the bottom line, 0xFF0, so one page back is
    // 0xEF0 and not 0xE00.
    QCOMPARE(rig_->viewport.top(), qint64(0xEF0));

    rig_->ui.setScrollValue(0);
    // Assigned to the field, not through setScrollValue(), so the view does not move. The steps
    // below must then bring the thumb back to 0 although there is no line to draw.
    rig_->ui.value = 3; // the thumb elsewhere, the first page on view
    rig_->scroller.arrowPressed(Arrow::Up, true);
    rig_->surface.ops.clear();
    tick(3);
    QVERIFY(rig_->surface.ops.empty());
    QCOMPARE(rig_->ui.value, 0);
    QCOMPARE(rig_->viewport.readOffset(), qint64(0));
    rig_->scroller.arrowReleased(Arrow::Up);
    // The display follows the first position: one click on moves one page.
    rig_->ui.setScrollValue(1);
    QCOMPARE(rig_->viewport.top(), qint64(0x100));
}

// The selected direction is reversed at start if there is nothing left to show that way; otherwise
// it is kept. The table crosses both directions with both ends of a 4096-byte file, whose last
// page starts at 0xF00.
void TestScroller::autoScrollSwitchesDirectionAtAnEnd_data() {
    QTest::addColumn<bool>("upSelected");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("topAfterTick");
    QTest::addColumn<QByteArray>("drawn"); // the label of the line the tick draws
    QTest::newRow("Up at the first line scrolls down")
        << true << false << true << qint64(0x10) << QByteArray("000100");
    QTest::newRow("Down at the last line scrolls up")
        << false << true << false << qint64(0xEF0) << QByteArray("000EF0");
    QTest::newRow("Down elsewhere scrolls down")
        << false << false << true << qint64(0x10) << QByteArray("000100");
    QTest::newRow("Up elsewhere scrolls up")
        << true << true << false << qint64(0xEF0) << QByteArray("000EF0");
}

void TestScroller::autoScrollSwitchesDirectionAtAnEnd() {
    QFETCH(bool, upSelected);
    QFETCH(bool, atEnd);
    QFETCH(bool, forward);
    QFETCH(qint64, topAfterTick);
    QFETCH(QByteArray, drawn);
    open(4096);
    if (atEnd)
        rig_->ui.setScrollValue(rig_->ui.maximum);
    rig_->ui.upSelected = upSelected;
    rig_->scroller.startAutoScroll();
    QVERIFY(rig_->scroller.autoScrolling());
    QVERIFY(rig_->ui.autoShown);
    // The scroller also changes the control itself, so the selection shown agrees with the
    // direction really taken.
    QCOMPARE(rig_->ui.upSelected, !forward);
    QVERIFY(rig_->ui.timerOn);
    QCOMPARE(rig_->ui.timerInterval, 500);
    // Lines are added after the bottom one going down and before the top one going up, so starting
    // puts the read offset on the matching edge of the page.
    QCOMPARE(rig_->viewport.readOffset(), forward ? rig_->viewport.bottom() : rig_->viewport.top());
    rig_->surface.ops.clear();
    tick();
    QCOMPARE(rig_->viewport.top(), topAfterTick);
    const std::vector<Op> rows = rig_->surface.textOps();
    // One tick draws one text row; the rest of the page is moved and not drawn again.
    QCOMPARE(rows.size(), size_t(1));
    // In the recorded draw operation the label begins at index 1, so it is cut out with mid() and
    // not left().
    QCOMPARE(rows.front().text.mid(1, 6), drawn);
}

void TestScroller::autoScrollStopsItselfAtTheEnd() {
    open(1024);
    rig_->ui.upSelected = false;
    rig_->scroller.startAutoScroll();
    // From the first page, 48 of the 64 lines are still to come, so 100 ticks go well past the end
    // and the surplus ones must change nothing.
    tick(100);
    QVERIFY(!rig_->scroller.autoScrolling());
    QVERIFY(!rig_->ui.autoShown);
    QVERIFY(!rig_->ui.timerOn);
    // The last line is on view.
    QCOMPARE(rig_->viewport.bottom(), qint64(0x3F0));
    QCOMPARE(rig_->surface.shownLines().back().left(6), QByteArray("0003F0"));
    QCOMPARE(rig_->ui.value, rig_->ui.maximum);
}

// The interval is 2000 less the bar's value, in milliseconds: 1000 gives 1000 ms, 1990 gives 10
// ms. The value 2000 would give 0, so it is pulled back to 1999 and the timer runs at 1 ms.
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

namespace {
/// What a repaint must leave as it found it. (Where line movement goes on,
/// and whether it draws its next line at all, the step after it shows.)
struct Position {
    int64_t readOffset, pageTop, pageBottom;
    bool autoScrolling, redrawing, timerOn;
    int thumb;
    // Compares the fields one by one, so a field added to Position takes part in the check without
    // further code. positionOf() and describe() need it added by hand.
    bool operator==(const Position &) const = default;
};

// The values fill Position in the order of its fields; reordering either side alone would silently
// swap values of the same type.
Position positionOf(ViewerRig &rig) {
    return {rig.viewport.readOffset(),
            rig.viewport.top(),
            rig.viewport.bottom(),
            rig.scroller.autoScrolling(),
            rig.renderer.redrawing(),
            rig.ui.timerOn,
            rig.ui.value};
}

// Builds the text for a failed comparison. The two digits after "flags" are autoScrolling and then
// redrawing.
QByteArray describe(const Position &p) {
    return QByteArrayLiteral("ReadOffset ") + QByteArray::number(p.readOffset) + " top " +
           QByteArray::number(p.pageTop) + " bottom " + QByteArray::number(p.pageBottom) +
           " flags " + QByteArray::number(p.autoScrolling) + QByteArray::number(p.redrawing) +
           " timer " + QByteArray::number(p.timerOn) + " thumb " + QByteArray::number(p.thumb);
}
} // namespace

namespace {
/// What moves the page line by line.
enum class Movement { Automatic, HeldArrow, Wheel };
/// The handler that meets a failing file.
enum class Handler { ScrollBar, HeldArrow, AutomaticScrolling, StartAutomatic };
} // namespace
Q_DECLARE_METATYPE(Movement)
Q_DECLARE_METATYPE(Handler)

void TestScroller::repaintBetweenTwoStepsLeavesThePosition_data() {
    QTest::addColumn<Movement>("movement");
    QTest::addColumn<bool>("up");
    QTest::addColumn<qint64>("from");     // 0-based offset of the page on view at the start
    QTest::addColumn<int>("stepsBefore"); // ticks (or wheel notches) before the repaint
    QTest::addColumn<qint64>("pageTop");  // the page's 0-based top after one more step
    // A notch of the wheel is three lines.
    QTest::newRow("automatic down, first page, before the first tick")
        << Movement::Automatic << false << qint64(0) << 0 << qint64(0x10);
    QTest::newRow("automatic down, first page")
        << Movement::Automatic << false << qint64(0) << 3 << qint64(0x40);
    QTest::newRow("automatic down, middle")
        << Movement::Automatic << false << qint64(0x8000) << 3 << qint64(0x8040);
    QTest::newRow("automatic up, middle")
        << Movement::Automatic << true << qint64(0x8000) << 3 << qint64(0x7FC0);
    QTest::newRow("held ArrowDn, first page")
        << Movement::HeldArrow << false << qint64(0) << 3 << qint64(0x40);
    QTest::newRow("held ArrowDn, middle")
        << Movement::HeldArrow << false << qint64(0x8000) << 3 << qint64(0x8040);
    QTest::newRow("held ArrowUp, middle")
        << Movement::HeldArrow << true << qint64(0x8000) << 3 << qint64(0x7FC0);
    QTest::newRow("wheel down, middle")
        << Movement::Wheel << false << qint64(0x8000) << 1 << qint64(0x8060);
    QTest::newRow("wheel up, middle")
        << Movement::Wheel << true << qint64(0x8000) << 1 << qint64(0x7FA0);
}

/// A paint of the display (the window uncovered, the automatic-scrolling
/// controls shown) between two steps of line movement draws the page on view
/// and changes nothing of the position: the next step adds the line after
/// the one added last, and the picture's lines follow one another.
void TestScroller::repaintBetweenTwoStepsLeavesThePosition() {
    QFETCH(Movement, movement);
    QFETCH(bool, up);
    QFETCH(qint64, from);
    QFETCH(int, stepsBefore);
    QFETCH(qint64, pageTop);
    open(64 * 1024);
    rig_->scroller.goToOffset(from);
    // One step of whichever movement the row uses. The same lambda runs before and after the
    // repaint, so both sides are the same kind of step.
    const auto step = [&] {
        if (movement == Movement::Wheel)
            rig_->scroller.wheelLines(up ? -3 : 3);
        else
            tick();
    };
    if (movement == Movement::Automatic) {
        rig_->ui.upSelected = up;
        rig_->scroller.startAutoScroll();
    } else if (movement == Movement::HeldArrow) {
        rig_->scroller.arrowPressed(up ? Arrow::Up : Arrow::Down, true);
    }
    for (int i = 0; i < stepsBefore; ++i)
        step();

    const Position before = positionOf(*rig_);
    const QList<QByteArray> picture = rig_->surface.picture();
    rig_->surface.ops.clear();
    rig_->renderer.repaintPage();
    QCOMPARE(rig_->surface.textOps().size(), size_t(16)); // the page was drawn again
    // Drawing the page whole must give the same picture as the one built up line by line through
    // scrolling.
    QCOMPARE(rig_->surface.picture(), picture);
    const Position after = positionOf(*rig_);
    QVERIFY2(after == before, "before: " + describe(before) + ", after: " + describe(after));

    step();
    QCOMPARE(rig_->viewport.top(), pageTop);
    QCOMPARE(rig_->viewport.bottom(), pageTop + 240);
    QList<QByteArray> labels;
    for (const QByteArray &line : rig_->surface.shownLines())
        labels.push_back(line.left(6));
    QList<QByteArray> expected;
    // The sixteen labels must run on from pageTop without a gap or a repeat, which is how a line
    // added in the wrong place would show.
    for (int64_t line = pageTop; line < pageTop + 256; line += 16)
        expected.push_back(QByteArray::number(line, 16).toUpper().rightJustified(6, '0'));
    QCOMPARE(labels, expected);
    if (movement == Movement::Automatic)
        QVERIFY(rig_->scroller.autoScrolling());
}

// A failed read still moves the read offset to 0x400, while the page on view stays at 0x300. The
// next click then counts from 0x400 and shows 0x500.
void TestScroller::readFailureIsReportedAndTheNextScrollWorks() {
    open(64 * 1024);
    rig_->ui.setScrollValue(3);
    rig_->files.lastOpened->failReadsWith = EIO;
    rig_->ui.setScrollValue(4);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QCOMPARE(rig_->viewport.readOffset(), qint64(0x400));
    QCOMPARE(rig_->viewport.top(), qint64(0x300));
    QCOMPARE(firstLabel(), QByteArray("000300"));
    // The busy state has to be cleared on the failure path too, or later drawing could be held
    // off.
    QVERIFY(!rig_->renderer.renderBusy());

    rig_->files.lastOpened->failReadsWith = 0;
    rig_->ui.setScrollValue(5);
    QCOMPARE(rig_->viewport.top(), qint64(0x500));
    QCOMPARE(firstLabel(), QByteArray("000500"));
    // Still the one box from the failure: the scroll that worked reports nothing.
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
}

// Gets a genuine error from the kernel, EISDIR, where the other failure tests inject EIO. It uses
// a DisplayRig of its own and calls the renderer without a scroller.
void TestScroller::realReadFailure() {
    // A directory's handle has a length, but the kernel refuses to read it.
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("entry-with-a-long-name-to-give-the-directory-a-size"), "x");
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    auto file = std::make_unique<PosixFile>(fd);
    // Some file systems report a size of 0 for directories. There would then be nothing to read
    // and so no failure to report, so the test is skipped.
    if (file->length() == 0)
        QSKIP("this file system gives directories no size");
    DisplayRig display;
    display.renderer.measureDisplay();
    display.openDocument(std::move(file), "directory");
    int count = 256;
    display.renderer.ReadAndShow(count);
    QVERIFY_ONE_BOX(display.messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EISDIR)),
                    48, QStringLiteral("Error!"));
    QVERIFY(!display.renderer.renderBusy());
    QVERIFY(display.surface.textOps().empty());
}

// Crosses four handlers with a failing length and a failing read, less the one pair that cannot
// occur, which makes seven rows.
void TestScroller::failureInAHandlerIsReportedOnceAndEndsLineMovement_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<bool>("lengthFails"); // else the read fails
    const std::pair<Handler, QByteArray> handlers[] = {
        {Handler::ScrollBar, "scroll bar"},
        {Handler::HeldArrow, "held arrow"},
        {Handler::AutomaticScrolling, "automatic scrolling"},
        {Handler::StartAutomatic, "start automatic"},
    };
    for (const auto &[handler, name] : handlers)
        for (const bool lengthFails : {true, false}) {
            if (handler == Handler::StartAutomatic && !lengthFails)
                continue; // starting reads nothing
            QTest::newRow(name + (lengthFails ? ", length" : ", read")) << handler << lengthFails;
        }
}

/// Nothing a failing file throws may leave a handler; each failure is told
/// once, and line movement stops instead of failing again at every tick.
void TestScroller::failureInAHandlerIsReportedOnceAndEndsLineMovement() {
    QFETCH(Handler, handler);
    QFETCH(bool, lengthFails);
    open(64 * 1024);
    rig_->ui.setScrollValue(3);
    // The movement is started while the file still works, so that the failure strikes within a
    // tick and not within the start.
    if (handler == Handler::HeldArrow)
        rig_->scroller.arrowPressed(ScrollUi::Arrow::Down, true);
    if (handler == Handler::AutomaticScrolling)
        rig_->scroller.startAutoScroll();
    FailingFile &file = *rig_->files.lastOpened;
    (lengthFails ? file.failLengthWith : file.failReadsWith) = EIO;

    if (handler == Handler::ScrollBar)
        rig_->ui.setScrollValue(4);
    else if (handler == Handler::StartAutomatic)
        rig_->scroller.startAutoScroll();
    else
        tick();
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QVERIFY(!rig_->ui.timerOn);
    QVERIFY(!rig_->scroller.autoScrolling());
    QVERIFY(!rig_->ui.autoShown);
    // The picture stays as it was.
    QCOMPARE(rig_->viewport.top(), qint64(0x300));
    QCOMPARE(firstLabel(), QByteArray("000300"));

    file.failLengthWith = file.failReadsWith = 0;
    // Just the held-arrow rows pressed this arrow; in the others the release finds nothing held.
    rig_->scroller.arrowReleased(ScrollUi::Arrow::Down);
    rig_->ui.setScrollValue(20);
    // 20 * 0x100 = 0x1400 in every row, wherever the failed step left the read offset.
    QCOMPARE(rig_->viewport.top(), qint64(0x1400));
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
}

// Each file lists its last page and last line so that the rows can be derived from them. Moves
// that stop at the end expect the last page and the maximum; moves back from it expect a full page
// and Max - 1.
void TestScroller::movementsNear2To63_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<EndMove>("move");
    QTest::addColumn<qint64>("top"); // 0-based offset of the page shown then
    QTest::addColumn<int>("lines");  // lines on the display
    QTest::addColumn<int>("thumb");
    const struct {
        const char *name;
        qint64 length, lastPage, lastLine;
    } files[] = {
        {"2^63 - 1", INT64_MAX, 0x7FFFFFFFFFFFFF00, 0x7FFFFFFFFFFFFFF0},
        {"2^63 - 16", INT64_MAX - 15, 0x7FFFFFFFFFFFFF00, 0x7FFFFFFFFFFFFFE0},
        {"2^62", qint64(1) << 62, 0x3FFFFFFFFFFFFF00, 0x3FFFFFFFFFFFFFF0},
    };
    for (const auto &f : files) {
        // Lines on the last page: (0xF0 - 0) / 16 + 1 = 16 for 2^63 - 1, but 15 for 2^63 - 16,
        // whose last line starts at 0xE0 within the page.
        const int endLines = static_cast<int>((f.lastLine - f.lastPage) / 16 + 1);
        QTest::addRow("%s: Ctrl+End", f.name)
            << f.length << EndMove::CtrlEnd << f.lastPage << endLines << Max;
        QTest::addRow("%s: the thumb to the end", f.name)
            << f.length << EndMove::ThumbToEnd << f.lastPage << endLines << Max;
        QTest::addRow("%s: Down on the last page", f.name)
            << f.length << EndMove::DownAtTheEnd << f.lastPage << endLines << Max;
        QTest::addRow("%s: ArrowDn held on the last page", f.name)
            << f.length << EndMove::HeldAtTheEnd << f.lastPage << endLines << Max;
        QTest::addRow("%s: the wheel on the last page", f.name)
            << f.length << EndMove::WheelAtTheEnd << f.lastPage << endLines << Max;
        QTest::addRow("%s: Up from the last page", f.name)
            << f.length << EndMove::UpFromTheEnd << f.lastPage - 0x10 << 16 << Max - 1;
        QTest::addRow("%s: Page Up from the last page", f.name)
            << f.length << EndMove::PageUpFromEnd << f.lastPage - 0x100 << 16 << Max - 1;
        QTest::addRow("%s: Page Down to the last page", f.name)
            << f.length << EndMove::PageDownToEnd << f.lastPage << endLines << Max;
        // Line steps end with a full display, so the top is 15 lines above the last line. For 2^63
        // - 16 that is 0x10 before the last page, and the thumb is on the maximum all the same
        // because the last line is on view.
        QTest::addRow("%s: automatic scrolling to the end", f.name)
            << f.length << EndMove::AutoToTheEnd << f.lastLine - 0xF0 << 16 << Max;
        QTest::addRow("%s: Go to the last byte", f.name)
            << f.length << EndMove::GoToLastByte << f.lastPage << endLines << Max;
        // The offset is refused, so the view and thumb are still those of the first page.
        QTest::addRow("%s: Go to 7FFFFFFFFFFFFFFF", f.name)
            << f.length << EndMove::GoToPastTheEnd << qint64(0) << 16 << 0;
    }
}

/// Sparse files whose last offsets lie just below 2^63 (on tmpfs, which
/// allows them): every movement to and at their end stays within 64 bits (the
/// sanitizer build checks the sums) and shows the lines there.
void TestScroller::movementsNear2To63() {
    QFETCH(qint64, length);
    QFETCH(EndMove, move);
    QFETCH(qint64, top);
    QFETCH(int, lines);
    QFETCH(int, thumb);
    const std::unique_ptr<QTemporaryDir> dir = hugeFileDir();
    if (!dir)
        QSKIP("no tmpfs folder at /dev/shm for a file of 2^63 - 1 bytes");
    const QByteArray path = QFile::encodeName(dir->filePath(QStringLiteral("huge.bin")));
    // Just the last 0x300 bytes are real data, enough for the last page and the pages these moves
    // look back to. Everything before them is a hole.
    QVERIFY(writeSparseFile(path, length, {{length - 0x300, countingBytes(0x300)}}));
    rig_->open(path);
    QVERIFY(rig_->document());
    QCOMPARE(rig_->ui.maximum, Max);
    Scroller &scroller = rig_->scroller;
    // The excluded moves have to start from the first page; the others start from the last page,
    // so CtrlEnd has nothing left to do in the switch.
    if (move != EndMove::ThumbToEnd && move != EndMove::AutoToTheEnd &&
        move != EndMove::GoToLastByte && move != EndMove::GoToPastTheEnd)
        scroller.viewKey(ViewKey::LastPage);

    switch (move) {
    case EndMove::CtrlEnd:
        break;
    case EndMove::ThumbToEnd:
        rig_->ui.setScrollValue(Max);
        break;
    case EndMove::DownAtTheEnd:
        scroller.viewKey(ViewKey::LineDown);
        scroller.viewKey(ViewKey::LineDown);
        break;
    case EndMove::HeldAtTheEnd:
        scroller.arrowPressed(Arrow::Down, true);
        tick(3);
        scroller.arrowReleased(Arrow::Down);
        break;
    case EndMove::WheelAtTheEnd:
        scroller.wheelLines(3);
        break;
    case EndMove::UpFromTheEnd:
        scroller.viewKey(ViewKey::LineUp);
        break;
    case EndMove::PageUpFromEnd:
        scroller.viewKey(ViewKey::PageUp);
        break;
    case EndMove::PageDownToEnd:
        scroller.viewKey(ViewKey::PageUp);
        scroller.viewKey(ViewKey::PageDown);
        break;
    case EndMove::AutoToTheEnd: {
        // Two lines above the last page: the file's last line is not shown yet.
        const int64_t lastLine = (length - 1) / 16 * 16;
        scroller.goToOffset(lastLine - 0x110);
        scroller.startAutoScroll();
        QVERIFY(rig_->ui.timerOn);
        // The page opened ends 0x20 bytes before the last line, so two ticks bring in the missing
        // lines and the other two let the scroller find the end and stop.
        tick(4);
        QVERIFY(!rig_->scroller.autoScrolling());
        QVERIFY(!rig_->ui.timerOn);
        break;
    }
    case EndMove::GoToLastByte:
        QCOMPARE(scroller.goToText(QString::number(length - 1, 16)), Scroller::GoToOutcome::Shown);
        break;
    case EndMove::GoToPastTheEnd:
        QCOMPARE(scroller.goToText(QStringLiteral("7FFFFFFFFFFFFFFF")),
                 Scroller::GoToOutcome::Invalid);
        QVERIFY_ONE_BOX(rig_->messages, QStringLiteral("Invalid offset value"), StyleExclamation,
                        QStringLiteral("Error!"));
        // The expected box is removed here so that the check for an empty list at the end can hold
        // for this row as well.
        rig_->messages.boxes.clear();
        break;
    }

    QCOMPARE(rig_->viewport.top(), top);
    const QList<QByteArray> shown = rig_->surface.shownLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.front().left(16), QByteArray::number(top, 16).toUpper().rightJustified(16, '0'));
    QCOMPARE(shown.back().left(16),
             QByteArray::number(top + (lines - 1) * 16, 16).toUpper().rightJustified(16, '0'));
    QCOMPARE(rig_->ui.value, thumb);
    QVERIFY(rig_->messages.boxes.empty());
}

// QTEST_MAIN supplies main(), which runs the private slots. The class with Q_OBJECT is declared in
// a .cpp file, so the moc output has to be included below it, where the class is already known.
QTEST_MAIN(TestScroller)
#include "tst_scroller.moc"
