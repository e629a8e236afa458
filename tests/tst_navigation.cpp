/*
 * Checks how the view of an open file moves, which lines it then draws, and what copying the page
 * gives as text. Tests drive the rig's scroller, then compare the viewport's top, the recorded
 * drawing, the scroll bar's values and the message boxes. The files are real ones in a temporary
 * directory, so a test can cut one short on disk under the open document or have its reads fail. A
 * rig is built afresh for every test and data row, and a test opens its file on it before moving.
 * The expected numbers rest on a page of 16 lines of 16 bytes, so one scroll bar step is 256
 * bytes.
 */
#include "app/viewed_document.h"
#include "support/message_checks.h"
#include "support/ui/viewer_rig.h"
#include "view/byte_cursor.h"
#include "view/page_text.h"
#include "view/scroller.h"
#include "view/view_input.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

using Outcome = Scroller::GoToOutcome;
// Lets QTest keep an Outcome in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(Outcome)

namespace {
/// How the user moves the view, as the window hands it to the scroller.
enum class Movement {
    KeyDown,
    KeyUp,
    PageDown,
    PageUp,
    CtrlHome,
    CtrlEnd,
    // The held movements are an arrow press followed by one line step, made by the test itself
    // without waiting for a timer.
    HeldDown,
    HeldUp,
    WheelDown,
    WheelUp,
    // The automatic movements start automatic scrolling in the chosen direction and then make one
    // line step by hand.
    AutoDown,
    AutoUp,
};
} // namespace
// Stands outside the unnamed namespace because the macro specialises a Qt template, which must be
// done at global scope.
Q_DECLARE_METATYPE(Movement)

class TestNavigation : public QObject {
    Q_OBJECT

private slots:
    void init();

    void wheelAngleToLineSteps_data();
    void wheelAngleToLineSteps();
    void aWheelTurnTellsAReadFailureOnce();
    void goToText_data();
    void goToText();
    void goToPutsTheCursorOnTheByte_data();
    void goToPutsTheCursorOnTheByte();
    void goToShowsTheLineALineStepDrewLast();
    void goToStopsAutomaticScrolling();
    void goToWithoutAFileDoesNothing();
    void pageTextOfASmallFile();
    void pageTextOfLargerFiles_data();
    void pageTextOfLargerFiles();
    void pageTextAfterAReadFailure();
    void aMovementAfterTheFileShrankShowsItsNewLastPage_data();
    void aMovementAfterTheFileShrankShowsItsNewLastPage();
    void anEmptiedFileThatGrowsAgainIsFollowed();
    void goToPastAShrunkEndLeavesNoGoneBytes();

private:
    /// Opens a file of length bytes that counts for its first MiB, a hole after.
    void open(int64_t length);
    /// Edit > Copy without a selection: the page on view as text.
    std::optional<QByteArray> pageText() {
        // The leading :: is needed: inside the class the plain name finds this member, which hides
        // the free function.
        return ::pageText(rig_->document(), rig_->viewport, rig_->messages);
    }

    // Declared before rig_, so it is destroyed after it: the rig and its open file go first, then
    // the directory is removed. It lives through all tests, so rows of the same length write to
    // the same path.
    QTemporaryDir dir_;
    std::unique_ptr<ViewerRig> rig_;
};

// QTest calls this before each test function and before each data row, so no scroll position,
// recorded drawing or message carries over from one row to the next.
void TestNavigation::init() {
    rig_ = std::make_unique<ViewerRig>();
}

void TestNavigation::open(int64_t length) {
    const QByteArray path = writeFile(dir_, QStringLiteral("f%1.bin").arg(length),
                                      countingBytes(std::min<int64_t>(length, 1 << 20)));
    // Sets the full length after the counted bytes are written. For 6 GiB this extends a 1 MiB
    // file by a hole that reads as zeros, so offsets past 4 GiB can be tested without writing that
    // much data. For lengths up to 1 MiB it changes nothing.
    QVERIFY(::truncate(path.constData(), length) == 0);
    rig_->open(path);
    QVERIFY(rig_->document());
}

// A line is 40 units of angle and a notch is 120, hence three lines. Angles toward the user are
// negative while the lines they give are positive.
void TestNavigation::wheelAngleToLineSteps_data() {
    QTest::addColumn<QList<int>>("angles"); // as the window system gives them
    QTest::addColumn<QList<int>>("lines");  // positive: toward the end of the file
    QTest::addColumn<int>("remainder");
    QTest::newRow("a notch toward the user") << QList<int>{-120} << QList<int>{3} << 0;
    QTest::newRow("a notch away") << QList<int>{120} << QList<int>{-3} << 0;
    QTest::newRow("40: one line") << QList<int>{-40} << QList<int>{1} << 0;
    QTest::newRow("20 and 20") << QList<int>{-20, -20} << QList<int>{0, 1} << 0;
    // 119 / 40 gives 2 lines and uses 80, so 39 stay for the next turn; in the row below, 1 more
    // unit completes the third line.
    QTest::newRow("119 keeps 39") << QList<int>{-119} << QList<int>{2} << 39;
    QTest::newRow("119, then 1") << QList<int>{-119, -1} << QList<int>{2, 1} << 0;
    QTest::newRow("away, 50 and 30") << QList<int>{50, 30} << QList<int>{-1, -1} << 0;
    // The first 30 are dropped when the wheel turns back. The opposite 30 start afresh and give no
    // line yet, and 10 more make 40, one line away from the user.
    QTest::newRow("turning back drops the rest")
        << QList<int>{-30, 30, 10} << QList<int>{0, 0, -1} << 0;
    QTest::newRow("a fast spin") << QList<int>{-360} << QList<int>{9} << 0;
    QTest::newRow("no turn") << QList<int>{0} << QList<int>{0} << 0;
    // INT_MIN cannot be negated as an int. Its magnitude 2147483648 holds 53687091 lines of 40,
    // which is 2147483640, so 8 remain.
    QTest::newRow("the largest angle") << QList<int>{INT_MIN} << QList<int>{53687091} << 8;
}

void TestNavigation::wheelAngleToLineSteps() {
    QFETCH(QList<int>, angles);
    QFETCH(QList<int>, lines);
    QFETCH(int, remainder);
    // One object takes all the angles of a row, since the remainder must carry from one turn to
    // the next.
    WheelLines wheel;
    QList<int> got;
    for (const int angle : angles)
        got.append(wheel.take(angle));
    QCOMPARE(got, lines);
    QCOMPARE(wheel.remainder(), remainder);
}

void TestNavigation::aWheelTurnTellsAReadFailureOnce() {
    open(64 * 1024);
    // Set after the file is opened, so that the failure meets the turn of the wheel and not the
    // opening.
    rig_->files.lastOpened->failReadsWith = EIO;
    // Three lines in one turn could fail three times; a single box is expected for the whole turn.
    rig_->scroller.wheelLines(3);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    rig_->files.lastOpened->failReadsWith = 0;
    rig_->scroller.wheelLines(3);
    // 0x30 is three lines from the start of the file, which shows that the failed turn before it
    // had moved the view by nothing.
    QCOMPARE(rig_->viewport.top(), qint64(0x30));
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("000030"));
}

void TestNavigation::goToText_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("thumbBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("pageTop"); // 0-based; as before when invalid
    QTest::addColumn<int>("thumb");

    const qint64 k64 = 64 * 1024; // the last page starts at 0xFF00; thumb 0 to 256
    const qint64 sixGiB = Q_INT64_C(6) << 30;
    // The typed parameters matter: QTest wants the exact type of each column, and a plain int
    // literal would not be accepted for a qint64 column. Passing through the lambda converts it.
    const auto row = [](const char *name, qint64 length, int before, const QString &text,
                        Outcome outcome, qint64 top, int thumb) {
        QTest::newRow(name) << length << before << text << outcome << top << thumb;
    };
    const Outcome shown = Outcome::Shown, invalid = Outcome::Invalid;
    row("the line of the offset", k64, 0, "1234", shown, 0x1230, 0x12);
    row("offset 0", k64, 5, "0", shown, 0, 0);
    row("the last page's start", k64, 0, "FF00", shown, 0xFF00, 0xFF);
    // The prefix 0x is accepted, and 0xFEF5 is rounded down to its line, 0xFEF0. This is the last
    // line that can be a page's top without being drawn back to 0xFF00.
    row("the line just before it", k64, 0, "0xFEF5", shown, 0xFEF0, 0xFE);
    row("past the last page's start: the last page", k64, 0, "FFF0", shown, 0xFF00, 0xFF);
    row("the last byte", k64, 0, "#65535", shown, 0xFF00, 0xFF);
    row("forward from the page on view", k64, 2, "+100", shown, 0x300, 3);
    row("back from the page on view", k64, 2, "-1F", shown, 0x1E0, 1);
    row("half of the file", k64, 0, " 50% ", shown, 0x8000, 0x80);
    row("1000 bytes: the last byte", 1000, 0, "3E7", shown, 0x300, 3);
    row("6 GiB: past 4 GiB", sixGiB, 0, "0x140000000", shown, Q_INT64_C(0x140000000), 0x1400000);
    // 100% is accepted and shows the last page, whereas an offset equal to the length, as in the
    // row with #1000, is invalid.
    row("6 GiB: all of it", sixGiB, 0, "100%", shown, Q_INT64_C(0x17FFFFF00), 0x17FFFFF);
    row("just past the end", k64, 3, "10000", invalid, 0x300, 3);
    row("1000 bytes: at the length", 1000, 0, "#1000", invalid, 0, 0);
    row("back past the start", k64, 2, "-201", invalid, 0x200, 2);
    // 0x200 + 0xFE00 is 0x10000, exactly the length and so one past the last byte.
    row("forward past the end", k64, 2, "+FE00", invalid, 0x200, 2);
    row("empty", k64, 1, "", invalid, 0x100, 1);
    row("blanks", k64, 1, "   ", invalid, 0x100, 1);
    row("0x alone", k64, 1, "0x", invalid, 0x100, 1);
    row("- alone", k64, 1, "-", invalid, 0x100, 1);
    row("101%", k64, 1, "101%", invalid, 0x100, 1);
    row("12.5%", k64, 1, "12.5%", invalid, 0x100, 1);
    // Forty digits exceed what 64 bits can hold, so the number must be refused and not wrapped
    // round to some offset in the file.
    row("40 digits", k64, 1, QString(40, u'1'), invalid, 0x100, 1);
    row("letters", k64, 1, "end", invalid, 0x100, 1);
    // Ten thousand zeros would amount to offset 0, so this row requires that overlong text is
    // refused even where its value would be valid.
    row("10 000 characters", k64, 1, QString(10000, u'0'), invalid, 0x100, 1);
}

/// The page shows the offset's line at its top; the thumb follows without
/// moving the view, and the scroll bar's next arrow click moves one page on
/// from there. Invalid input says so once and leaves the view alone.
void TestNavigation::goToText() {
    QFETCH(qint64, length);
    QFETCH(int, thumbBefore);
    QFETCH(QString, text);
    QFETCH(Outcome, outcome);
    QFETCH(qint64, pageTop);
    QFETCH(int, thumb);
    open(length);
    // Moves the view as the scroll bar does: thumb 2 puts 0x200 at the top, the base for the
    // relative rows. The drawing this causes is cleared next, so that only what the go-to draws is
    // looked at.
    rig_->ui.setScrollValue(thumbBefore);
    rig_->surface.ops.clear();

    QCOMPARE(rig_->scroller.goToText(text), outcome);
    QCOMPARE(rig_->viewport.top(), pageTop);
    QCOMPARE(rig_->ui.value, thumb);
    if (outcome == Outcome::Invalid) {
        QVERIFY_ONE_BOX(rig_->messages, QStringLiteral("Invalid offset value"), 48,
                        QStringLiteral("Error!"));
        // Invalid input must not even redraw the page that is already there.
        QVERIFY(rig_->surface.textOps().empty());
        return;
    }
    QVERIFY(rig_->messages.boxes.empty());
    QVERIFY(!rig_->surface.textOps().empty());
    // The first line of text is drawn at height 0, so the page is drawn from the top of the
    // display.
    QCOMPARE(rig_->surface.textOps().front().y, 0);
    // The display follows the thumb's new place: an arrow moves one page from the
    // page shown, the lower one, or the upper one where the lower goes to the end.
    if (pageTop + 256 < length) {
        // The step is relative to the page shown, not to a multiple of 256: from 0x1230 with the
        // thumb at 0x12, moving to 0x13 must give 0x1330 and not 0x1300.
        rig_->ui.setScrollValue(thumb + 1);
        QCOMPARE(rig_->viewport.top(), pageTop + 256);
    } else {
        // Taken by last pages: for 1000 bytes, 0x300 + 256 is 1024, past the end, so the thumb
        // goes from 3 to 2 and the page to 0x200.
        rig_->ui.setScrollValue(thumb - 1);
        QCOMPARE(rig_->viewport.top(), pageTop - 256);
    }
}

void TestNavigation::goToPutsTheCursorOnTheByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<qint64>("cursor"); // -1: where it was, with the selection
    // The page on view is 0x200; bytes 0x210 to 0x21F are selected, the cursor on 0x210.
    QTest::newRow("a byte inside its line") << "1234" << qint64(0x1230) << qint64(0x1234);
    // The byte is already on view, yet the page still moves so that its line comes to the top.
    QTest::newRow("a byte of the page on view") << "215" << qint64(0x210) << qint64(0x215);
    // Counted from the page's top and not from the cursor: 0x200 + 0x1D is 0x21D, while the
    // cursor's 0x210 would give 0x22D.
    QTest::newRow("from the page on view") << "+1D" << qint64(0x210) << qint64(0x21D);
    // The page's top is held back to 0xFF00, but the cursor still goes to the very byte asked for.
    QTest::newRow("on the last page") << "#65535" << qint64(0xFF00) << qint64(0xFFFF);
    QTest::newRow("invalid: nothing moves") << "10000" << qint64(0x200) << qint64(-1);
}

/// Go to offset puts the cursor on the byte asked for and drops the selection
/// (a search hit's), as every cursor move without Shift does: Ctrl+C after it
/// copies nothing that is off the page.
void TestNavigation::goToPutsTheCursorOnTheByte() {
    QFETCH(QString, text);
    QFETCH(qint64, pageTop);
    QFETCH(qint64, cursor);
    open(64 * 1024);
    ByteCursor bytes(rig_->scroller, rig_->messages);
    // The cursor learns of page moves only through this connection, which the test has to make
    // itself because the cursor is created here and not by the rig.
    connect(&rig_->scroller, &Scroller::pageShown, &bytes, &ByteCursor::pageMoved);
    bytes.fileOpened(*rig_->document());
    rig_->scroller.goToOffset(0x200);
    bytes.selectRange(ByteRange{0x210, 0x21F});
    // Kept to compare the whole state, cursor and selection together, when the input is invalid.
    const CursorState before = bytes.state();

    (void)rig_->scroller.goToText(text);
    QCOMPARE(rig_->viewport.top(), pageTop);
    if (cursor < 0) {
        QCOMPARE(bytes.state(), before);
        return;
    }
    QCOMPARE(bytes.state().CursorOffset, cursor);
    QCOMPARE(bytes.state().Selection, std::nullopt);
}

void TestNavigation::goToShowsTheLineALineStepDrewLast() {
    open(64 * 1024);
    rig_->scroller.viewKey(ViewKey::LineDown); // draws the line of 0x100 at the bottom
    QCOMPARE(rig_->viewport.bottom(), qint64(0x100));
    rig_->surface.ops.clear();
    QCOMPARE(rig_->scroller.goToText("100"), Outcome::Shown);
    QCOMPARE(rig_->viewport.top(), qint64(0x100));
    // All 16 lines must be drawn again. The wanted line is already on the display, but at the
    // bottom, so its presence must not be taken for the page being shown.
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
}

void TestNavigation::goToStopsAutomaticScrolling() {
    open(64 * 1024);
    rig_->scroller.startAutoScroll();
    // Makes sure that scrolling really runs; otherwise the checks after the go-to would pass
    // without proving anything.
    QVERIFY(rig_->ui.timerOn);
    rig_->scroller.goToOffset(0x4000);
    QVERIFY(!rig_->scroller.autoScrolling());
    QVERIFY(!rig_->ui.timerOn);
    QVERIFY(!rig_->ui.autoShown);
    QCOMPARE(rig_->viewport.top(), qint64(0x4000));
}

void TestNavigation::goToWithoutAFileDoesNothing() {
    // Failed is kept apart from Invalid: without a file there is nothing to judge the text
    // against, so neither a box nor a beep is expected.
    QCOMPARE(rig_->scroller.goToText("10"), Outcome::Failed);
    rig_->scroller.goToOffset(0x10);
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QVERIFY(rig_->surface.ops.empty());
    QVERIFY(rig_->messages.boxes.empty());
    QCOMPARE(rig_->messages.beeps, 0);
}

/// The lines as the display shows them, without its one-blank margin.
void TestNavigation::pageTextOfASmallFile() {
    QCOMPARE(pageText(), std::nullopt); // no file open
    // The length 47 is given because the literal holds a zero byte, at which a length taken from
    // the C string would stop. The 43 letters and blanks plus 4 bytes make two full lines and one
    // of 15.
    rig_->open(
        writeFile(dir_, QStringLiteral("fox.bin"),
                  QByteArray("The quick brown fox jumps over the lazy dog\x00\x7f\x80\xff", 47)));
    // The bytes 00, 80 and FF become dots in the text column while 7F is passed on as it is. The
    // short last line is padded in its hex part, so that its text stays in the same column.
    QCOMPARE(pageText(),
             QByteArray("000000   54686520 71756963 6B206272 6F776E20    The quick brown \n"
                        "000010   666F7820 6A756D70 73206F76 65722074    fox jumps over t\n"
                        "000020   6865206C 617A7920 646F6700 7F80FF      he lazy dog.\x7f..\n"));
    // The copy starts at the viewport's top and ends with the file, so only two lines are left.
    rig_->viewport.showTop(0x10);
    QCOMPARE(pageText(),
             QByteArray("000010   666F7820 6A756D70 73206F76 65722074    fox jumps over t\n"
                        "000020   6865206C 617A7920 646F6700 7F80FF      he lazy dog.\x7f..\n"));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestNavigation::pageTextOfLargerFiles_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("goTo");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<int>("lines");
    const qint64 sixGiB = Q_INT64_C(6) << 30;
    // Offsets have at least six digits and grow as needed, here to nine. The bytes are zeros
    // because they lie in the hole after the first MiB.
    QTest::newRow("6 GiB, past 4 GiB")
        << sixGiB << "140000000"
        << QByteArray("140000000   00000000 00000000 00000000 00000000    ................")
        << QByteArray("1400000F0   00000000 00000000 00000000 00000000    ................") << 16;
    QTest::newRow("6 GiB, the last page")
        << sixGiB << "100%"
        << QByteArray("17FFFFF00   00000000 00000000 00000000 00000000    ................")
        << QByteArray("17FFFFFF0   00000000 00000000 00000000 00000000    ................") << 16;
    // From 0x300 to the end there are 1000 - 768 = 232 bytes: 14 full lines and one of 8 bytes, 15
    // in all.
    QTest::newRow("1000 bytes, the last page")
        << qint64(1000) << "300"
        << QByteArray("000300   00010203 04050607 08090A0B 0C0D0E0F    ................")
        << QByteArray("0003E0   E0E1E2E3 E4E5E6E7                      ........") << 15;
}

void TestNavigation::pageTextOfLargerFiles() {
    QFETCH(qint64, length);
    QFETCH(QString, goTo);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(int, lines);
    open(length);
    QCOMPARE(rig_->scroller.goToText(goTo), Outcome::Shown);
    const std::optional<QByteArray> text = pageText();
    QVERIFY(text);
    QVERIFY(text->endsWith('\n'));
    // The final newline is cut off first, since split would otherwise add an empty row after it
    // and the count would be one too high.
    const QList<QByteArray> rows = text->chopped(1).split('\n');
    QCOMPARE(rows.size(), lines);
    QCOMPARE(rows.front(), first);
    QCOMPARE(rows.back(), last);
}

void TestNavigation::pageTextAfterAReadFailure() {
    open(1000);
    // The file opens and shows normally before this, so the one box expected below comes from the
    // copy itself.
    rig_->files.lastOpened->failReadsWith = EIO;
    QCOMPARE(pageText(), std::nullopt);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
}

// This can stand before the remaining test functions because it and the moc output need only the
// class declaration; the definitions below belong to the same class.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"

void TestNavigation::aMovementAfterTheFileShrankShowsItsNewLastPage_data() {
    QTest::addColumn<Movement>("movement");
    QTest::addColumn<qint64>("from");   // 0-based offset of the page shown before
    QTest::addColumn<qint64>("shrunk"); // the file's new length
    QTest::addColumn<qint64>("top");    // 0-based offset of the page shown then
    QTest::addColumn<int>("lines");     // lines on the display
    QTest::addColumn<QString>("label"); // the length label
    QTest::addColumn<int>("maximum");   // the scroll bar's
    const struct {
        const char *name;
        Movement movement;
    } movements[] = {
        {"Down", Movement::KeyDown},        {"Up", Movement::KeyUp},
        {"Page Down", Movement::PageDown},  {"Page Up", Movement::PageUp},
        {"Ctrl+End", Movement::CtrlEnd},    {"held ArrowDn", Movement::HeldDown},
        {"held ArrowUp", Movement::HeldUp}, {"wheel down", Movement::WheelDown},
        {"wheel up", Movement::WheelUp},    {"automatic down", Movement::AutoDown},
        {"automatic up", Movement::AutoUp},
    };
    // Every movement meets three cuts. At 0x8080 the page 0x8000 keeps 0x80 bytes, 8 lines. At
    // 16384 the page is gone and the last one starts at 0x3F00. At 0 no line remains. The bar's
    // maximum is the length divided by 256, rounded down: 128, 64 and 0.
    for (const auto &m : movements) {
        QTest::addRow("%s, the end inside the page", m.name)
            << m.movement << qint64(0x8000) << qint64(0x8080) << qint64(0x8000) << 8
            << QStringLiteral("32,896 bytes") << 128;
        QTest::addRow("%s, the end before the page", m.name)
            << m.movement << qint64(0x8000) << qint64(16384) << qint64(0x3F00) << 16
            << QStringLiteral("16,384 bytes") << 64;
        QTest::addRow("%s, emptied", m.name) << m.movement << qint64(0x8000) << qint64(0)
                                             << qint64(0) << 0 << QStringLiteral("0 bytes") << 0;
    }
    // A page key at its end of the bar moves nothing, and leaves no bytes that are gone.
    QTest::newRow("Page Down on the last page, the end before the page")
        << Movement::PageDown << qint64(0xFF00) << qint64(16384) << qint64(0x3F00) << 16
        << QStringLiteral("16,384 bytes") << 64;
    QTest::newRow("Page Up on the first page, the end inside the page")
        << Movement::PageUp << qint64(0) << qint64(0x80) << qint64(0) << 8
        << QStringLiteral("128 bytes") << 0;
    QTest::newRow("Page Up on the first page, emptied")
        << Movement::PageUp << qint64(0) << qint64(0) << qint64(0) << 0 << QStringLiteral("0 bytes")
        << 0;
    // The top end goes where it is asked, the first page; of an emptied file, none.
    QTest::newRow("Ctrl+Home, the end before the page")
        << Movement::CtrlHome << qint64(0x8000) << qint64(16384) << qint64(0) << 16
        << QStringLiteral("16,384 bytes") << 64;
    // Even the key for the start of the file shows no line here, though its offset 0 is still the
    // viewport's top.
    QTest::newRow("Ctrl+Home, emptied") << Movement::CtrlHome << qint64(0x8000) << qint64(0)
                                        << qint64(0) << 0 << QStringLiteral("0 bytes") << 0;
}

/// A 64 KiB file shown at 008000 (or at an end) is cut short: the next movement never
/// starts from, nor leaves on screen, bytes the file no longer holds.
void TestNavigation::aMovementAfterTheFileShrankShowsItsNewLastPage() {
    QFETCH(Movement, movement);
    QFETCH(qint64, from);
    QFETCH(qint64, shrunk);
    QFETCH(qint64, top);
    QFETCH(int, lines);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    open(64 * 1024);
    Scroller &scroller = rig_->scroller;
    scroller.goToOffset(from);
    // The last page with the thumb at the bar's end, where Page Down moves nothing.
    const bool atTheEnd = from == 0xFF00;
    // Going to 0xFF00 leaves the thumb at 255, one short of the bar's end. This key shows the same
    // page with the thumb at 256, from where Page Down has no further to go.
    if (atTheEnd)
        scroller.viewKey(ViewKey::LastPage);
    QCOMPARE(rig_->surface.shownLines().front().left(6),
             QByteArray::number(from, 16).toUpper().rightJustified(6, '0'));
    QCOMPARE(rig_->ui.value, atTheEnd ? 256 : from / 256);
    // Cuts the file by its path while the document stays open. Nothing tells the scroller, so it
    // has to find the new length during the movement that follows.
    QVERIFY(::truncate(rig_->document()->path().constData(), shrunk) == 0);

    switch (movement) {
    case Movement::KeyDown:
        scroller.viewKey(ViewKey::LineDown);
        break;
    case Movement::KeyUp:
        scroller.viewKey(ViewKey::LineUp);
        break;
    case Movement::PageDown:
        scroller.viewKey(ViewKey::PageDown);
        break;
    case Movement::PageUp:
        scroller.viewKey(ViewKey::PageUp);
        break;
    case Movement::CtrlHome:
        scroller.viewKey(ViewKey::FirstPage);
        break;
    case Movement::CtrlEnd:
        scroller.viewKey(ViewKey::LastPage);
        break;
    case Movement::HeldDown:
    case Movement::HeldUp:
        scroller.arrowPressed(
            movement == Movement::HeldDown ? ScrollUi::Arrow::Down : ScrollUi::Arrow::Up, true);
        // Makes the step that a held arrow repeats; the press alone is not what this case looks
        // at.
        scroller.lineStep();
        break;
    case Movement::WheelDown:
        scroller.wheelLines(1);
        break;
    case Movement::WheelUp:
        scroller.wheelLines(-1);
        break;
    case Movement::AutoDown:
    case Movement::AutoUp:
        // The direction is read from the user interface's state, so it is set before scrolling
        // starts.
        rig_->ui.upSelected = movement == Movement::AutoUp;
        scroller.startAutoScroll();
        scroller.lineStep();
        break;
    }

    const QList<QByteArray> shown = rig_->surface.shownLines();
    QCOMPARE(shown.size(), lines);
    // An emptied file has no lines, and front() and back() may not be called on an empty list.
    if (lines > 0) {
        QCOMPARE(shown.front().left(6),
                 QByteArray::number(top, 16).toUpper().rightJustified(6, '0'));
        // Lines are 16 bytes apart: 16 lines from 0x3F00 end with the one at 0x3FF0.
        QCOMPARE(shown.back().left(6),
                 QByteArray::number(top + (lines - 1) * 16, 16).toUpper().rightJustified(6, '0'));
    }
    QCOMPARE(rig_->viewport.top(), top);
    QCOMPARE(rig_->ui.label5, label);
    QCOMPARE(rig_->ui.maximum, maximum);
    // The thumb stands at the bar's end rather than at the page's own number: for 16384 bytes it
    // is 64, although the page at 0x3F00 is number 63. Only Ctrl+Home leaves it at the start.
    QCOMPARE(rig_->ui.value, movement == Movement::CtrlHome ? 0 : maximum);
    QVERIFY(rig_->messages.boxes.empty());
    // The copy of the page holds what the display shows.
    const std::optional<QByteArray> copied = pageText();
    if (lines == 0) {
        QVERIFY(!copied);
    } else {
        QVERIFY(copied);
        // Every copied line ends with a newline, the last one too, so the newlines count the
        // lines.
        QCOMPARE(copied->count('\n'), lines);
        QCOMPARE(copied->left(6), shown.front().left(6));
    }
}

void TestNavigation::goToPastAShrunkEndLeavesNoGoneBytes() {
    open(64 * 1024);
    rig_->scroller.goToOffset(0x8000);
    QVERIFY(::truncate(rig_->document()->path().constData(), 16384) == 0);
    // 0x9000 was inside the file when it was opened but lies past the new end of 0x4000, so the
    // text must be judged by the length the file has now.
    QCOMPARE(rig_->scroller.goToText(QStringLiteral("9000")), Scroller::GoToOutcome::Invalid);
    QVERIFY_ONE_BOX(rig_->messages, QStringLiteral("Invalid offset value"), 48,
                    QStringLiteral("Error!"));
    const QList<QByteArray> shown = rig_->surface.shownLines();
    // Unlike other invalid input, this one does move the view: the page at 0x8000 no longer
    // exists, so the new last page takes its place.
    QCOMPARE(shown.size(), 16);
    QCOMPARE(shown.front().left(6), QByteArray("003F00"));
    QCOMPARE(rig_->ui.label5, QStringLiteral("16,384 bytes"));
}

void TestNavigation::anEmptiedFileThatGrowsAgainIsFollowed() {
    open(64 * 1024);
    rig_->scroller.goToOffset(0x8000);
    const QByteArray path = rig_->document()->path();
    QVERIFY(::truncate(path.constData(), 0) == 0);
    // Any movement makes the scroller notice the new length; this one lets it see the file empty
    // before it grows again.
    rig_->scroller.viewKey(ViewKey::LineDown);
    QCOMPARE(rig_->ui.label5, QStringLiteral("0 bytes"));
    QVERIFY(::truncate(path.constData(), 1000) == 0);
    // The bar of the emptied file has one position, its top end: the first page.
    rig_->scroller.viewKey(ViewKey::LastPage);
    QCOMPARE(rig_->ui.label5, QStringLiteral("1,000 bytes"));
    // The key has also brought the bar up to date: 1000 / 256 gives 3, although the page itself is
    // still the first.
    QCOMPARE(rig_->ui.maximum, 3);
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QCOMPARE(rig_->surface.shownLines().size(), 16);
    // The same key now has a bar with positions 0 to 3, so it reaches the real last page at 3 *
    // 256 = 0x300.
    rig_->scroller.viewKey(ViewKey::LastPage);
    QCOMPARE(rig_->viewport.top(), qint64(0x300));
    QCOMPARE(rig_->surface.shownLines().front().left(6), QByteArray("000300"));
}
