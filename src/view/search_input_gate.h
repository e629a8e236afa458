#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QEvent;
class QWidget;

/// Holds back a window's input while a search lets pending events through:
/// Escape, or a press on one of the cancelling controls, cancels the search;
/// every other key, click, wheel turn, shortcut, context menu and drop on the
/// window is swallowed. Other windows (the find dialog, a box) see their own
/// input.
class SearchInputGate final : public QObject {
public:
    SearchInputGate(QWidget &window, std::function<void()> cancel,
                    QList<const QWidget *> cancelOnPress);

    /// Processes pending events once, with the gate on the application.
    void processEvents();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window_;
    std::function<void()> cancel_;
    QList<const QWidget *> cancelOnPress_;
};
