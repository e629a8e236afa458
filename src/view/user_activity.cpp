#include "view/user_activity.h"

#include <QCoreApplication>
#include <QEvent>

UserActivity::UserActivity(QObject *parent)
    : QObject(parent) {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

UserActivity::~UserActivity() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool UserActivity::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // An event that goes on to a parent is told again: acted() may come
        // more than once for one act.
        emit acted();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
