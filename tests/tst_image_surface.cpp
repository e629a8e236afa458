#include "view/image_surface.h"

#include <QTest>

class TestImageSurface : public QObject {
    Q_OBJECT
private slots:
    void scrollMovesTheWholePictureByExactlyTheStep_data();
    void scrollMovesTheWholePictureByExactlyTheStep();
    void textIsDrawnInCellsOfTheFontAdvance();
    void fittingFontFitsSixteenRowsOfSixtyFiveColumns();
    void newFontDrawsNewCells();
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

void TestImageSurface::scrollMovesTheWholePictureByExactlyTheStep_data() {
    QTest::addColumn<int>("dy");
    QTest::newRow("up one line") << -15;
    QTest::newRow("down one line") << 15;
}

void TestImageSurface::scrollMovesTheWholePictureByExactlyTheStep() {
    QFETCH(int, dy);
    ImageSurface surface(QSize(40, 60), QFont());
    paintRows(surface);
    surface.scrollPixels(dy);
    for (int r = 0; r < 60; ++r) {
        const int source = r - dy;
        if (source >= 0 && source < 60)
            QCOMPARE(rowColour(surface, r), static_cast<uint32_t>(source + 1));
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

QTEST_MAIN(TestImageSurface)
#include "tst_image_surface.moc"
