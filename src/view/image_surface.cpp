/*
 * Draws fixed-pitch text into a 32-bit image and hands it to painters, avoiding pixel work where
 * it can. Text is decoded to one code per cell, the cells are copied from a glyph cache, and marks
 * are painted over them. Two lazy states stand between picture and image: a ring of rows, which
 * lets a scroll move an index instead of pixels, and blank flags, which let clearing postpone the
 * white fill. Code that touches pixels must therefore map picture rows through imageRow and settle
 * the row's flag, which writableRow does for the drawing methods.
 */
#include "view/image_surface.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
// Sets the alpha byte to FF, as Format_RGB32 pixels have it; frameCells compares whole pixels, so
// a colour without it would not match.
constexpr QRgb opaque(uint32_t colour) {
    return 0xFF000000u | colour;
}

/// A glyph cell placed in a row: its pixels and its left edge.
struct PlacedCell {
    const QRgb *glyph;
    int left;
};

/// Copies one pixel row of each cell into line: a fixed width for the usual
/// advances, so that each cell compiles to a few wide moves.
template <int Pixels>
void blitRow(QRgb *line, const PlacedCell *cells, size_t count, size_t offset, int) {
    // Nothing is clipped here, so the cells must lie wholly inside the line. The unnamed last
    // parameter only gives the function the signature of RowBlit.
    for (size_t k = 0; k < count; ++k)
        std::memcpy(line + cells[k].left, cells[k].glyph + offset, sizeof(QRgb) * Pixels);
}

void blitAnyRow(QRgb *line, const PlacedCell *cells, size_t count, size_t offset, int pixels) {
    for (size_t k = 0; k < count; ++k)
        std::memcpy(line + cells[k].left, cells[k].glyph + offset,
                    sizeof(QRgb) * static_cast<size_t>(pixels));
}

using RowBlit = void (*)(QRgb *, const PlacedCell *, size_t, size_t, int);

constexpr int FirstFixedWidth = 4, LastFixedWidth = 24;

template <int... W>
constexpr std::array<RowBlit, sizeof...(W)> rowBlits(std::integer_sequence<int, W...>) {
    return {&blitRow<W + FirstFixedWidth>...};
}

constexpr auto FixedRowBlits =
    rowBlits(std::make_integer_sequence<int, LastFixedWidth - FirstFixedWidth + 1>{});

// Entry 0 of the table copies 4 pixels, so an advance of 13 finds blitRow<13> at index 9; advances
// outside 4 to 24 take the general loop.
RowBlit rowBlitFor(int advance) {
    return advance >= FirstFixedWidth && advance <= LastFixedWidth
               ? FixedRowBlits[static_cast<size_t>(advance - FirstFixedWidth)]
               : &blitAnyRow;
}
} // namespace

// Raising the size to at least 1 by 1 keeps the image from being null. blank_ takes its length
// from image_, which must be initialised before it.
ImageSurface::ImageSurface(QSize size, const QFont &font)
    : image_(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32)
    , font_(font)
    , blank_(static_cast<size_t>(image_.height()), 0) {
    measure();
    image_.fill(Qt::white);
}

// The cached cells have the old font's advance and height, so they must go before anything is
// drawn with the new measures. What is already in the picture stays as it was drawn.
void ImageSurface::setFont(const QFont &font) {
    font_ = font;
    glyphs_.clear();
    measure();
}

void ImageSurface::resize(QSize size) {
    size = size.expandedTo(QSize(1, 1));
    // All pixels become white below, so the ring's order can be dropped without unrolling, and the
    // blank flags start at 0 because no fill is pending.
    ringRows_ = 0;
    ringTop_ = 0;
    if (size != image_.size())
        image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(Qt::white);
    blank_.assign(static_cast<size_t>(image_.height()), 0);
    changed(image_.rect());
}

void ImageSurface::measure() {
    const QFontMetrics metrics(font_);
    textHeight_ = metrics.height();
    ascent_ = metrics.ascent();
    // The width of '0' stands for every cell's width, so the columns line up only with a
    // fixed-pitch font.
    advance_ = metrics.horizontalAdvance(QLatin1Char('0'));
}

// Tries pixel sizes from 24 down to 7 and stops at the first that fits both ways: 65 columns at an
// advance of 8 need 520 pixels of width. If none fits, the 7-pixel font is returned all the same.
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

void ImageSurface::changed(const QRect &area) {
    emit pictureChanged(area);
}

// Puts the ring's rows back in picture order by rotating row ringTop_ to the front. The blank
// flags are indexed by image row, so they must turn together with the pixels.
void ImageSurface::unroll() const {
    if (ringTop_ == 0 || ringRows_ == 0)
        return;
    const qsizetype stride = image_.bytesPerLine();
    uchar *bits = image_.bits();
    std::rotate(bits, bits + stride * ringTop_, bits + stride * ringRows_);
    std::rotate(blank_.begin(), blank_.begin() + ringTop_, blank_.begin() + ringRows_);
    ringTop_ = 0;
}

const QImage &ImageSurface::image() const {
    unroll();
    whitenBlankRows(0, image_.height());
    return image_;
}

// Shows the ring without unrolling it, in runs of rows that are adjacent in the image. With a ring
// of 100 rows and ringTop_ 84, picture rows 0 to 15 come from image rows 84 to 99 and rows 16 to
// 99 from 0 to 83; rows below the ring make one more run. An area outside the picture leaves end
// at 0, so nothing is drawn.
void ImageSurface::paint(QPainter &painter, const QRect &area) const {
    const QRect shown = area.intersected(image_.rect());
    const int end = shown.bottom() + 1;
    whitenBlankRows(shown.top(), end);
    for (int y = shown.top(); y < end;) {
        const int row = imageRow(y);
        // Rows of the ring lie in the image in order up to its last row.
        const int rows = y < ringRows_ ? std::min(end, ringRows_) - y : end - y;
        const int run = y < ringRows_ ? std::min(rows, ringRows_ - row) : rows;
        painter.drawImage(QPoint(shown.left(), y), image_,
                          QRect(shown.left(), row, shown.width(), run));
        y += run;
    }
}

void ImageSurface::clear() {
    // Every row is blank from now on; its pixels are made white when the row
    // is next drawn on or shown, and only where the drawing leaves them.
    std::fill(blank_.begin(), blank_.end(), uint8_t{1});
    changed(image_.rect());
}

// Gives the pixels of picture row y for writing. On a blank row it whitens only what lies outside
// coveredFrom to coveredTo (excluded), so the caller must write all columns between them, or old
// pixels show through. The range must lie within the row; 0, 0 whitens the whole row.
QRgb *ImageSurface::writableRow(int y, int coveredFrom, int coveredTo) {
    const int row = imageRow(y);
    auto *line = reinterpret_cast<QRgb *>(image_.scanLine(row));
    if (blank_[static_cast<size_t>(row)]) {
        const QRgb white = opaque(Colour::White);
        std::fill(line, line + coveredFrom, white);
        std::fill(line + coveredTo, line + image_.width(), white);
        blank_[static_cast<size_t>(row)] = 0;
    }
    return line;
}

void ImageSurface::whitenBlankRows(int from, int to) const {
    const QRgb white = opaque(Colour::White);
    for (int y = std::max(from, 0); y < std::min(to, image_.height()); ++y) {
        const int row = imageRow(y);
        // A row without the flag holds real drawing and must not be touched.
        if (!blank_[static_cast<size_t>(row)])
            continue;
        auto *line = reinterpret_cast<QRgb *>(image_.scanLine(row));
        std::fill(line, line + image_.width(), white);
        blank_[static_cast<size_t>(row)] = 0;
    }
}

// Scrolls the top areaHeight rows by moving the ring's start: with 100 rows and ringTop_ 0, dy 16
// gives 84 and dy -16 gives 16. Rows that come round at the far edge still hold what scrolled out,
// until the caller draws over them.
void ImageSurface::scrollPixels(int dy, int areaHeight) {
    const int rows = std::clamp(areaHeight, 0, image_.height());
    if (dy == 0 || rows == 0)
        return;
    // ringTop_ has a meaning only for the ring size it was computed with, so another height first
    // restores the picture order.
    if (rows != ringRows_) {
        unroll();
        ringRows_ = rows;
    }
    // The picture's row y shows what its row y - dy showed.
    ringTop_ = ((ringTop_ - dy) % rows + rows) % rows;
    changed(QRect(0, 0, image_.width(), rows));
}

void ImageSurface::fillRect(int x, int y, int w, int h, uint32_t colour) {
    const QRect area = QRect(x, y, w, h).intersected(image_.rect());
    const QRgb rgb = opaque(colour);
    // An empty intersection has its bottom above its top, so the loop does not run.
    for (int row = area.top(); row <= area.bottom(); ++row) {
        QRgb *line = writableRow(row, area.left(), area.left() + area.width());
        std::fill(line + area.left(), line + area.left() + area.width(), rgb);
    }
    changed(area);
}

ImageSurface::GlyphCells &ImageSurface::glyphCells(uint32_t colour, uint32_t background) {
    // The background in the upper 32 bits and the text colour in the lower give each pair of
    // colours its own set of cells.
    return glyphs_[uint64_t{background} << 32 | colour];
}

const QRgb *ImageSurface::glyph(GlyphCells &cells, char32_t c, uint32_t colour,
                                uint32_t background) {
    // An empty vector marks a glyph not yet rendered. drawCells keeps the returned pointers while
    // it asks for further glyphs, so adding one must not move the pixels of those before it.
    std::vector<QRgb> &pixels = c < 256 ? cells.latin1[c] : cells.other[c];
    if (pixels.empty()) {
        QImage cell(advance_, textHeight_, QImage::Format_RGB32);
        cell.fill(QColor::fromRgb(background));
        QPainter painter(&cell);
        painter.setFont(font_);
        painter.setPen(QColor::fromRgb(colour));
        painter.drawText(0, ascent_, QString::fromUcs4(&c, 1));
        painter.end();
        pixels.resize(static_cast<size_t>(advance_) * textHeight_);
        // Copying row by row packs the rows advance_ pixels apart, whatever stride the image has;
        // the blits compute their offsets from that.
        for (int row = 0; row < textHeight_; ++row)
            std::memcpy(pixels.data() + static_cast<size_t>(row) * advance_,
                        cell.constScanLine(row), sizeof(QRgb) * static_cast<size_t>(advance_));
    }
    return pixels.data();
}

// Turns UTF-8 into codes_, one code per cell, so that an index in it is a column. C3 A9 gives 3,
// then 3 << 6 | 29 hex, which is E9. A stray continuation byte or a sequence cut short becomes one
// U+FFFD, and decoding resumes at the byte that broke it: E2 82 41 gives U+FFFD and 'A'.
void ImageSurface::decode(QByteArrayView text) {
    codes_.resize(static_cast<size_t>(text.size()));
    size_t n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            codes_[n++] = b;
            ++i;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? U'\uFFFD' : static_cast<char32_t>(b & (0x7F >> length));
        int k = 1;
        for (; k < length && i + k < size && (p[i + k] & 0xC0) == 0x80; ++k)
            c = c << 6 | static_cast<char32_t>(p[i + k] & 0x3F);
        codes_[n++] = k == length ? c : U'\uFFFD';
        i += k;
    }
    codes_.resize(n);
}

void ImageSurface::drawText(int x, int y, QByteArrayView text, uint32_t colour) {
    decode(text);
    drawCells(x, y, 0, codes_.size(), colour, Colour::White);
    changed(QRect(0, y, image_.width(), textHeight_));
}

// Draws the codes from up to to (excluded) of the latest decode. x is the place of column 0, not
// of from, so a part of the text can be redrawn in other colours with the same x. The callers
// report the change.
void ImageSurface::drawCells(int x, int y, size_t from, size_t to, uint32_t colour,
                             uint32_t background) {
    const int top = std::max(y, 0);
    const int bottom = std::min(y + textHeight_, image_.height());
    if (advance_ <= 0 || top >= bottom || from >= to)
        return;
    const int imageWidth = image_.width();
    GlyphCells &cells = glyphCells(colour, background);
    // The cells wholly inside the picture, with their glyphs; those cut by
    // its left or right edge (two at most) are drawn in part after them.
    static thread_local std::vector<PlacedCell> placed;
    placed.clear();
    std::array<PlacedCell, 2> cut{};
    size_t cuts = 0;
    for (size_t i = from; i < to; ++i) {
        const int left = x + static_cast<int>(i) * advance_;
        if (left >= imageWidth)
            break;
        if (left + advance_ <= 0)
            continue;
        const PlacedCell cell{glyph(cells, codes_[i], colour, background), left};
        if (left >= 0 && left + advance_ <= imageWidth)
            placed.push_back(cell);
        else if (cuts < cut.size())
            cut[cuts++] = cell;
    }
    // A blank row takes the cells where they go and white elsewhere.
    const int covered0 = std::clamp(x + static_cast<int>(from) * advance_, 0, imageWidth);
    const int covered1 = std::clamp(x + static_cast<int>(to) * advance_, covered0, imageWidth);
    const RowBlit blit = rowBlitFor(advance_);
    for (int row = top; row < bottom; ++row) {
        QRgb *line = writableRow(row, covered0, covered1);
        // Counted from y and not from top, so that text starting above the picture loses its upper
        // pixel rows: at y -4 the first row drawn is the glyph's row 4.
        const size_t offset = static_cast<size_t>(row - y) * static_cast<size_t>(advance_);
        blit(line, placed.data(), placed.size(), offset, advance_);
        for (size_t k = 0; k < cuts; ++k) {
            // With an advance of 8 and left -3, a is 0 and b is 5, and the copy starts at the
            // glyph's column 3.
            const int a = std::max(cut[k].left, 0);
            const int b = std::min(cut[k].left + advance_, imageWidth);
            std::memcpy(line + a, cut[k].glyph + offset + (a - cut[k].left),
                        sizeof(QRgb) * static_cast<size_t>(b - a));
        }
    }
}

void ImageSurface::drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                                  std::span<const TextMark> marks) {
    decode(text);
    const size_t cells = codes_.size();
    drawCells(x, y, 0, cells, colour, Colour::White);
    const auto faint = [&](size_t column) {
        return std::any_of(marks.begin(), marks.end(), [column](const TextMark &m) {
            return m.kind == TextMark::Faint && column >= static_cast<size_t>(m.column) &&
                   column < static_cast<size_t>(m.column) + static_cast<size_t>(m.columns);
        });
    };
    const auto cellCount = static_cast<int64_t>(cells);
    // Marks are painted in their given order over the plain text, so a later one covers an earlier
    // one. A cursor must follow the selection it lies in, or the selection's cells overwrite its
    // frame.
    for (const TextMark &mark : marks) {
        // Clamped to the text in 64 bits, so the sum cannot overflow: column 8 with 5 columns on a
        // text of 10 cells gives 8 to 10.
        const auto from = static_cast<size_t>(std::clamp<int64_t>(mark.column, 0, cellCount));
        const auto to = static_cast<size_t>(std::clamp<int64_t>(
            int64_t{mark.column} + mark.columns, static_cast<int64_t>(from), cellCount));
        switch (mark.kind) {
        case TextMark::Ink:
            drawCells(x, y, from, to, mark.colour, Colour::White);
            break;
        case TextMark::Faint:
            drawCells(x, y, from, to, FaintColour, Colour::White);
            break;
        case TextMark::Selected:
            // Runs of faint and of plain cells, each in its colour on navy.
            for (size_t run = from; run < to;) {
                // A selection over columns 0 to 9 with columns 3 and 4 faint is drawn as the runs
                // 0 to 2, 3 to 4 and 5 to 9.
                const bool isFaint = faint(run);
                size_t end = run + 1;
                while (end < to && faint(end) == isFaint)
                    ++end;
                drawCells(x, y, run, end, isFaint ? FaintSelectedColour : Colour::White,
                          Colour::Navy);
                run = end;
            }
            break;
        case TextMark::Cursor:
            frameCells(x, y, mark, marks);
            break;
        }
    }
    changed(QRect(0, y, image_.width(), textHeight_));
}

void ImageSurface::frameCells(int x, int y, const TextMark &mark, std::span<const TextMark> marks) {
    // A cell's background is navy where a selection covers it; there the
    // frame is white, so that it stands out from the selection around it.
    const auto selected = [&](int column) {
        return std::any_of(marks.begin(), marks.end(), [column](const TextMark &m) {
            return m.kind == TextMark::Selected && column >= m.column &&
                   column < m.column + m.columns;
        });
    };
    // The mark is not clamped to the text, so a cursor beyond its last cell is framed too. Column
    // 2 with 2 columns at an advance of 8 and x 0 spans pixels 16 to 31.
    const int left = x + mark.column * advance_;
    const int right = left + mark.columns * advance_ - 1;
    const int bottom = y + textHeight_ - 1;
    const auto put = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= image_.width() || py >= image_.height())
            return;
        // The range 0, 0 covers nothing, so a blank row is whitened whole before its pixel is
        // read.
        QRgb *pixel = writableRow(py, 0, 0) + px;
        const bool navy = selected(mark.column + (px - left) / advance_);
        // Only pixels in the plain background colour change, which leaves the ink of a glyph that
        // reaches the frame readable.
        if (*pixel == opaque(navy ? Colour::Navy : Colour::White))
            *pixel = opaque(navy ? Colour::White : Colour::Black);
    };
    // This must come before the loops, since put divides by advance_.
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
