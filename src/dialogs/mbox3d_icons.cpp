/*
 * Draws the message box's icons at fixed pixel sizes, with no image files. The stop sign has its
 * own routine, while the other three share one disc routine and differ in colours, symbol and
 * font. Both start from an opaque image in the box's grey, so the antialiased edges blend into the
 * background on which the box shows them.
 */
#include "dialogs/mbox3d_icons.h"

#include "app/colours.h"
#include "app/form_palette.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr QColor LightGrey = toColour(Colour::LightGrey);

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(LightGrey);
    return image;
}

QFont symbolFont(qreal pixelHeight, bool serif = false) {
    QFont font = QApplication::font();
    if (serif)
        font.setStyleHint(QFont::Serif);
    font.setBold(true);
    // The size is in pixels, so the symbols keep their proportion to the fixed-size images at any
    // screen resolution. Rounding could give 0, which Qt does not accept, hence the minimum of 1.
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    return font;
}

void drawCentredText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                     const QColor &colour) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

QImage stopPicture() {
    QImage image = blank(40, 35);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline inside the image: centred on 0.5 and 39.5, it
    // covers 0 to 40 across.
    const QRectF r(0.5, 0.5, 39, 34);
    // The share of each side cut off at a corner. Across, 39 * 0.29 is 11.31, so the top edge runs
    // from 11.81 to 28.19.
    const qreal cx = r.width() * 0.29;
    const qreal cy = r.height() * 0.29;
    const QPolygonF octagon({
        {r.left() + cx, r.top()},
        {r.right() - cx, r.top()},
        {r.right(), r.top() + cy},
        {r.right(), r.bottom() - cy},
        {r.right() - cx, r.bottom()},
        {r.left() + cx, r.bottom()},
        {r.left(), r.bottom() - cy},
        {r.left(), r.top() + cy},
    });
    painter.setPen(QPen(QColor(0x80, 0, 0), 1));
    painter.setBrush(QColor(0xE0, 0x10, 0x10));
    painter.drawPolygon(octagon);
    QFont font = symbolFont(12);
    font.setStretch(QFont::SemiCondensed);
    drawCentredText(painter, r, QStringLiteral("STOP"), font, Qt::white);
    return image;
}

QImage discPicture(const QColor &fill, const QColor &rim, const QString &symbol,
                   const QColor &symbolColour, bool serif) {
    QImage image = blank(39, 37);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 2 pixels free at the left and right and 1 at the top and bottom, room for the rim,
    // which reaches 0.6 pixels beyond the disc.
    const QRectF disc(2, 1, 35, 35);
    painter.setPen(QPen(rim, 1.2));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    drawCentredText(painter, disc, symbol, symbolFont(26, serif), symbolColour);
    return image;
}

} // namespace

QImage MBox3DIconPicture(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Stop:
        return stopPicture();
    case MessageIcon::Question:
        return discPicture(QColor(0x10, 0xA0, 0x30), QColor(0, 0x60, 0x10), QStringLiteral("?"),
                           Qt::white, false);
    case MessageIcon::Exclamation:
        return discPicture(QColor(0xFF, 0xE0, 0x10), QColor(0x90, 0x70, 0), QStringLiteral("!"),
                           Qt::black, false);
    case MessageIcon::Information:
        return discPicture(QColor(0x20, 0x40, 0xD0), QColor(0, 0x10, 0x70), QStringLiteral("i"),
                           Qt::white, true);
    case MessageIcon::None:
        break;
    }
    return {};
}
