#include "print/print_clock.h"

#include <time.h>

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
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
