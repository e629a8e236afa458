#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "support/recorders.h"
#include "view/image_surface.h"
#include "view/renderer.h"
#include "view/viewport.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <unistd.h>

class TestImageSurface : public QObject {
    Q_OBJECT
private slots:
    void scrollMovesItsAreaByExactlyTheStep_data();
    void scrollMovesItsAreaByExactlyTheStep();
    void textIsDrawnInCellsOfTheFontAdvance();
    void fittingFontFitsSixteenRowsOfSixtyFiveColumns();
    void newFontDrawsNewCells();
    void lineStepsLeaveWhatAFreshPageShows_data();
    void lineStepsLeaveWhatAFreshPageShows();
    void cursorAndSelectionCells_data();
    void cursorAndSelectionCells();
    void rowRedrawEqualsAFullRedraw_data();
    void rowRedrawEqualsAFullRedraw();
};

namespace {
/// Row r of the picture gets a colour that encodes r.
void paintRows(ImageSurface &surface) {
    for (int r = 0; r < surface.height(); ++r)
        surface.fillRect(0, r, surface.width(), 1, static_cast<uint32_t>(r + 1));
}
uint32_t rowColour(const ImageSurface &surface, int row) {
    return surface.image().pixel(surface.width() - 1, row) & 0xFFFFFF;
}
} // namespace

void TestImageSurface::scrollMovesItsAreaByExactlyTheStep_data() {
    QTest::addColumn<int>("dy");
    QTest::newRow("up one line") << -15;
    QTest::newRow("down one line") << 15;
}

void TestImageSurface::scrollMovesItsAreaByExactlyTheStep() {
    QFETCH(int, dy);
    ImageSurface surface(QSize(40, 60), QFont());
    paintRows(surface);
    // The area is three lines of the 60 pixel rows; the rest below it stays.
    surface.scrollPixels(dy, 45);
    for (int r = 0; r < 60; ++r) {
        const int source = r < 45 ? r - dy : r;
        if (source >= 0 && source < 45)
            QCOMPARE(rowColour(surface, r), static_cast<uint32_t>(source + 1));
        else if (r >= 45)
            QCOMPARE(rowColour(surface, r), static_cast<uint32_t>(r + 1));
    }
}

void TestImageSurface::textIsDrawnInCellsOfTheFontAdvance() {
    const QFont font = ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16);
    ImageSurface surface(QSize(545, 243), font);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    surface.drawText(0, 0, "  #", 0x000000);
    const QImage &image = surface.image();
    bool inkInThirdCell = false;
    for (int x = 0; x < advance * 3; ++x) {
        for (int y = 0; y < surface.textHeight(); ++y) {
            const bool ink = qGray(image.pixel(x, y)) < 128;
            if (x < advance * 2)
                QVERIFY2(!ink, "the blanks leave their cells white");
            inkInThirdCell |= ink;
        }
    }
    QVERIFY(inkInThirdCell);
    surface.drawText(0, 0, "#", 0xFF0000);
    bool red = false;
    for (int x = 0; x < advance; ++x)
        for (int y = 0; y < surface.textHeight(); ++y)
            red |= qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    QVERIFY(red);
}

void TestImageSurface::fittingFontFitsSixteenRowsOfSixtyFiveColumns() {
    const QFont font = ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16);
    const QFontMetrics metrics(font);
    QVERIFY(metrics.horizontalAdvance(QLatin1Char('0')) * 65 <= 545);
    QVERIFY(metrics.height() * 16 <= 243);
    QVERIFY(metrics.height() >= 10);
}

/// After setFont no cell of the old font is drawn again: the glyph of a
/// character drawn before comes in the new font's size.
void TestImageSurface::newFontDrawsNewCells() {
    QFont small = ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16);
    small.setPixelSize(8);
    QFont large = small;
    large.setPixelSize(20);
    ImageSurface surface(QSize(200, 100), small);
    surface.drawText(0, 0, "#", 0x000000);
    surface.setFont(large);
    QCOMPARE(surface.font(), large);
    QCOMPARE(surface.textHeight(), QFontMetrics(large).height());
    surface.clear();
    surface.drawText(0, 0, "#", 0x000000);
    int lowestInk = -1, rightmostInk = -1;
    for (int x = 0; x < surface.width(); ++x)
        for (int y = 0; y < surface.height(); ++y)
            if (qGray(surface.image().pixel(x, y)) < 128) {
                lowestInk = std::max(lowestInk, y);
                rightmostInk = std::max(rightmostInk, x);
            }
    QVERIFY(lowestInk >= QFontMetrics(small).height());
    QVERIFY(rightmostInk >= QFontMetrics(small).horizontalAdvance(QLatin1Char('#')));
}

namespace {
/// The renderer on the display's picture, at its designed size and font.
struct PictureRig {
    explicit PictureRig(const QByteArray &path) {
        std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
        const int64_t length = file->length();
        document = std::make_unique<ViewedDocument>(path, std::move(file), length);
        renderer.setDocument(document.get());
        renderer.measureDisplay();
    }
    /// The page from the 0-based top.
    void showPage(int64_t top) {
        viewport.setReadOffset(top);
        int count = static_cast<int>(viewport.pageBytes());
        renderer.ReadAndShow(count);
    }
    /// One line step, as a tick of a held arrow button takes it.
    void lineStep(bool forward) {
        viewport.setReadOffset(forward ? viewport.bottom() + 16 : viewport.top() - 16);
        int count = viewport.lineBytes();
        renderer.ReadAndShow(count, forward ? Renderer::LineStep::TowardEnd
                                            : Renderer::LineStep::TowardStart);
    }
    void setMarks(const CursorState &marks) {
        renderer.setMarks(marks, Renderer::MarksDrawn::WithTheNextPage);
    }

    /// Draws the page from top again with the cursor and selection given.
    void showMarked(int64_t top, int64_t cursor, std::optional<ByteRange> selection) {
        setMarks({cursor, selection});
        renderer.forgetLastRender();
        showPage(top);
    }

    ImageSurface surface{QSize(545, 243), ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16)};
    RecordingMessages messages;
    Viewport viewport;
    Renderer renderer{viewport, surface, messages};
    std::unique_ptr<ViewedDocument> document;
};
} // namespace

void TestImageSurface::lineStepsLeaveWhatAFreshPageShows_data() {
    QTest::addColumn<int>("down"); // line steps toward the end first
    QTest::addColumn<int>("up");   // then toward the start
    QTest::addColumn<qint64>("pageTop");
    // The page on view starts at 0x1000.
    QTest::newRow("one line down") << 1 << 0 << qint64(0x1010);
    QTest::newRow("three lines down") << 3 << 0 << qint64(0x1030);
    QTest::newRow("a page and four lines down") << 20 << 0 << qint64(0x1140);
    QTest::newRow("one line up") << 0 << 1 << qint64(0xFF0);
    QTest::newRow("a page and four lines up") << 0 << 20 << qint64(0xEC0);
    QTest::newRow("twenty down, seven up") << 20 << 7 << qint64(0x10D0);
}

/// However many line steps moved the page on view, its picture is the one a
/// fresh draw of that page gives, pixel for pixel: the rows stand where a
/// page puts them, a row a step brings in shows the cursor and the selection,
/// and nothing of a line pushed out stays behind.
void TestImageSurface::lineStepsLeaveWhatAFreshPageShows() {
    QFETCH(int, down);
    QFETCH(int, up);
    QFETCH(qint64, pageTop);
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("lines.bin"), countingBytes(64 * 1024));
    // A selection and the cursor on rows the steps bring in, in both directions.
    const CursorState marks{0x1138, ByteRange{0xF05, 0x1103}};
    PictureRig stepped(path);
    stepped.setMarks(marks);
    stepped.showPage(0x1000);
    for (int i = 0; i < down; ++i)
        stepped.lineStep(true);
    for (int i = 0; i < up; ++i)
        stepped.lineStep(false);
    QCOMPARE(stepped.viewport.top(), pageTop);
    QVERIFY(stepped.messages.boxes.empty());

    PictureRig fresh(path);
    fresh.setMarks(marks);
    fresh.showPage(pageTop);
    QCOMPARE(stepped.surface.image(), fresh.surface.image());
}

namespace {
using Bytes = QList<int>;
using ByteRangeList = QList<ByteRange>;

/// The 0-based character column of byte i's first digit in a drawn row (one
/// blank, the six-digit label, three blanks, then the groups).
constexpr int HexCellColumn[16] = {10, 12, 14, 16, 19, 21, 23, 25, 28, 30, 32, 34, 37, 39, 41, 43};
constexpr int CharCellColumn = 49;
/// The blank after group g (0 to 2).
constexpr int GapColumn[3] = {18, 27, 36};

constexpr QRgb NavyPixel = 0xFF000080;
constexpr QRgb WhitePixel = 0xFFFFFFFF;
constexpr QRgb BlackPixel = 0xFF000000;

struct Cell {
    QRect rect;
    QString name;
};

/// Every pixel of cell lies between background and ink (the glyph's
/// anti-aliasing blends the two), and some are ink-like: a plain or a
/// selected cell, told apart by the two colours.
bool cellBlends(const QImage &image, const QRect &cell, QRgb background, QRgb ink, bool inked) {
    const auto between = [](int v, int a, int b) {
        return v >= std::min(a, b) - 1 && v <= std::max(a, b) + 1;
    };
    bool inkSeen = false, backgroundSeen = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!between(qRed(p), qRed(background), qRed(ink)) ||
                !between(qGreen(p), qGreen(background), qGreen(ink)) ||
                !between(qBlue(p), qBlue(background), qBlue(ink)))
                return false;
            backgroundSeen |= p == background;
            inkSeen |= std::abs(qGray(p) - qGray(ink)) < std::abs(qGray(p) - qGray(background));
        }
    return backgroundSeen && inkSeen == inked;
}
} // namespace

void TestImageSurface::cursorAndSelectionCells_data() {
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("selFirst"); // -1: no selection
    QTest::addColumn<qint64>("selLast");
    QTest::addColumn<bool>("hitOnSecondLine");
    QTest::addColumn<Bytes>("selected");         // the bytes drawn white on navy
    QTest::addColumn<QList<QPoint>>("navyGaps"); // (row, gap) blanks between groups in navy
    QTest::addColumn<int>("wider");              // label digits beyond six: the file made longer
    const QList<QPoint> noGaps;
    // A 40-byte file: lines of 16, 16 and 8 bytes, every character inked.
    QTest::newRow("first byte") << qint64(0) << qint64(-1) << qint64(-1) << false << Bytes()
                                << noGaps << 0;
    QTest::newRow("last byte of a short file")
        << qint64(39) << qint64(-1) << qint64(-1) << false << Bytes() << noGaps << 0;
    QTest::newRow("selection across a group gap")
        << qint64(5) << qint64(2) << qint64(5) << false << Bytes{2, 3, 4, 5}
        << QList<QPoint>{{0, 0}} << 0;
    QTest::newRow("a whole group leaves the gaps beside it white")
        << qint64(8) << qint64(4) << qint64(7) << false << Bytes{4, 5, 6, 7} << noGaps << 0;
    QTest::newRow("selection spanning rows, the cursor on it")
        << qint64(14) << qint64(14) << qint64(17) << false << Bytes{14, 15, 16, 17} << noGaps << 0;
    QTest::newRow("on the hit line") << qint64(22) << qint64(19) << qint64(20) << true
                                     << Bytes{19, 20} << QList<QPoint>{{1, 0}} << 0;
    // 256 MiB and a byte: labels of eight digits, every column two further on.
    QTest::newRow("eight-digit labels") << qint64(5) << qint64(2) << qint64(5) << false
                                        << Bytes{2, 3, 4, 5} << QList<QPoint>{{0, 0}} << 2;
}

/// The cursor's byte is framed in both columns by pixels that replace only
/// background, black on white and white inside the navy of a selection, so
/// that it stands out there too, its ink as it was; selected bytes are white on navy in
/// both columns; every other cell is drawn as without them, red on the hit
/// line.
void TestImageSurface::cursorAndSelectionCells() {
    QFETCH(qint64, cursor);
    QFETCH(qint64, selFirst);
    QFETCH(qint64, selLast);
    QFETCH(bool, hitOnSecondLine);
    QFETCH(Bytes, selected);
    QFETCH(QList<QPoint>, navyGaps);
    QFETCH(int, wider);
    QTemporaryDir dir;
    const QByteArray path =
        writeFile(dir, QStringLiteral("marks.bin"), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    if (wider > 0)
        QVERIFY(::truncate(path.constData(), 0x10000001) == 0);
    PictureRig rig(path);
    if (hitOnSecondLine)
        rig.renderer.setHitLine(16);
    std::optional<ByteRange> selection;
    if (selFirst >= 0)
        selection = ByteRange{selFirst, selLast};
    rig.showMarked(0, -1, selection);
    const QImage unframed = rig.surface.image();
    rig.showMarked(0, cursor, selection);
    const QImage &image = rig.surface.image();

    const int advance = QFontMetrics(rig.surface.font()).horizontalAdvance(QLatin1Char('0'));
    const int height = rig.surface.textHeight();
    const auto cellAt = [&](int row, int column, int columns) {
        return QRect((column + wider) * advance, row * height, columns * advance, height);
    };
    const QRgb ink = hitOnSecondLine ? 0xFFFF0000 : BlackPixel;
    for (int b = 0; b < 40; ++b) {
        const int row = b / 16;
        const QRgb rowInk = row == 1 ? ink : BlackPixel;
        for (const QRect &cell :
             {cellAt(row, HexCellColumn[b % 16], 2), cellAt(row, CharCellColumn + b % 16, 1)}) {
            const QString where = QStringLiteral("byte %1 at x %2").arg(b).arg(cell.x());
            const QImage &drawn = b == cursor ? unframed : image;
            if (selected.contains(b))
                QVERIFY2(cellBlends(drawn, cell, NavyPixel, WhitePixel, true), qPrintable(where));
            else
                QVERIFY2(cellBlends(drawn, cell, WhitePixel, rowInk, true), qPrintable(where));
        }
    }
    for (int row = 0; row < 3; ++row)
        for (int gap = 0; gap < 3; ++gap) {
            if (row == 2 && gap > 0 && wider == 0)
                break; // the short line's hex field ends in its first group
            const QRgb background = navyGaps.contains(QPoint(row, gap)) ? NavyPixel : WhitePixel;
            QVERIFY(
                cellBlends(image, cellAt(row, GapColumn[gap], 1), background, background, false));
        }

    // The frame: the cells' outermost pixels, black (white on navy) where the
    // glyph left background; inside it and everywhere else the picture is
    // unchanged.
    const int at = static_cast<int>(cursor);
    const QRect frames[] = {cellAt(at / 16, HexCellColumn[at % 16], 2),
                            cellAt(at / 16, CharCellColumn + at % 16, 1)};
    const QRgb background = selected.contains(at) ? NavyPixel : WhitePixel;
    int framePixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb before = unframed.pixel(x, y);
            const bool onFrame =
                std::any_of(std::begin(frames), std::end(frames), [&](const QRect &f) {
                    return f.contains(x, y) &&
                           (x == f.left() || x == f.right() || y == f.top() || y == f.bottom());
                });
            if (onFrame && before == background) {
                QCOMPARE(image.pixel(x, y), background == NavyPixel ? WhitePixel : BlackPixel);
                ++framePixels;
            } else {
                QCOMPARE(image.pixel(x, y), before);
            }
        }
    // Most of both frames is drawn: the digits stand clear of their cell's edges.
    QVERIFY(framePixels > (2 * advance + height) * 2);
}

void TestImageSurface::rowRedrawEqualsAFullRedraw_data() {
    QTest::addColumn<int>("steps"); // line steps toward the end after the page at 0x1000
    QTest::addColumn<qint64>("cursorBefore");
    QTest::addColumn<ByteRangeList>("selectionBefore"); // none or one
    QTest::addColumn<qint64>("cursorAfter");
    QTest::addColumn<ByteRangeList>("selectionAfter");
    QTest::newRow("one byte right")
        << 0 << qint64(0x1005) << ByteRangeList{} << qint64(0x1006) << ByteRangeList{};
    QTest::newRow("down a line") << 0 << qint64(0x1005) << ByteRangeList{} << qint64(0x1015)
                                 << ByteRangeList{};
    QTest::newRow("selection grows by a byte")
        << 0 << qint64(0x1005) << ByteRangeList{{0x1003, 0x1005}} << qint64(0x1006)
        << ByteRangeList{{0x1003, 0x1006}};
    QTest::newRow("selection grows over two rows")
        << 0 << qint64(0x1005) << ByteRangeList{{0x1003, 0x1005}} << qint64(0x1035)
        << ByteRangeList{{0x1003, 0x1035}};
    QTest::newRow("selection cleared") << 0 << qint64(0x1040) << ByteRangeList{{0x1003, 0x1040}}
                                       << qint64(0x1041) << ByteRangeList{};
    QTest::newRow("selection shrinks from its start")
        << 0 << qint64(0x1003) << ByteRangeList{{0x1003, 0x1040}} << qint64(0x1023)
        << ByteRangeList{{0x1023, 0x1040}};
    QTest::newRow("the whole file selected") << 0 << qint64(0x1000) << ByteRangeList{}
                                             << qint64(0x1000) << ByteRangeList{{0, 64 * 1024 - 1}};
    QTest::newRow("cursor leaves the page")
        << 0 << qint64(0x10F5) << ByteRangeList{} << qint64(0x1105) << ByteRangeList{};
    QTest::newRow("cursor comes onto the page")
        << 0 << qint64(0x0FF0) << ByteRangeList{} << qint64(0x1000) << ByteRangeList{};
    QTest::newRow("after line steps the rows have moved")
        << 3 << qint64(0x1035) << ByteRangeList{{0x1030, 0x1035}} << qint64(0x1125)
        << ByteRangeList{{0x1030, 0x1125}};
}

/// A change of the cursor or the selection draws the rows it touches as a
/// fresh page with the new cursor and selection shows them, pixel for pixel,
/// without reading: the file is emptied before the change.
void TestImageSurface::rowRedrawEqualsAFullRedraw() {
    QFETCH(int, steps);
    QFETCH(qint64, cursorBefore);
    QFETCH(ByteRangeList, selectionBefore);
    QFETCH(qint64, cursorAfter);
    QFETCH(ByteRangeList, selectionAfter);
    const auto selection = [](const ByteRangeList &list) {
        return list.isEmpty() ? std::nullopt : std::optional<ByteRange>(list.front());
    };
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("rows.bin"), countingBytes(64 * 1024));
    PictureRig changed(path);
    changed.showMarked(0x1000, cursorBefore, selection(selectionBefore));
    for (int i = 0; i < steps; ++i)
        changed.lineStep(true);
    const int64_t top = changed.viewport.top();

    PictureRig fresh(path);
    fresh.showMarked(top, cursorAfter, selection(selectionAfter));
    QVERIFY(::truncate(path.constData(), 0) == 0);

    changed.renderer.setMarks({cursorAfter, selection(selectionAfter)});
    QVERIFY(changed.messages.boxes.empty());
    QCOMPARE(changed.surface.image(), fresh.surface.image());
}

QTEST_MAIN(TestImageSurface)
#include "tst_image_surface.moc"
