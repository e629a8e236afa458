/*
 * Lets pending events run during a search while filtering one window's input. processEvents
 * installs the gate on the application for that pass only, and eventFilter swallows input or calls
 * cancel_.
 */
#include "view/search_input_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

SearchInputGate::SearchInputGate(QWidget &window, std::function<void()> cancel,
                                 QList<const QWidget *> cancelOnPress)
    : window_(window)
    , cancel_(std::move(cancel))
    , cancelOnPress_(std::move(cancelOnPress)) {}

void SearchInputGate::processEvents() {
    qApp->installEventFilter(this);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
}

bool SearchInputGate::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = qobject_cast<QWidget *>(watched);
    // window() gives a child's top-level widget, so the window's controls are covered too.
    if (!widget || widget->window() != &window_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancel_();
        return true;
    case QEvent::MouseButtonPress:
        if (cancelOnPress_.contains(widget))
            cancel_();
        // Swallowed even after cancelling, so the pressed control does not also act on it.
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    // Other events, such as repaints, still go through.
    default:
        return false;
    }
}
