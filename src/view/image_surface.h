#pragma once

#include "view/display_surface.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

class QPainter;

/// The display's picture: a backing image that the display widget paints.
///
/// The pixel scroll of a line step moves no pixels: the rows of the scrolled
/// area form a ring whose first row moves, so that a line step costs one row
/// whatever the picture's size. A clear whitens no pixels at once: a row is
/// made white where a drawing on it leaves it, or whole when it is shown.
/// image() gives the picture in its order.
class ImageSurface final : public QObject, public DisplaySurface {
    Q_OBJECT
public:
    ImageSurface(QSize size, const QFont &font);

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    int textHeight() const override { return textHeight_; }
    void clear() override;
    void scrollPixels(int dy, int areaHeight) override;
    void fillRect(int x, int y, int w, int h, uint32_t colour) override;
    void drawText(int x, int y, QByteArrayView text, uint32_t colour) override;
    void drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                        std::span<const TextMark> marks) override;

    /// The picture, its top row first.
    const QImage &image() const;
    /// Paints the part area of the picture at the same place of painter.
    void paint(QPainter &painter, const QRect &area) const;
    const QFont &font() const { return font_; }
    /// Draws from now on in font: its cells and text height replace the old
    /// font's. The picture itself is left as it is.
    void setFont(const QFont &font);
    /// The picture takes size (at least one pixel each way), all white.
    void resize(QSize size);

    /// The largest fixed-pitch font in which rows of columns characters fit the
    /// size: columns advances across, rows text heights down.
    static QFont fittingFixedFont(QSize size, int columns, int rows);

signals:
    /// The picture has changed in area.
    void pictureChanged(const QRect &area);

private:
    void measure();
    void changed(const QRect &area);
    /// The image's row that shows the picture's row y.
    int imageRow(int y) const { return y < ringRows_ ? (y + ringTop_) % ringRows_ : y; }
    /// The pixels of the picture's row y, to be drawn on from coveredFrom to
    /// coveredTo: a blank row is made white elsewhere first.
    QRgb *writableRow(int y, int coveredFrom, int coveredTo);
    /// Makes the blank rows among the picture's rows [from, to) white.
    void whitenBlankRows(int from, int to) const;
    /// Puts the ring's first row back at the image's top.
    void unroll() const;

    /// The cells of one colour on one background, each drawn when first asked.
    struct GlyphCells {
        std::array<std::vector<QRgb>, 256> latin1;
        std::unordered_map<char32_t, std::vector<QRgb>> other;
    };
    GlyphCells &glyphCells(uint32_t colour, uint32_t background);
    const QRgb *glyph(GlyphCells &cells, char32_t c, uint32_t colour, uint32_t background);
    /// The characters of a row's UTF-8 text into codes_, one a cell.
    void decode(QByteArrayView text);
    /// Draws the cells [from, to) of codes_ at (x, y) on a background.
    void drawCells(int x, int y, size_t from, size_t to, uint32_t colour, uint32_t background);
    /// The cursor's frame around the cells of mark, over their background alone.
    void frameCells(int x, int y, const TextMark &mark, std::span<const TextMark> marks);

    mutable QImage image_;
    QFont font_;
    int textHeight_ = 0;
    int ascent_ = 0;
    int advance_ = 0;
    /// The scrolled area's rows: the picture's row y < ringRows_ is the image's
    /// (y + ringTop_) % ringRows_.
    int ringRows_ = 0;
    mutable int ringTop_ = 0;
    /// Each character of the fixed-pitch font drawn once per colour and
    /// background (the key: background << 32 | colour), so that a row is drawn
    /// by copying cells instead of shaping text.
    std::map<uint64_t, GlyphCells> glyphs_;
    std::vector<char32_t> codes_;
    /// By the image's row: cleared since it was last drawn on, its pixels
    /// stale; made white when the row is drawn on or shown.
    mutable std::vector<uint8_t> blank_;
};
