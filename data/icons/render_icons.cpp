// Draws nibbler.svg's shapes into nibbler-<size>.png, for systems and Qt builds
// without an SVG renderer. Run it again after changing the icon:
//   g++ -std=c++20 -fPIC render_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/render_icons
//   QT_QPA_PLATFORM=offscreen /tmp/render_icons data/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

void drawIcon(QPainter &p) {
    const QColor back(0x24, 0x52, 0x7a);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(44, 36, 168, 184), 10, 10);
    const int rows[] = {62, 94, 126, 158, 190};
    for (const int y : rows) {
        p.setBrush(QColor(0x8a, 0xa4, 0xbf));
        p.drawRect(QRectF(62, y, 28, 16));
        for (const int x : {102, 134, 166}) {
            const bool hit = y == 126 && x == 134;
            p.setBrush(hit ? QColor(0xd0, 0x20, 0x20) : QColor(0x3b, 0x3b, 0x3b));
            p.drawRect(QRectF(x, y, 24, 16));
        }
    }
    p.setBrush(back);
    p.drawEllipse(QPointF(214, 74), 26, 26);
    p.drawEllipse(QPointF(208, 108), 16, 16);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 256.0, size / 256.0);
        drawIcon(painter);
        painter.end();
        if (!image.save(QStringLiteral("%1/nibbler-%2.png").arg(folder).arg(size)))
            return 1;
    }
    return 0;
}
