#include "dialogs/mbox3d_message_service.h"

#include "dialogs/mbox3d.h"

#include <QApplication>
#include <QMetaObject>

MBox3DMessageService::MBox3DMessageService(QWidget *parent)
    : parent_(parent) {}

void MBox3DMessageService::beep() {
    QApplication::beep();
}

int MBox3DMessageService::MBox3DShow(const QString &text, int style, const QString &title) {
    QWidget *parent = parent_ ? parent_.data() : QApplication::activeWindow();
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
