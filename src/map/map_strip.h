#pragma once

#include "map/map_layout.h"
#include "map/map_snapshot.h"
#include "map/strip_marks.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

/// The file map's strip beside the main display: each of its pixel rows (the
/// window's pixels, which the pointer reaches one by one at any scale) stands
/// for an equal stretch of the file, top to bottom, drawn in the colour of the
/// class that holds most of its bytes; holes hatched. The page on view is framed, and
/// the rows that hold hits have a tick in a lane at its left edge. Its
/// colours are its own on every desktop theme.
///
/// It draws what it is given and tells what the user does: a press on a row
/// and a drag choose rows (offsetChosen), the wheel turns (wheelTurned).
class MapStrip final : public QWidget {
    Q_OBJECT
public:
    /// The designed width, about three character cells of the display.
    static constexpr int WidthTwips = 375;
    /// The lane of the hit ticks at the left edge, in pixels.
    static constexpr int TickLane = 5;

    explicit MapStrip(QWidget *parent = nullptr);

    /// The map to show; an empty snapshot when no file is open.
    void setMap(MapSnapshot snapshot);
    /// The page on view: its first byte's 0-based offset and its bytes.
    void setPage(int64_t top, int64_t pageBytes);
    /// The rows that hold a hit: stretch i of hit covers the file's bytes
    /// [i * stretchBytes, (i + 1) * stretchBytes). An empty hit takes the ticks away.
    void setHitStretches(int64_t stretchBytes, std::vector<bool> hit);

    /// The rows in use, one a pixel row from the top.
    const MapRows &rows() const { return rows_; }
    /// The row at the height y (the strip's coordinates); none outside the rows in use.
    std::optional<int> rowAt(double y) const;
    /// The tooltip of the row at the height y; empty outside the rows in use.
    QString toolTipAt(double y) const;
    /// The picture of the rows and the ticks, a pixel a pixel of the strip
    /// (the page's frame is drawn over it).
    const QImage &picture() const { return picture_; }
    /// The rows the page's frame goes round; none without a page or a map.
    std::optional<PageRows> pageFrame() const { return pageRows(rows_, top_, pageBytes_); }

signals:
    /// A press on a row, or a drag onto another one: the row's first byte.
    void offsetChosen(qint64 offset);
    /// The wheel turned over the strip by angleDelta (as the window system gives it).
    void wheelTurned(int angleDelta);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    /// The rows, their summaries and ticks for the strip's size, and the picture.
    void relayout();
    void drawPicture();
    /// Chooses the row at y (kept within the rows in use while dragging).
    void choose(double y);

    MapSnapshot snapshot_;
    MapRows rows_;
    std::vector<MapSummary> summaries_;
    int64_t stretchBytes_ = 0;
    std::vector<bool> hit_;
    std::vector<bool> ticked_;
    int64_t top_ = 0, pageBytes_ = 0;
    QImage picture_;
    std::optional<int> dragRow_; ///< the row chosen last while the left button is held
};
