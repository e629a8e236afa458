#pragma once

#include <QString>

/// What the print job asks of the window it runs in: the status panel with its
/// percentage, the progress timer, and passes through the pending events.
class PrintStatusPanel {
public:
    virtual ~PrintStatusPanel();
    /// Hides and tags every control, then shows Label3, Label4 ("0%") and
    /// Print_Canx, bevels the two labels and repaints at once.
    virtual void showStatusPanel() = 0;
    /// Label4's caption, repainted at once.
    virtual void setPercentText(const QString &text) = 0;
    /// Timer1, whose ticks call PrintJob::Timer1Tick.
    virtual void startProgressTimer(int intervalMs) = 0;
    virtual void stopProgressTimer() = 0;
    /// Lets pending events (timer ticks, the cancel click) be processed once;
    /// the job does so every PrintJob::EventInterval.
    virtual void processPendingEvents() = 0;
};
