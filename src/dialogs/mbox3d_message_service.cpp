#include "dialogs/mbox3d_message_service.h"

#include "dialogs/mbox3d.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>

namespace {
/// A box that opens while a mouse button is held takes the release: the
/// widget that got the press (a scroll bar's arrow repeating its step, a held
/// line arrow) would go on as if still pressed, and could bring the box back
/// for ever. It is told the button went up now.
void releaseHeldButton() {
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    if (!(held & Qt::LeftButton))
        return;
    QWidget *pressed = QWidget::mouseGrabber();
    if (!pressed)
        pressed = QApplication::widgetAt(QCursor::pos());
    if (!pressed)
        return;
    const QPointer<QWidget> target(pressed);
    const QPointF local = pressed->mapFromGlobal(QCursor::pos());
    QMouseEvent release(QEvent::MouseButtonRelease, local, QCursor::pos(), Qt::LeftButton,
                        held & ~Qt::LeftButton, QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
}
} // namespace

MBox3DMessageService::MBox3DMessageService(QWidget *parent)
    : parent_(parent) {}

void MBox3DMessageService::beep() {
    QApplication::beep();
}

int MBox3DMessageService::MBox3DShow(const QString &text, int style, const QString &title) {
    QWidget *parent = parent_ ? parent_.data() : QApplication::activeWindow();
    releaseHeldButton();
    MBox3D box(text, style, title, lastResult_, parent);
    if (shownHook_) {
        // Queued: it runs once exec() below is inside the box's event loop.
        QMetaObject::invokeMethod(
            &box, [this, &box] { shownHook_(box); }, Qt::QueuedConnection);
    }
    box.exec();
    lastResult_ = box.MBox3DResult();
    return lastResult_;
}
