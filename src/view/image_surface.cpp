#include "view/image_surface.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

ImageSurface::ImageSurface(QSize size, const QFont &font)
    : image_(size, QImage::Format_RGB32)
    , font_(font) {
    const QFontMetrics metrics(font_);
    textHeight_ = metrics.height();
    ascent_ = metrics.ascent();
    image_.fill(Qt::white);
}

QFont ImageSurface::fittingFixedFont(QSize size, int columns, int rows) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    for (int pixels = 24; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(QLatin1Char('0')) * columns <= size.width() &&
            metrics.height() * rows <= size.height())
            break;
    }
    return font;
}

void ImageSurface::changed() {
    if (changed_)
        changed_();
}

void ImageSurface::clear() {
    image_.fill(Qt::white);
    changed();
}

void ImageSurface::scrollPixels(int dy) {
    const int rows = image_.height();
    if (dy == 0 || rows == 0)
        return;
    const qsizetype stride = image_.bytesPerLine();
    uchar *bits = image_.bits();
    const int moved = rows - std::min(std::abs(dy), rows);
    if (moved > 0) {
        if (dy < 0)
            std::memmove(bits, bits + stride * -dy, stride * moved);
        else
            std::memmove(bits + stride * dy, bits, stride * moved);
    }
    changed();
}

void ImageSurface::fillRect(int x, int y, int w, int h, uint32_t colour) {
    const QRect area = QRect(x, y, w, h).intersected(image_.rect());
    const QRgb rgb = 0xFF000000u | colour;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image_.scanLine(row));
        std::fill(line + area.left(), line + area.left() + area.width(), rgb);
    }
    changed();
}

void ImageSurface::drawText(int x, int y, QByteArrayView text, uint32_t colour) {
    QPainter painter(&image_);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(x, y + ascent_, QString::fromLatin1(text.data(), text.size()));
    painter.end();
    changed();
}

void ImageSurface::drawLine(int x1, int y1, int x2, int y2, int penWidth, uint32_t colour) {
    QPainter painter(&image_);
    painter.setPen(QPen(QColor::fromRgb(colour), penWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(x1, y1, x2, y2);
    painter.end();
    changed();
}
