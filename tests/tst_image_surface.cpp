#include "app/view_state.h"
#include "app/viewed_file.h"
#include "support/recorders.h"
#include "view/image_surface.h"
#include "view/renderer.h"

#include <QTemporaryDir>
#include <QTest>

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
        st.View.OpenFileName = path;
        st.View.FileNumber = PosixFileSystem().openReadOnly(path);
        renderer.measureDisplay();
    }
    void showPage(int64_t top) {
        st.View.ReadOffset = top;
        int count = ViewState::PageBytes;
        renderer.ReadAndShow(count);
    }
    /// One line step, as a tick of a held arrow button takes it.
    void lineStep(bool forward) {
        st.Scroll.ArrowHeld = true;
        st.Scroll.ScrollForward = forward;
        st.View.ReadOffset = forward ? st.View.PageBottomOffset + 16 : st.View.PageTopOffset - 16;
        int count = ViewState::LineBytes;
        renderer.ReadAndShow(count);
        st.Scroll.ArrowHeld = false;
    }

    ViewState st;
    ImageSurface surface{QSize(545, 243), ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16)};
    RecordingMessages messages;
    Renderer renderer{st, surface, messages};
};
} // namespace

void TestImageSurface::lineStepsLeaveWhatAFreshPageShows_data() {
    QTest::addColumn<int>("down"); // line steps toward the end first
    QTest::addColumn<int>("up");   // then toward the start
    QTest::addColumn<qint64>("pageTop");
    // The page on view starts at 0x1000 + 1.
    QTest::newRow("one line down") << 1 << 0 << qint64(0x1011);
    QTest::newRow("three lines down") << 3 << 0 << qint64(0x1031);
    QTest::newRow("a page and four lines down") << 20 << 0 << qint64(0x1141);
    QTest::newRow("one line up") << 0 << 1 << qint64(0xFF1);
    QTest::newRow("a page and four lines up") << 0 << 20 << qint64(0xEC1);
    QTest::newRow("twenty down, seven up") << 20 << 7 << qint64(0x10D1);
}

/// However many line steps moved the page on view, its picture is the one a
/// fresh draw of that page gives, pixel for pixel: the rows stand where a
/// page puts them and nothing of a line pushed out stays behind.
void TestImageSurface::lineStepsLeaveWhatAFreshPageShows() {
    QFETCH(int, down);
    QFETCH(int, up);
    QFETCH(qint64, pageTop);
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("lines.bin"), countingBytes(64 * 1024));
    PictureRig stepped(path);
    stepped.showPage(0x1000 + 1);
    for (int i = 0; i < down; ++i)
        stepped.lineStep(true);
    for (int i = 0; i < up; ++i)
        stepped.lineStep(false);
    QCOMPARE(stepped.st.View.PageTopOffset, pageTop);
    QVERIFY(stepped.messages.boxes.empty());

    PictureRig fresh(path);
    fresh.showPage(pageTop);
    QCOMPARE(stepped.surface.image(), fresh.surface.image());
}

QTEST_MAIN(TestImageSurface)
#include "tst_image_surface.moc"
