/*
 * Checks the arithmetic that turns a window size, a font cell and the display choices into rows
 * and bytes a line, and what a Viewport makes of such a layout. The tables hold results worked out
 * by hand, and the tests beside them call the functions under test directly. The last test watches
 * the viewport's signals, since a layout set to what it already is must not be announced.
 */
#include "view/display_layout.h"
#include "view/viewport.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <optional>

/// The display's shape for its size, its font's cells and the View menu's
/// choices; the zoom's steps; the choices as the settings file keeps them;
/// and the viewport's page of rows times bytes a line.
class TestDisplayLayout : public QObject {
    Q_OBJECT
private slots:
    void shape_data();
    void shape();
    void zoomSteps_data();
    void zoomSteps();
    void settingsValues_data();
    void settingsValues();
    void pageOfALayout_data();
    void pageOfALayout();
    void layoutChangedOncePerChange();
};

// Rows are the height divided by the row height, rounded down: 243 / 15 gives 16 and 443 / 15
// gives 29. For a fitted width, n bytes take two digits and one character each, a blank per group,
// and 13 cells besides at six-digit labels. The bytes are then cut to whole groups.
void TestDisplayLayout::shape_data() {
    QTest::addColumn<int>("bytesPerLine"); // 0: Fit to window
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("labelDigits");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("bytes");
    constexpr int Fit = DisplayChoices::FitToWindow;
    // The design's display: 545 by 243 pixels, cells of 7 by 15.
    QTest::newRow("the design") << 16 << 4 << 545 << 243 << 7 << 15 << 6 << 16 << 16;
    QTest::newRow("fit at the design's size") << Fit << 4 << 545 << 243 << 7 << 15 << 6 << 16 << 16;
    // 32 bytes take 13 + 104 = 117 cells, or 819 pixels. A fixed choice is kept although the
    // window has only 545.
    QTest::newRow("a fixed width whatever the size")
        << 32 << 4 << 545 << 243 << 7 << 15 << 6 << 16 << 32;
    // 945 pixels: 135 cells, 13 + 3.25 n of them for n bytes in groups of four.
    QTest::newRow("fit, 945 wide, groups of 4")
        << Fit << 4 << 945 << 443 << 7 << 15 << 6 << 29 << 36;
    // Groups of one cost 4 cells a byte: (135 - 13) / 4 = 30.5, so 30. Groups of eight cost 3.125:
    // 122 / 3.125 = 39.04, cut to four whole groups, 32.
    QTest::newRow("fit, 945 wide, groups of 1")
        << Fit << 1 << 945 << 443 << 7 << 15 << 6 << 29 << 30;
    QTest::newRow("fit, 945 wide, groups of 8")
        << Fit << 8 << 945 << 443 << 7 << 15 << 6 << 29 << 32;
    // An exact fit: 910 / 7 = 130 cells, and (130 - 13) / 3.25 = 36. Three more label digits leave
    // 114 cells, room for 35 bytes, so the next row drops to 32.
    QTest::newRow("fit, 910 wide, six-digit labels")
        << Fit << 4 << 910 << 243 << 7 << 15 << 6 << 16 << 36;
    QTest::newRow("fit, 910 wide, nine-digit labels take a group")
        << Fit << 4 << 910 << 243 << 7 << 15 << 9 << 16 << 32;
    QTest::newRow("fit, narrower than one group's row: one group")
        << Fit << 4 << 50 << 243 << 7 << 15 << 6 << 16 << 4;
    QTest::newRow("fit, 3840 by 2160") << Fit << 4 << 3840 << 2160 << 7 << 15 << 6 << 144 << 164;
    QTest::newRow("fit, never more than 256 bytes")
        << Fit << 4 << 5000 << 243 << 1 << 15 << 6 << 16 << 256;
    QTest::newRow("lower than a row: one row") << 16 << 4 << 545 << 10 << 7 << 15 << 6 << 1 << 16;
}

void TestDisplayLayout::shape() {
    QFETCH(int, bytesPerLine);
    QFETCH(int, group);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, charWidth);
    QFETCH(int, rowHeight);
    QFETCH(int, labelDigits);
    QFETCH(int, rows);
    QFETCH(int, bytes);
    DisplayChoices choices;
    choices.bytesPerLine = bytesPerLine;
    choices.bytesPerGroup = group;
    // The encoding has no part in the shape; it is set to see that the choice reaches the format.
    choices.characters = CharEncoding::Utf16Be;
    const DisplayShape shape =
        displayShape(choices, width, height, charWidth, rowHeight, labelDigits);
    QCOMPARE(shape.rows, rows);
    QCOMPARE(shape.format.bytesPerLine, bytes);
    QCOMPARE(shape.format.bytesPerGroup, group);
    QCOMPARE(shape.format.characters, CharEncoding::Utf16Be);
}

// The steps are uneven, so zooming finds a neighbour in a list instead of adding a fixed amount. A
// percentage between two steps, such as 95, goes to the nearest step on the side asked for: 100 or
// 90. At either end the value stays.
void TestDisplayLayout::zoomSteps_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("actual size") << 100 << 110 << 90;
    QTest::newRow("the largest stays") << 300 << 300 << 250;
    QTest::newRow("the smallest stays") << 50 << 67 << 50;
    QTest::newRow("between two steps") << 95 << 100 << 90;
}

void TestDisplayLayout::zoomSteps() {
    QFETCH(int, percent);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(zoomedIn(percent), in);
    QCOMPARE(zoomedOut(percent), out);
}

// Each text goes through all three parsers, as one number can be valid for one setting and not for
// another: 8 is a line width and a group size, 32 a width alone, 2 a group alone, 250 a zoom
// alone.
void TestDisplayLayout::settingsValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("width");
    QTest::addColumn<std::optional<int>>("group");
    QTest::addColumn<std::optional<int>>("zoom");
    // Typed on purpose: a bare std::nullopt would be stored as another type than the column's.
    const std::optional<int> none;
    QTest::newRow("fit") << QStringLiteral("fit") << std::optional(0) << none << none;
    QTest::newRow("Fit, with blanks")
        << QStringLiteral(" Fit ") << std::optional(0) << none << none;
    QTest::newRow("8") << QStringLiteral("8") << std::optional(8) << std::optional(8) << none;
    QTest::newRow("32") << QStringLiteral("32") << std::optional(32) << none << none;
    // Zero is how fitting is held in memory, but its spelling in the settings is "fit", so the
    // digit is refused.
    QTest::newRow("0 is no width") << QStringLiteral("0") << none << none << none;
    QTest::newRow("2") << QStringLiteral("2") << none << std::optional(2) << none;
    QTest::newRow("250") << QStringLiteral("250") << none << none << std::optional(250);
    QTest::newRow("260 is no step") << QStringLiteral("260") << none << none << none;
    QTest::newRow("not a number") << QStringLiteral("wide") << none << none << none;
}

void TestDisplayLayout::settingsValues() {
    QFETCH(QString, text);
    QFETCH(std::optional<int>, width);
    QFETCH(std::optional<int>, group);
    QFETCH(std::optional<int>, zoom);
    QCOMPARE(parseLineWidthKey(text), width);
    QCOMPARE(parseGroupKey(text), group);
    QCOMPARE(parseZoomKey(text), zoom);
    QCOMPARE(lineWidthKey(DisplayChoices::FitToWindow), QStringLiteral("fit"));
    QCOMPARE(lineWidthKey(32), QStringLiteral("32"));
}

// The page is rows times bytes a line, and its last line starts one line before the page's end.
// For 37 x 32 that is 1184 bytes, and 0x1240 + 36 * 32 = 0x16C0.
void TestDisplayLayout::pageOfALayout_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("bottom"); // the page's last line
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    QTest::newRow("16 x 16, the design") << 16 << 16 << 0x1230LL << 256LL << 0x1320LL;
    QTest::newRow("37 x 32") << 37 << 32 << 0x1240LL << 1184LL << 0x16C0LL;
    QTest::newRow("144 x 164, a 3840 by 2160 display") << 144 << 164 << 0LL << 23616LL << 0x5B9CLL;
    QTest::newRow("1 x 8: a page is a line") << 1 << 8 << 0x40LL << 8LL << 0x40LL;
    QTest::newRow("2^63 - 1: the last line a file may hold")
        << 37 << 32 << Largest - 1183 << 1184LL << Largest - 31;
    // Here 36 * 32 more bytes would pass the largest qint64, so the bottom stops at that value
    // instead of wrapping to a negative offset.
    QTest::newRow("past it: the largest offset") << 37 << 32 << Largest - 32 << 1184LL << Largest;
}

void TestDisplayLayout::pageOfALayout() {
    QFETCH(int, rows);
    QFETCH(int, bytesPerLine);
    QFETCH(qint64, top);
    QFETCH(qint64, page);
    QFETCH(qint64, bottom);
    Viewport view;
    view.setLayout(rows, LineFormat{bytesPerLine, 4});
    view.showTop(top);
    QCOMPARE(view.pageBytes(), page);
    QCOMPARE(view.bottom(), bottom);
    QVERIFY(view.onPage(bottom));
    // The guard keeps the test's own sum from overflowing. The two rows at the end of the range
    // skip this check.
    if (top <= std::numeric_limits<qint64>::max() - page)
        QVERIFY(!view.onPage(top + page));
}

void TestDisplayLayout::layoutChangedOncePerChange() {
    Viewport view;
    QSignalSpy changed(&view, &Viewport::layoutChanged);
    QSignalSpy moved(&view, &Viewport::moved);
    // A default LineFormat on 16 rows equals what a new viewport has, so no signal may come.
    view.setLayout(16, LineFormat{});
    QCOMPARE(changed.count(), 0); // the design's, as it was
    view.setRows(40);
    view.setFormat(LineFormat{32, 1});
    // Both values were set by the two calls before it, one signal each, so this third call must
    // leave the count at two.
    view.setLayout(40, LineFormat{32, 1});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(view.pageBytes(), 40 * 32);
    QCOMPARE(moved.count(), 0); // the top is its owner's to move
    // Out of range: one row at least, at most the longest line.
    view.setLayout(0, LineFormat{1000, 0});
    QCOMPARE(view.rows(), 1);
    QCOMPARE(view.lineBytes(), MaxBytesPerLine);
    QCOMPARE(view.format().bytesPerGroup, 1);
}

QTEST_APPLESS_MAIN(TestDisplayLayout)
#include "tst_display_layout.moc"
