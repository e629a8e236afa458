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
/// A line of thickness t along the inside of rect.
void outline(QPainter &painter, const QRect &rect, int t, uint32_t colour) {
    const QColor c = toColour(colour);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), t), c);
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - t, rect.width(), t), c);
    painter.fillRect(QRect(rect.left(), rect.top(), t, rect.height()), c);
    painter.fillRect(QRect(rect.right() + 1 - t, rect.top(), t, rect.height()), c);
}

/// The thickness of a line of one window pixel, in the screen's pixels.
int linePixels(double scale) {
    return std::max(1, static_cast<int>(std::lround(scale)));
}
} // namespace

MapStrip::MapStrip(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MapStrip"));
    setAccessibleName(QStringLiteral("File map"));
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
    const double row = std::floor(y * devicePixelRatioF());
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

int MapStrip::pixelRows() const {
    return static_cast<int>(std::floor(height() * devicePixelRatioF()));
}

void MapStrip::relayout() {
    const int pixels = pixelRows();
    rows_ = MapRows::forStrip(snapshot_.length(), pixels);
    summaries_ = snapshot_.rows(pixels);
    ticked_ = tickedRows(rows_, stretchBytes_, hit_);
    drawPicture();
    update();
}

void MapStrip::drawPicture() {
    const double scale = devicePixelRatioF();
    const int width = static_cast<int>(std::lround(this->width() * scale));
    const int height = pixelRows();
    if (width <= 0 || height <= 0) {
        picture_ = QImage();
        return;
    }
    picture_ = QImage(width, height, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(scale);
    picture_.fill(toColour(MapColour::Empty));
    const int t = linePixels(scale);
    const int lane = static_cast<int>(std::lround(TickLane * scale));
    const auto pixel = [](uint32_t rgb) { return QRgb{0xFF000000U | rgb}; };
    for (int r = 0; r < rows_.count && r < height; ++r) {
        auto *line = reinterpret_cast<QRgb *>(picture_.scanLine(r));
        const std::optional<ByteClass> c = summaries_[static_cast<size_t>(r)].dominant();
        if (!c)
            continue;
        if (*c != ByteClass::Hole) {
            std::fill(line + lane, line + width, pixel(classColour(*c)));
            continue;
        }
        // Diagonal lines every four window pixels, continuous from row to row.
        for (int x = lane; x < width; ++x)
            line[x] = pixel((x + r) % (4 * t) < t ? MapColour::HoleHatch : MapColour::HoleGround);
    }
    // A tick is two window pixels high, a pixel apart from the rows' colours.
    for (int r = 0; r < rows_.count; ++r) {
        if (!ticked_[static_cast<size_t>(r)])
            continue;
        for (int y = r; y < std::min(height, r + 2 * t); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture_.scanLine(y));
            std::fill(line, line + std::max(1, lane - t), pixel(MapColour::Tick));
        }
    }
}

void MapStrip::choose(double y) {
    if (rows_.count == 0)
        return;
    const int row =
        std::clamp(static_cast<int>(std::floor(y * devicePixelRatioF())), 0, rows_.count - 1);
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
    // The tip goes when the pointer leaves the row's pixels.
    const double scale = devicePixelRatioF();
    const auto top = static_cast<int>(std::floor(*row / scale));
    const auto bottom = static_cast<int>(std::ceil((*row + 1) / scale));
    QToolTip::showText(help->globalPos(), toolTipAt(help->pos().y()), this,
                       QRect(0, top, width(), std::max(1, bottom - top)));
    return true;
}

void MapStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), toColour(MapColour::Empty));
        return;
    }
    painter.drawImage(QPointF(0, 0), picture_);
    const std::optional<PageRows> frame = pageFrame();
    if (!frame)
        return;
    // In the screen's pixels: a line of a window pixel each, dark outside, light inside.
    const double scale = picture_.devicePixelRatio();
    painter.scale(1 / scale, 1 / scale);
    const int t = linePixels(scale);
    const int lane = static_cast<int>(std::lround(TickLane * scale));
    const int top = std::max(0, frame->first - 2 * t);
    const int bottom = std::min(picture_.height() - 1, frame->last + 2 * t);
    const QRect outer(lane, top, picture_.width() - lane, bottom - top + 1);
    outline(painter, outer, t, MapColour::FrameOuter);
    outline(painter, outer.adjusted(t, t, -t, -t), t, MapColour::FrameInner);
}

void MapStrip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MapStrip::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The screen, and with it the scale, may be another than when it was drawn.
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
    dragRow_.reset();
    choose(event->position().y());
}

void MapStrip::mouseMoveEvent(QMouseEvent *event) {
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
