#pragma once

#include <QDate>

/// The print job's calendar: the date in each page header.
class PrintClock {
public:
    virtual ~PrintClock();
    virtual QDate currentDate() = 0;
};

class SystemPrintClock final : public PrintClock {
public:
    QDate currentDate() override;
};
