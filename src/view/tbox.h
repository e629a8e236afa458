#pragma once

#include <QWidget>

#include <functional>

class ImageSurface;

/// The display: paints the backing picture and the separator rule. A paint
/// that the picture did not ask for (the window was uncovered or restored)
/// first redraws the page from the file through the repaint handler. It may
/// take any size; resized() tells each new one.
class Tbox final : public QWidget {
    Q_OBJECT
public:
    explicit Tbox(QWidget *parent = nullptr);

    void setSurface(ImageSurface *surface);
    void setSeparator(int x, int top, int bottom);
    void setRepaintHandler(std::function<void()> handler) { repaint_ = std::move(handler); }
    void setClickHandler(std::function<void()> handler) { click_ = std::move(handler); }
    void setWheelHandler(std::function<void(QWheelEvent *)> handler) {
        wheel_ = std::move(handler);
    }
    /// The left button's press, moves while it is held, and release, with
    /// the point in the display's coordinates.
    enum class MouseStep { Press, Move, Release };
    void setMouseHandler(std::function<void(MouseStep, QMouseEvent *)> handler) {
        mouse_ = std::move(handler);
    }
    /// Returns whether it took the key; a key it leaves goes on as usual.
    void setKeyHandler(std::function<bool(QKeyEvent *)> handler) { key_ = std::move(handler); }

signals:
    /// The display has a new size (its first one too).
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pictureChanged(const QRect &area);

    ImageSurface *surface_ = nullptr;
    std::function<void()> repaint_;
    std::function<void()> click_;
    std::function<void(MouseStep, QMouseEvent *)> mouse_;
    std::function<void(QWheelEvent *)> wheel_;
    std::function<bool(QKeyEvent *)> key_;
    bool updateAsked_ = false;
    bool painting_ = false;
    int separatorX_ = 0, separatorTop_ = 0, separatorBottom_ = 0;
};
