/*
 * Paints the picture held by the surface onto the widget and passes mouse, wheel and key events to
 * the handlers that were set. A picture change marks the coming paint as asked for, so paintEvent
 * only copies the picture; a paint without that mark runs the repaint handler first. Handlers may
 * be left unset, and each is tested before its call.
 */
#include "view/tbox.h"

#include "view/image_surface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

Tbox::Tbox(QWidget *parent)
    : QWidget(parent) {
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole area
    // itself, with the picture or with white.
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

void Tbox::pictureChanged(const QRect &area) {
    // A change made by the repaint handler is already on its way to the screen in the running
    // paint; asking for another update here would set off paint after paint.
    if (painting_)
        return;
    updateAsked_ = true;
    // Only what changed is painted again: a cursor move is two rows.
    update(area);
}

void Tbox::paintEvent(QPaintEvent *event) {
    painting_ = true;
    if (!updateAsked_ && repaint_)
        repaint_();
    // Cleared only after the test above, so that the next paint counts as unasked unless the
    // picture changes again.
    updateAsked_ = false;
    const QRect area = event->rect();
    QPainter painter(this);
    if (surface_) {
        surface_->paint(painter, area);
        // Where the display is larger than its picture (a moment in a resize).
        const QRect picture(0, 0, surface_->width(), surface_->height());
        for (const QRect &beyond : QRegion(area).subtracted(picture))
            painter.fillRect(beyond, Qt::white);
    } else {
        painter.fillRect(area, Qt::white);
    }
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(separatorX_, separatorTop_, separatorX_, separatorBottom_);
    painting_ = false;
}

void Tbox::mousePressEvent(QMouseEvent *event) {
    // The click handler runs for a press of any button and before the mouse handler, which gets
    // the left button only.
    if (click_)
        click_();
    if (mouse_ && event->button() == Qt::LeftButton)
        mouse_(MouseStep::Press, event);
    QWidget::mousePressEvent(event);
}

void Tbox::mouseMoveEvent(QMouseEvent *event) {
    // A move event carries no button of its own, so the held ones are asked through buttons().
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

void Tbox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    emit resized(event->size());
}

void Tbox::keyPressEvent(QKeyEvent *event) {
    if (key_ && key_(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
