#include "print/print_range.h"

int offsetDigits(int64_t fileLen) {
    int digits = 0;
    for (auto last = static_cast<uint64_t>(fileLen > 0 ? fileLen - 1 : 0); last != 0; last >>= 4)
        ++digits;
    return digits < 6 ? 6 : digits;
}

QString hexOffset(int64_t offset0, int digits) {
    return QString::number(static_cast<qulonglong>(offset0), 16)
        .toUpper()
        .rightJustified(digits, QLatin1Char('0'));
}
