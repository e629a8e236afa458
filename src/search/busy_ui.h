#pragma once

#include <QString>

/// What a long operation asks of the window while it runs: the busy pointer,
/// its progress text on the busy label (Label6), and a pass of pending events
/// so that the window stays responsive and a cancel can arrive. The operation
/// itself offers the cancel.
class BusyUi {
public:
    virtual ~BusyUi() = default;

    /// The hourglass pointer for the whole screen.
    virtual void setBusyCursor(bool busy) = 0;
    /// Label6, the progress label, repainted at once.
    virtual void setSearchLabelVisible(bool visible) = 0;
    virtual void setSearchLabelText(const QString &text) = 0;
    /// Lets pending events be processed once.
    virtual void processPendingEvents() = 0;
};
