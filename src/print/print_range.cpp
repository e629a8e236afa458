/*
 * Pads an offset's upper-case hexadecimal text without ever cutting a longer number.
 */
#include "print/print_range.h"

QString hexOffset(int64_t offset0, int digits) {
    return QString::number(static_cast<qulonglong>(offset0), 16)
        .toUpper()
        .rightJustified(digits, QLatin1Char('0'));
}
