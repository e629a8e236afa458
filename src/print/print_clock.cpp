#include "print/print_clock.h"

PrintClock::~PrintClock() = default;

QDate SystemPrintClock::currentDate() {
    return QDate::currentDate();
}
