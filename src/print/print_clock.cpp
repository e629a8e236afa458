/*
 * Reads the system's date and coarse clock; a kept date is reused for a second, so it can outlast
 * midnight that long.
 */
#include "print/print_clock.h"

#include "app/coarse_clock.h"

PrintClock::~PrintClock() = default;

QDate SystemPrintClock::currentDate() {
    const std::chrono::nanoseconds at = now();
    if (!date_.isValid() || at - dateTakenAt_ >= std::chrono::seconds(1)) {
        date_ = QDate::currentDate();
        dateTakenAt_ = at;
    }
    return date_;
}

std::chrono::nanoseconds SystemPrintClock::now() {
    return coarseMonotonicNow();
}
