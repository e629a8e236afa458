/*
 * Checks the arithmetic that keeps a byte cursor and its selection inside a file shown sixteen
 * bytes to a row: key steps, page moves, clicks, status text, typed ranges and a file that gets
 * shorter. Each test is a pair of slots: the one ending in _data fills a table, and Qt Test runs
 * the other once for each row, reading it by column name with QFETCH. A row's values must
 * therefore keep the order and the exact types of its columns. Keys travel through the tables
 * packed with their Shift flag in one int, and None stands for an empty optional.
 */
#include "view/byte_cursor.h"
#include "view/select_range.h"

#include <QTest>

#include <optional>

namespace {

constexpr qint64 None = -1;
// 2^41 does not fit in 32 bits, so the rows that use it fail if an offset passes through an int on
// its way. Its last offset, 1FFFFFFFFFF, has 11 hex digits.
constexpr qint64 TwoTiB = Q_INT64_C(1) << 41;

/// A key press of a table: its key, and whether Shift was held.
int keyOf(CursorKey key, bool shift = false) {
    // The lowest bit holds Shift and the rest the key, so key / 2 and key % 2 take them apart
    // again. This needs enumerator values of 0 or more, as -1 % 2 is -1 in C++.
    return static_cast<int>(key) * 2 + (shift ? 1 : 0);
}

} // namespace

class TestByteCursor : public QObject {
    Q_OBJECT

private slots:
    void keySequences_data();
    void keySequences();
    void keysFromTheKeyboard_data();
    void keysFromTheKeyboard();
    void cursorOnAMovedPage_data();
    void cursorOnAMovedPage();
    void clickOnTheDisplay_data();
    void clickOnTheDisplay();
    void statusText_data();
    void statusText();
    void selectRange_data();
    void selectRange();
    void cursorWithinAShorterFile_data();
    void cursorWithinAShorterFile();
};

// A row gives the state after its last key only. In a file of 100 bytes the last offset is 99, or
// 0x63, in a short last line that begins at 0x60.
void TestByteCursor::keySequences_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QList<int>>("keys"); // keyOf
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("first"); // None: nothing selected
    QTest::addColumn<qint64>("last");
    const auto row = [](const char *name, qint64 length, qint64 start, const QList<int> &keys,
                        qint64 cursor, qint64 first = None, qint64 last = None) {
        QTest::newRow(name) << length << start << keys << cursor << first << last;
    };
    using K = CursorKey;
    const int L = keyOf(K::Left), R = keyOf(K::Right), U = keyOf(K::Up), D = keyOf(K::Down);
    const int PU = keyOf(K::PageUp), PD = keyOf(K::PageDown);
    const int Home = keyOf(K::LineStart), End = keyOf(K::LineEnd);
    const int CtrlHome = keyOf(K::FileStart), CtrlEnd = keyOf(K::FileEnd);
    const int SR = keyOf(K::Right, true), SL = keyOf(K::Left, true), SD = keyOf(K::Down, true),
              SU = keyOf(K::Up, true), SCtrlEnd = keyOf(K::FileEnd, true);

    row("Right", 100, 0, {R}, 1);
    row("Left at the first byte", 100, 0, {L}, 0);
    row("Right at the last byte", 100, 99, {R}, 99);
    row("Left over a line's start", 100, 0x20, {L}, 0x1F);
    row("Down", 100, 5, {D}, 0x15);
    row("Up", 100, 0x25, {U}, 0x15);
    // With no line above, the cursor stays at 5. Page Up differs: from 100 it goes to byte 0 when
    // a full page is not there.
    row("Up on the first line", 100, 5, {U}, 5);
    // 0x55 + 0x10 is 101, past the last byte, but the line below exists, so the cursor goes to its
    // end at 99.
    row("Down into a shorter last line", 100, 0x55, {D}, 99);
    // No line follows this one, so the cursor keeps its column and is not pulled to 99.
    row("Down on the last line", 100, 0x61, {D}, 0x61);
    // A page is 16 lines of 16 bytes: 10 + 256 = 266.
    row("Page Down", 1000, 10, {PD}, 266);
    row("Page Down near the end", 1000, 900, {PD}, 999);
    row("Page Up", 1000, 300, {PU}, 44);
    row("Page Up near the start", 1000, 100, {PU}, 0);
    row("Home", 100, 0x25, {Home}, 0x20);
    row("End", 100, 0x25, {End}, 0x2F);
    row("End of a shorter last line", 100, 0x61, {End}, 99);
    row("Ctrl+Home", 1000, 500, {CtrlHome}, 0);
    row("Ctrl+End", 1000, 5, {CtrlEnd}, 999);
    // Offset 0 is both the first and the last byte here, so no key in the list may move the
    // cursor.
    row("a one-byte file", 1, 0, {R, D, PD, End, CtrlEnd, L, U, PU}, 0);

    row("Shift+Right three times", 100, 4, {SR, SR, SR}, 7, 4, 7);
    // The anchor stays at 4 while the cursor goes to 5, 4 and 3. A range is held in rising order,
    // so it reads 3 to 4 once the cursor is before the anchor.
    row("Shift+Right then back past the anchor", 100, 4, {SR, SL, SL}, 3, 3, 4);
    // The cursor cannot move, yet Shift still selects the byte under it.
    row("Shift at the end selects the last byte", 100, 99, {SR}, 99, 99, 99);
    row("Shift+Down and Shift+Up back to the anchor", 100, 4, {SD, SU}, 4, 4, 4);
    row("a key without Shift clears the selection", 100, 4, {SR, SR, R}, 7);
    row("Shift+Ctrl+End of 2 TiB", TwoTiB, 0x10, {SCtrlEnd}, TwoTiB - 1, 0x10, TwoTiB - 1);
    // Right without Shift takes the anchor along to 11. The two Shift+Down steps then reach 27 and
    // 43, so the selection starts at 11 and not at 10.
    row("Shift+Page Down from a moved cursor", 1000, 10, {R, SD, SD}, 43, 11, 43);
}

void TestByteCursor::keySequences() {
    QFETCH(qint64, length);
    QFETCH(qint64, start);
    QFETCH(QList<int>, keys);
    QFETCH(qint64, cursor);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    CursorState state{start, std::nullopt, start};
    for (const int key : keys) {
        const auto k = static_cast<CursorKey>(key / 2);
        // Each target is worked out from the offset the key before it left. Shift plays no part in
        // the target; it decides only whether moveCursorTo extends the selection or clears it.
        moveCursorTo(state, cursorTarget(state.CursorOffset, k, length), key % 2 == 1);
    }
    QCOMPARE(state.CursorOffset, cursor);
    if (first == None)
        QVERIFY(!state.Selection);
    else
        QCOMPARE(state.Selection, std::optional<ByteRange>(ByteRange{first, last}));
}

void TestByteCursor::keysFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // keyOf; None: not a cursor key
    const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers, int expected) {
        QTest::newRow(name) << key << int(modifiers.toInt()) << expected;
    };
    using K = CursorKey;
    row("Left", Qt::Key_Left, Qt::NoModifier, keyOf(K::Left));
    row("Shift+Right", Qt::Key_Right, Qt::ShiftModifier, keyOf(K::Right, true));
    row("Up", Qt::Key_Up, Qt::NoModifier, keyOf(K::Up));
    // The keypad flag tells only where the key sits, so it must not cause the press to be refused.
    row("Down from the keypad", Qt::Key_Down, Qt::KeypadModifier, keyOf(K::Down));
    row("Page Up", Qt::Key_PageUp, Qt::NoModifier, keyOf(K::PageUp));
    row("Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier, keyOf(K::PageDown, true));
    row("Home", Qt::Key_Home, Qt::NoModifier, keyOf(K::LineStart));
    row("End", Qt::Key_End, Qt::NoModifier, keyOf(K::LineEnd));
    row("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, keyOf(K::FileStart));
    row("Shift+Ctrl+End", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier,
        keyOf(K::FileEnd, true));
    // Control gives Home and End a second meaning but none to Left, so the press is refused and
    // not taken as a plain Left.
    row("Ctrl+Left is none", Qt::Key_Left, Qt::ControlModifier, int(None));
    row("Alt+Down is none", Qt::Key_Down, Qt::AltModifier, int(None));
    row("a letter is none", Qt::Key_A, Qt::NoModifier, int(None));
}

void TestByteCursor::keysFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    const std::optional<CursorKeyPress> press =
        cursorKeyFor(key, Qt::KeyboardModifiers::fromInt(modifiers));
    // An empty result becomes -1 here, so that one int column covers both outcomes.
    QCOMPARE(press ? keyOf(press->key, press->extend) : int(None), expected);
}

// A page covers 0x100 bytes from its top. A cursor still inside the new page keeps its byte;
// otherwise it keeps its distance from the top, cut to the file's last byte.
void TestByteCursor::cursorOnAMovedPage_data() {
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("oldTop");
    QTest::addColumn<qint64>("newTop");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected");
    const auto row = [](const char *name, qint64 cursor, qint64 oldTop, qint64 newTop,
                        qint64 length, qint64 expected) {
        QTest::newRow(name) << cursor << oldTop << newTop << length << expected;
    };
    row("stays on its byte a line on", 0x125, 0x100, 0x110, 0x10000, 0x125);
    row("stays on its byte a line back", 0x1E5, 0x100, 0xF0, 0x10000, 0x1E5);
    row("off the top: the same place", 0x105, 0x100, 0x110, 0x10000, 0x115);
    // The new page ends at 0x1EF, before the cursor. The distance 0x1F5 - 0x100 = 0xF5 added to
    // 0xF0 gives 0x1E5.
    row("off the bottom: the same place", 0x1F5, 0x100, 0xF0, 0x10000, 0x1E5);
    row("a page on", 0x155, 0x100, 0x200, 0x10000, 0x255);
    row("far on", 0x155, 0x100, 0x7700, 0x10000, 0x7755);
    // 0xFF00 + 0xF5 is 0xFFF5, so the result is cut to 0xFF10 - 1.
    row("never past the last byte", 0x1F5, 0x100, 0xFF00, 0xFF10, 0xFF0F);
    row("the file shrank under it", 0x500, 0x500, 0x400, 0x480, 0x400);
}

void TestByteCursor::cursorOnAMovedPage() {
    QFETCH(qint64, cursor);
    QFETCH(qint64, oldTop);
    QFETCH(qint64, newTop);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    QCOMPARE(cursorOnMovedPage(cursor, oldTop, newTop, length), expected);
}

// While the file has bytes, every point in the table gives one: margins, blanks and rows outside
// the display go to a byte nearby.
void TestByteCursor::clickOnTheDisplay_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("labelDigits");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected"); // None: no byte
    // Characters 8 wide and rows 16 high, the page at 0x100. A row is a blank,
    // six label digits and three blanks: byte 0's digits are columns 10 and 11
    // (x 80 to 95), byte 3's 16 and 17, a blank, byte 4's 19 and 20, ... byte
    // 15's 43 and 44; four blanks; the characters from column 49 (x 392).
    const auto row = [](const char *name, int x, int y, qint64 expected, qint64 length = 0x1000,
                        int digits = 6) {
        QTest::newRow(name) << x << y << digits << length << expected;
    };
    row("byte 0's first digit", 80, 0, 0x100);
    row("byte 0's second digit", 95, 15, 0x100);
    row("byte 1", 96, 0, 0x101);
    // The blank is column 18, x 144 to 151, and is shared between its neighbours: 145 goes to byte
    // 3 and 151 to byte 4.
    row("the blank between groups, left half", 145, 0, 0x103);
    row("the blank between groups, right half", 151, 0, 0x104);
    row("byte 15's last digit", 359, 0, 0x10F);
    row("the separator's blanks, hex side", 361, 0, 0x10F);
    row("the separator's blanks, character side", 390, 0, 0x100);
    row("byte 0's character", 392, 0, 0x100);
    row("byte 5's character", 432, 0, 0x105);
    row("byte 15's character", 519, 0, 0x10F);
    row("the label: the row's first byte", 10, 0, 0x100);
    row("the left margin", 0, 20, 0x110);
    row("the right margin", 600, 0, 0x10F);
    // y 53 / 16 is row 3, which starts at 0x130, and x 97 / 8 is column 12, the first digit of
    // byte 1.
    row("row 3", 97, 3 * 16 + 5, 0x131);
    row("the last row", 97, 15 * 16, 0x1F1);
    row("below the last row", 97, 1000, 0x1F1);
    row("above the display", 97, -5, 0x101);
    // (472 - 392) / 8 = 10 would be byte 0x10A, which is cut to 0x104, the last of 0x105 bytes.
    row("past a short file's last byte", 472, 0, 0x104, 0x105);
    row("a row below a short file's end", 97, 5 * 16, 0x104, 0x105);
    // Eleven label digits put byte 0 at column 1 + 11 + 3 = 15, which is x 120.
    row("a wider label", 120, 0, 0x100, Q_INT64_C(1) << 40, 11);
    row("a wider label, before the digits", 119, 0, 0x100, Q_INT64_C(1) << 40, 11);
    row("a wider label, byte 1", 136, 0, 0x101, Q_INT64_C(1) << 40, 11);
    // A file of length 0 has no last byte to cut to, so the result is empty.
    row("no file", 80, 0, None, 0);
}

void TestByteCursor::clickOnTheDisplay() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, labelDigits);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    // The label width is needed twice, in the geometry and in its line format. Both come from the
    // same column and so agree.
    const DisplayGeometry geometry{
        8, 16, labelDigits, 0x100, length, 16, LineFormat{}.withLabelDigits(labelDigits)};
    QCOMPARE(byteAtPoint(geometry, x, y).value_or(None), expected);
}

void TestByteCursor::statusText_data() {
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("first"); // None: nothing selected
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("labelDigits");
    QTest::addColumn<QString>("text");
    QTest::newRow("the cursor") << qint64(0x1F3A) << None << None << 6
                                << QStringLiteral("Offset 001F3A");
    // Both ends belong to the selection: 0x1F4F - 0x1F30 + 1 = 0x20.
    QTest::newRow("a selection") << qint64(0x1F3A) << qint64(0x1F30) << qint64(0x1F4F) << 6
                                 << QStringLiteral(
                                        "Offset 001F3A   Selected 0x20 (32) bytes: 001F30–001F4F");
    QTest::newRow("one byte") << qint64(0) << qint64(0) << qint64(0) << 6
                              << QStringLiteral("Offset 000000   Selected 0x1 (1) bytes: "
                                                "000000–000000");
    QTest::newRow("2 TiB selected")
        << TwoTiB - 1 << qint64(0) << TwoTiB - 1 << 11
        << QStringLiteral("Offset 1FFFFFFFFFF   Selected 0x20000000000 (2199023255552) bytes: "
                          "00000000000–1FFFFFFFFFF");
}

void TestByteCursor::statusText() {
    QFETCH(qint64, cursor);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, labelDigits);
    QFETCH(QString, text);
    CursorState state{cursor, std::nullopt, cursor};
    if (first != None)
        state.Selection = ByteRange{first, last};
    QCOMPARE(cursorStatusText(state, labelDigits), text);
}

// Digits without a prefix are hex and # makes them decimal. In To, a leading + gives a length, so
// the last byte is From + length - 1.
void TestByteCursor::selectRange_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("first"); // None: "Invalid offset value"
    QTest::addColumn<qint64>("last");
    // A file of 0x1000 bytes whose page on view starts at 0x200.
    const auto row = [](const char *name, const QString &from, const QString &to, qint64 first,
                        qint64 last = None) { QTest::newRow(name) << from << to << first << last; };
    row("hex to hex", "10", "1F", 0x10, 0x1F);
    row("0x and decimal", "0x10", "#31", 0x10, 0x1F);
    row("a length, in hex as offsets are", "10", "+10", 0x10, 0x1F);
    row("a length in decimal", "10", "+#16", 0x10, 0x1F);
    // D is read as a hex digit and not as a mark for decimal: 0x10 + 0x1D - 1 = 0x2C.
    row("a length ending in D is hex", "10", "+1D", 0x10, 0x2C);
    row("a length with 0x, blanks around", " 10 ", " +0x10 ", 0x10, 0x1F);
    row("one byte", "10", "10", 0x10, 0x10);
    row("a length of one byte", "FFF", "+1", 0xFFF, 0xFFF);
    row("the whole file", "0", "+0x1000", 0, 0xFFF);
    row("shares of the file", "0%", "100%", 0, 0xFFF);
    // The minus counts back from the page: 0x200 - 0x100 = 0x100. The plus in To does not use the
    // page; it is a length from From, ending at 0x1FF.
    row("relative to the page", "-0x100", "+0x100", 0x100, 0x1FF);
    row("To relative to the page", "100", "-10", 0x100, 0x1F0);
    row("To before From", "20", "10", None);
    row("From past the end", "1000", "+1", None);
    row("To past the end", "10", "1000", None);
    // 0xFFF + 2 - 1 = 0x1000 is one past the end, and the range is refused, not shortened.
    row("a length past the end", "FFF", "+2", None);
    row("a length of 0", "10", "+0", None);
    row("From empty", "", "10", None);
    row("To empty", "10", "", None);
    row("not an offset", "xyz", "10", None);
    row("65 characters", "10", QString(65, QLatin1Char('0')), None);
}

void TestByteCursor::selectRange() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const std::optional<ByteRange> range = parseSelectRange(from, to, 0x1000, 0x200);
    if (first == None)
        QVERIFY(!range);
    else
        QCOMPARE(range, std::optional<ByteRange>(ByteRange{first, last}));
}

void TestByteCursor::cursorWithinAShorterFile_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("first"); // None: nothing selected
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("keptCursor");
    QTest::addColumn<qint64>("keptFirst");
    QTest::addColumn<qint64>("keptLast");
    QTest::addColumn<qint64>("keptAnchor");
    // Before the cut: the cursor and a selection from the anchor.
    QTest::newRow("all still there")
        << qint64(0x200) << qint64(0x1FF) << qint64(0x100) << qint64(0x1FF) << qint64(0x1FF)
        << qint64(0x100) << qint64(0x1FF) << qint64(0x100);
    // 64 bytes leave 0x3F as the last offset, and the anchor goes there with the cursor.
    QTest::newRow("the cursor past the end") << qint64(64) << qint64(0xC0) << None << None
                                             << qint64(0x3F) << None << None << qint64(0x3F);
    QTest::newRow("the selection cut at the end")
        << qint64(0x180) << qint64(0x1FF) << qint64(0x100) << qint64(0x1FF) << qint64(0x17F)
        << qint64(0x100) << qint64(0x17F) << qint64(0x100);
    // The first selected byte is gone, so the selection is dropped and not shrunk to the last
    // byte, and the anchor joins the cursor.
    QTest::newRow("the selection wholly past the end")
        << qint64(0x80) << qint64(0x100) << qint64(0x100) << qint64(0x1FF) << qint64(0x7F) << None
        << None << qint64(0x7F);
    // length - 1 would be -1 here, so the cursor and the anchor rest at 0.
    QTest::newRow("emptied") << qint64(0) << qint64(0x30) << qint64(0x100) << qint64(0x1FF)
                             << qint64(0) << None << None << qint64(0);
}

void TestByteCursor::cursorWithinAShorterFile() {
    QFETCH(qint64, length);
    QFETCH(qint64, cursor);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, keptCursor);
    QFETCH(qint64, keptFirst);
    QFETCH(qint64, keptLast);
    QFETCH(qint64, keptAnchor);
    CursorState state{cursor, std::nullopt, cursor};
    // The anchor is the end of the selection away from the cursor: with the cursor at 0x100 in
    // 0x100 to 0x1FF it is 0x1FF. A cursor at neither end, as in the emptied row, gets last.
    if (first != None)
        state = CursorState{cursor, ByteRange{first, last}, cursor == last ? first : last};
    const CursorState kept = cursorWithin(state, length);
    QCOMPARE(kept.CursorOffset, keptCursor);
    QCOMPARE(kept.Selection, keptFirst == None ? std::optional<ByteRange>()
                                               : std::optional<ByteRange>({keptFirst, keptLast}));
    QCOMPARE(kept.Anchor, keptAnchor);
}

// A core application is enough, as no test opens a window. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestByteCursor)
#include "tst_byte_cursor.moc"
