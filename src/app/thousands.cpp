/*
 * Formats a number with grouped digits, changing a copy of the locale, not the caller's.
 */
#include "app/thousands.h"

QString groupThousands(int64_t value, const QLocale &locale) {
    if (value == 0)
        return {};
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qlonglong>(value));
}
