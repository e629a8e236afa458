#pragma once

#include <QWidget>

#include <functional>

/// One of the two large arrow buttons: light grey with a long black arrow and a
/// 3-pixel bevel that turns to the pressed look while the button is held.
class ArrowButton final : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Up, Down };

    ArrowButton(Direction direction, QWidget *parent = nullptr);

    void setPressedLook(bool pressed);
    bool pressedLook() const { return pressed_; }
    /// Its place in the window's layout; it stands there shifted by shift
    /// pixels right and down (pressed, a little right of and below it).
    void setHome(const QRect &home);
    void setShift(int shift);
    void setPressHandler(std::function<void(bool leftButton)> handler) {
        press_ = std::move(handler);
    }
    void setReleaseHandler(std::function<void()> handler) { release_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Direction direction_;
    bool pressed_ = false;
    QRect home_;
    int shift_ = 0;
    std::function<void(bool)> press_;
    std::function<void()> release_;
};
