#pragma once

#include <QDate>

#include <chrono>
#include <cstdint>

/// The print job's clocks: the calendar for the date in each page header, and
/// a monotonic clock that paces the job's passes through the window's events.
class PrintClock {
public:
    virtual ~PrintClock();
    virtual QDate currentDate() = 0;
    /// A monotonic time; only differences between two readings mean anything.
    virtual std::chrono::nanoseconds now() = 0;
};

/// The system's clocks. now() is the coarse monotonic clock (a few ms of
/// resolution), which costs next to nothing to read; the date is looked up
/// at most once a second, as a lookup costs a time-zone check.
class SystemPrintClock final : public PrintClock {
public:
    QDate currentDate() override;
    std::chrono::nanoseconds now() override;

private:
    QDate date_;
    std::chrono::nanoseconds dateTakenAt_{0};
};
