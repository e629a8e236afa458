#include "view/tbox.h"

#include "view/image_surface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

Tbox::Tbox(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void Tbox::setSurface(ImageSurface *surface) {
    if (surface_)
        disconnect(surface_, nullptr, this, nullptr);
    surface_ = surface;
    connect(surface_, &ImageSurface::pictureChanged, this, &Tbox::pictureChanged);
}

void Tbox::setSeparator(int x, int top, int bottom) {
    separatorX_ = x;
    separatorTop_ = top;
    separatorBottom_ = bottom;
}

void Tbox::pictureChanged() {
    if (painting_ || updateAsked_)
        return;
    updateAsked_ = true;
    update();
}

void Tbox::paintEvent(QPaintEvent *) {
    painting_ = true;
    if (!updateAsked_ && repaint_)
        repaint_();
    updateAsked_ = false;
    QPainter painter(this);
    if (surface_)
        painter.drawImage(0, 0, surface_->image());
    else
        painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(separatorX_, separatorTop_, separatorX_, separatorBottom_);
    painting_ = false;
}

void Tbox::mousePressEvent(QMouseEvent *event) {
    if (click_)
        click_();
    if (mouse_ && event->button() == Qt::LeftButton)
        mouse_(MouseStep::Press, event);
    QWidget::mousePressEvent(event);
}

void Tbox::mouseMoveEvent(QMouseEvent *event) {
    if (mouse_ && event->buttons().testFlag(Qt::LeftButton))
        mouse_(MouseStep::Move, event);
    QWidget::mouseMoveEvent(event);
}

void Tbox::mouseReleaseEvent(QMouseEvent *event) {
    if (mouse_ && event->button() == Qt::LeftButton)
        mouse_(MouseStep::Release, event);
    QWidget::mouseReleaseEvent(event);
}

void Tbox::wheelEvent(QWheelEvent *event) {
    if (wheel_)
        wheel_(event);
    else
        QWidget::wheelEvent(event);
}

void Tbox::keyPressEvent(QKeyEvent *event) {
    if (key_ && key_(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
