#include "view/image_surface.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

ImageSurface::ImageSurface(QSize size, const QFont &font)
    : image_(size, QImage::Format_RGB32)
    , font_(font) {
    measure();
    image_.fill(Qt::white);
}

void ImageSurface::setFont(const QFont &font) {
    font_ = font;
    glyphs_.clear();
    measure();
}

void ImageSurface::measure() {
    const QFontMetrics metrics(font_);
    textHeight_ = metrics.height();
    ascent_ = metrics.ascent();
    advance_ = metrics.horizontalAdvance(QLatin1Char('0'));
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
    emit pictureChanged();
}

void ImageSurface::clear() {
    image_.fill(Qt::white);
    changed();
}

void ImageSurface::scrollPixels(int dy, int areaHeight) {
    const int rows = std::clamp(areaHeight, 0, image_.height());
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

ImageSurface::GlyphCells &ImageSurface::glyphCells(uint32_t colour, uint32_t background) {
    return glyphs_[uint64_t{background} << 32 | colour];
}

const QRgb *ImageSurface::glyph(GlyphCells &cells, unsigned char ch, uint32_t colour,
                                uint32_t background) {
    std::vector<QRgb> &pixels = cells[ch];
    if (pixels.empty()) {
        QImage cell(advance_, textHeight_, QImage::Format_RGB32);
        cell.fill(QColor::fromRgb(background));
        QPainter painter(&cell);
        painter.setFont(font_);
        painter.setPen(QColor::fromRgb(colour));
        painter.drawText(0, ascent_, QString(QChar(char16_t{ch})));
        painter.end();
        pixels.resize(static_cast<size_t>(advance_) * textHeight_);
        for (int row = 0; row < textHeight_; ++row)
            std::memcpy(pixels.data() + static_cast<size_t>(row) * advance_,
                        cell.constScanLine(row), sizeof(QRgb) * static_cast<size_t>(advance_));
    }
    return pixels.data();
}

void ImageSurface::drawText(int x, int y, QByteArrayView text, uint32_t colour) {
    drawCells(x, y, text, colour, Colour::White);
    changed();
}

void ImageSurface::drawCells(int x, int y, QByteArrayView text, uint32_t colour,
                             uint32_t background) {
    const int top = std::max(y, 0);
    const int bottom = std::min(y + textHeight_, image_.height());
    if (advance_ <= 0 || top >= bottom)
        return;
    const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto *bits = reinterpret_cast<QRgb *>(image_.bits());
    const int imageWidth = image_.width();
    GlyphCells &cells = glyphCells(colour, background);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int left = x + static_cast<int>(i) * advance_;
        if (left >= imageWidth)
            break;
        const int from = std::max(left, 0);
        const int to = std::min(left + advance_, imageWidth);
        if (from >= to)
            continue;
        const QRgb *cell = glyph(cells, static_cast<unsigned char>(text[i]), colour, background);
        const size_t bytes = sizeof(QRgb) * static_cast<size_t>(to - from);
        for (int row = top; row < bottom; ++row)
            std::memcpy(bits + row * stride + from,
                        cell + static_cast<size_t>(row - y) * advance_ + (from - left), bytes);
    }
}

void ImageSurface::drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                                  std::span<const TextMark> marks) {
    drawCells(x, y, text, colour, Colour::White);
    for (const TextMark &mark : marks) {
        const qsizetype from = std::clamp<qsizetype>(mark.column, 0, text.size());
        const qsizetype to =
            std::clamp<qsizetype>(qsizetype{mark.column} + mark.columns, from, text.size());
        switch (mark.kind) {
        case TextMark::Ink:
            drawCells(x + static_cast<int>(from) * advance_, y, text.sliced(from, to - from),
                      mark.colour, Colour::White);
            break;
        case TextMark::Selected:
            drawCells(x + static_cast<int>(from) * advance_, y, text.sliced(from, to - from),
                      Colour::White, Colour::Navy);
            break;
        case TextMark::Cursor:
            frameCells(x, y, mark, marks);
            break;
        }
    }
    changed();
}

void ImageSurface::frameCells(int x, int y, const TextMark &mark, std::span<const TextMark> marks) {
    // A cell's background is navy where a selection covers it.
    const auto background = [&](int column) {
        for (const TextMark &m : marks)
            if (m.kind == TextMark::Selected && column >= m.column && column < m.column + m.columns)
                return 0xFF000000u | Colour::Navy;
        return 0xFF000000u | Colour::White;
    };
    const QRgb frame = 0xFF000000u | Colour::Black;
    const int left = x + mark.column * advance_;
    const int right = left + mark.columns * advance_ - 1;
    const int bottom = y + textHeight_ - 1;
    const auto put = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= image_.width() || py >= image_.height())
            return;
        auto *pixel = reinterpret_cast<QRgb *>(image_.scanLine(py)) + px;
        if (*pixel == background(mark.column + (px - left) / advance_))
            *pixel = frame;
    };
    if (advance_ <= 0 || mark.columns <= 0)
        return;
    for (int px = left; px <= right; ++px) {
        put(px, y);
        put(px, bottom);
    }
    for (int py = y + 1; py < bottom; ++py) {
        put(left, py);
        put(right, py);
    }
}
