#pragma once

#include "view/display_surface.h"

#include <QFont>
#include <QImage>
#include <QObject>

#include <array>
#include <map>
#include <vector>

/// The display's picture: a backing image that the display widget paints.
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

    const QImage &image() const { return image_; }
    const QFont &font() const { return font_; }
    /// Draws from now on in font: its cells and text height replace the old
    /// font's. The picture itself is left as it is.
    void setFont(const QFont &font);

    /// The largest fixed-pitch font in which rows of columns characters fit the
    /// size: columns advances across, rows text heights down.
    static QFont fittingFixedFont(QSize size, int columns, int rows);

signals:
    /// The picture has changed.
    void pictureChanged();

private:
    void measure();
    void changed();
    using GlyphCells = std::array<std::vector<QRgb>, 256>;
    /// The cells of one colour on one background, each drawn when first asked.
    GlyphCells &glyphCells(uint32_t colour, uint32_t background);
    const QRgb *glyph(GlyphCells &cells, unsigned char ch, uint32_t colour, uint32_t background);
    /// drawText on a background, without telling the change.
    void drawCells(int x, int y, QByteArrayView text, uint32_t colour, uint32_t background);
    /// The cursor's frame around the cells of mark, over their background alone.
    void frameCells(int x, int y, const TextMark &mark, std::span<const TextMark> marks);

    QImage image_;
    QFont font_;
    int textHeight_ = 0;
    int ascent_ = 0;
    int advance_ = 0;
    /// Each character of the fixed-pitch font drawn once per colour and
    /// background (the key: background << 32 | colour), so that a row is drawn
    /// by copying cells instead of shaping text.
    std::map<uint64_t, GlyphCells> glyphs_;
};
