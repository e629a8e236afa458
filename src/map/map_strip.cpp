/*
 * Paints a column of pixel rows that stand for parts of the file, and turns presses, drags and the
 * wheel into signals. A new map or size goes through relayout(), which derives rows_, summaries_
 * and ticked_ together and redraws the cached picture_; new hits redo the ticks and the picture. A
 * new page just asks for a repaint, as paintEvent() lays the frame over the picture. One row
 * number indexes the summaries and the ticks, so they must be rebuilt whenever rows_ changes.
 */
#include "map/map_strip.h"

#include "app/form_metrics.h"
#include "app/form_palette.h"
#include "view/line_format.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
/// A line of a pixel along the inside of rect.
void outline(QPainter &painter, const QRect &rect, uint32_t colour) {
    const QColor c = toColour(colour);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c);
    // QRect's bottom() is top + height - 1, the last pixel row inside, and right() likewise, so
    // the line never leaves rect.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), c);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), c);
}
} // namespace

MapStrip::MapStrip(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MapStrip"));
    setAccessibleName(QStringLiteral("File map"));
    // Qt no longer clears the background first, so paintEvent() has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The display keeps the keys.
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(tw(WidthTwips));
}

void MapStrip::setMap(MapSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    relayout();
}

void MapStrip::setPage(int64_t top, int64_t pageBytes) {
    if (top == top_ && pageBytes == pageBytes_)
        return;
    top_ = top;
    pageBytes_ = pageBytes;
    update();
}

void MapStrip::setHitStretches(int64_t stretchBytes, std::vector<bool> hit) {
    stretchBytes_ = stretchBytes;
    hit_ = std::move(hit);
    ticked_ = tickedRows(rows_, stretchBytes_, hit_);
    drawPicture();
    update();
}

std::optional<int> MapStrip::rowAt(double y) const {
    // A plain cast would turn -0.5 into row 0; floor makes it -1, which is outside.
    const double row = std::floor(y);
    if (row < 0 || row >= rows_.count)
        return std::nullopt;
    return static_cast<int>(row);
}

QString MapStrip::toolTipAt(double y) const {
    const std::optional<int> row = rowAt(y);
    if (!row)
        return {};
    return mapTooltip(summaries_[static_cast<size_t>(*row)], offsetDigits(rows_.length));
}

void MapStrip::relayout() {
    const int pixels = height();
    // Rows and summaries are made from the same height, so each row has its summary at the same
    // index.
    rows_ = MapRows::forStrip(snapshot_.length(), pixels);
    summaries_ = snapshot_.rows(pixels);
    ticked_ = tickedRows(rows_, stretchBytes_, hit_);
    drawPicture();
    update();
}

void MapStrip::drawPicture() {
    const int width = this->width(), height = this->height();
    // A null picture tells paintEvent() to fill the strip with the empty colour instead.
    if (width <= 0 || height <= 0) {
        picture_ = QImage();
        return;
    }
    picture_ = QImage(width, height, QImage::Format_RGB32);
    picture_.fill(toColour(MapColour::Empty));
    // Format_RGB32 expects the top byte of a pixel to be 0xFF; the colour constants leave it zero.
    const auto pixel = [](uint32_t rgb) { return QRgb{0xFF000000U | rgb}; };
    for (int r = 0; r < rows_.count && r < height; ++r) {
        auto *line = reinterpret_cast<QRgb *>(picture_.scanLine(r));
        const std::optional<ByteClass> c = summaries_[static_cast<size_t>(r)].dominant();
        if (!c)
            continue;
        // A solid class fills from TickLane on, so the lane keeps the empty colour. A hole goes on
        // to the hatch, where a line falls on x = 8 in row 0 and x = 7 in row 1.
        if (*c != ByteClass::Hole) {
            std::fill(line + TickLane, line + width, pixel(classColour(*c)));
            continue;
        }
        // Diagonal lines every four pixels, continuous from row to row.
        for (int x = TickLane; x < width; ++x)
            line[x] = pixel((x + r) % 4 == 0 ? MapColour::HoleHatch : MapColour::HoleGround);
    }
    // A tick is two pixels high, a pixel apart from the rows' colours.
    for (int r = 0; r < rows_.count; ++r) {
        if (!ticked_[static_cast<size_t>(r)])
            continue;
        // Ticks come after all rows are drawn, and one on the last pixel row is cut to a single
        // pixel.
        for (int y = r; y < std::min(height, r + 2); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture_.scanLine(y));
            // Fills columns 0 to 3 of the five-pixel lane; column 4 stays as the gap.
            std::fill(line, line + TickLane - 1, pixel(MapColour::Tick));
        }
    }
}

void MapStrip::choose(double y) {
    if (rows_.count == 0)
        return;
    // A drag may leave the strip: with 300 rows, y = 412.6 gives row 299 and a negative y gives
    // row 0.
    const int row = static_cast<int>(std::clamp(std::floor(y), 0.0, rows_.count - 1.0));
    // Moves within one row emit nothing, so a drag signals once for each change of row.
    if (dragRow_ == row)
        return;
    dragRow_ = row;
    emit offsetChosen(rows_.start(row));
}

bool MapStrip::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const std::optional<int> row = rowAt(help->pos().y());
    if (!row) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip goes when the pointer leaves the row.
    QToolTip::showText(help->globalPos(), toolTipAt(help->pos().y()), this,
                       QRect(0, *row, width(), 1));
    return true;
}

void MapStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), toColour(MapColour::Empty));
        return;
    }
    painter.drawImage(QPoint(0, 0), picture_);
    const std::optional<PageRows> frame = pageFrame();
    if (!frame)
        return;
    // A dark line outside a light one, round the page's rows and a row more.
    const int top = std::max(0, frame->first - 2);
    // For a page on row 10 alone the frame spans rows 8 to 12: dark on 8 and 12, light on 9 and
    // 11, with row 10 left free. At the strip's ends the frame is cut to the picture and its lines
    // lie over the page's rows.
    const int bottom = std::min(picture_.height() - 1, frame->last + 2);
    const QRect outer(TickLane, top, picture_.width() - TickLane, bottom - top + 1);
    outline(painter, outer, MapColour::FrameOuter);
    outline(painter, outer.adjusted(1, 1, -1, -1), MapColour::FrameInner);
}

void MapStrip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MapStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<int> row = rowAt(event->position().y());
    if (!row) {
        // Below a short file's rows: the press is the window's background's.
        event->ignore();
        return;
    }
    // Forgets the last row, so that choose() emits even when the same row is pressed again.
    dragRow_.reset();
    choose(event->position().y());
}

void MapStrip::mouseMoveEvent(QMouseEvent *event) {
    // dragRow_ is set by a press on a row, so a drag that began below the rows chooses nothing.
    if (dragRow_ && event->buttons().testFlag(Qt::LeftButton))
        choose(event->position().y());
}

void MapStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        dragRow_.reset();
}

void MapStrip::wheelEvent(QWheelEvent *event) {
    emit wheelTurned(event->angleDelta().y());
    event->accept();
}
