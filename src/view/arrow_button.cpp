#include "view/arrow_button.h"

#include "view/display_surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

ArrowButton::ArrowButton(Direction direction, QWidget *parent)
    : QWidget(parent)
    , direction_(direction) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ArrowButton::setPressedLook(bool pressed) {
    pressed_ = pressed;
    update();
}

void ArrowButton::setHome(const QRect &home) {
    home_ = home;
    setGeometry(home_.translated(shift_, shift_));
}

void ArrowButton::setShift(int shift) {
    shift_ = shift;
    setGeometry(home_.translated(shift_, shift_));
}

void ArrowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor::fromRgb(Colour::LightGrey));

    // The arrow: a long shaft with its head near the top (up) or the bottom (down).
    const int cx = w / 2;
    const int head = std::max(4, w / 3);
    const int shaftTop = direction_ == Direction::Up ? h / 6 + head : h / 6;
    const int shaftBottom = direction_ == Direction::Up ? h * 5 / 6 : h * 5 / 6 - head;
    painter.fillRect(cx - 1, shaftTop, 3, shaftBottom - shaftTop, Qt::black);
    QPolygon tip;
    if (direction_ == Direction::Up)
        tip << QPoint(cx, h / 6) << QPoint(cx - head, h / 6 + head)
            << QPoint(cx + head, h / 6 + head);
    else
        tip << QPoint(cx, h * 5 / 6) << QPoint(cx - head, h * 5 / 6 - head)
            << QPoint(cx + head, h * 5 / 6 - head);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(tip);

    // Bevel lines of width 3: light on the top and left edges, dark on the
    // bottom and right; pressed, the light lines turn grey and the dark light grey.
    const QColor light = QColor::fromRgb(pressed_ ? Colour::Grey : Colour::White);
    const QColor dark = QColor::fromRgb(pressed_ ? Colour::LightGrey : Colour::Grey);
    painter.fillRect(0, 0, w, 3, light);
    painter.fillRect(0, 0, 3, h, light);
    painter.fillRect(0, h - 3, w, 3, dark);
    painter.fillRect(w - 3, 0, 3, h, dark);
}

void ArrowButton::mousePressEvent(QMouseEvent *event) {
    if (press_)
        press_(event->button() == Qt::LeftButton);
}

void ArrowButton::mouseReleaseEvent(QMouseEvent *) {
    if (release_)
        release_();
}
