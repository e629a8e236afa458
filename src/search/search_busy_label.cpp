/*
 * Passes a search's busy state on to the application cursor, the label and the input gate.
 */
#include "search/search_busy_label.h"

#include "view/search_input_gate.h"

#include <QApplication>
#include <QLabel>

SearchBusyLabel::SearchBusyLabel(QWidget &window, QLabel &label,
                                 QList<const QWidget *> cancelOnPress)
    : window_(window)
    , label_(label)
    , cancelOnPress_(std::move(cancelOnPress)) {}

void SearchBusyLabel::setBusyCursor(bool busy) {
    // Qt stacks override cursors, so a repeated call would leave one set and restore out of
    // balance.
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void SearchBusyLabel::setSearchLabelVisible(bool visible) {
    label_.setVisible(visible);
    emit shownChanged(visible);
    // Paints at once, as a running search may not return to the event loop soon.
    label_.repaint();
}

void SearchBusyLabel::setSearchLabelText(const QString &text) {
    label_.setText(text);
}

void SearchBusyLabel::processPendingEvents() {
    SearchInputGate gate(
        window_, [this] { emit cancelRequested(); }, cancelOnPress_);
    gate.processEvents();
}
