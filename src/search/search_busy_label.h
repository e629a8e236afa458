#pragma once

#include "search/busy_ui.h"

#include <QList>
#include <QObject>

class QLabel;
class QWidget;

/// The busy state of a search in the main window: the hourglass, the busy
/// label (Label6) with its progress text, and the window's input held back
/// while the search lets pending events through (SearchInputGate): Escape, or
/// a press on one of the cancelling controls, asks to cancel.
class SearchBusyLabel final : public QObject, public BusyUi {
    Q_OBJECT
public:
    SearchBusyLabel(QWidget &window, QLabel &label, QList<const QWidget *> cancelOnPress);

    void setBusyCursor(bool busy) override;
    void setSearchLabelVisible(bool visible) override;
    void setSearchLabelText(const QString &text) override;
    void processPendingEvents() override;

signals:
    /// The label was shown or hidden.
    void shownChanged(bool shown);
    /// Escape or a cancelling press came while the search let events through.
    void cancelRequested();

private:
    QWidget &window_;
    QLabel &label_;
    QList<const QWidget *> cancelOnPress_;
    bool busyCursor_ = false;
};
