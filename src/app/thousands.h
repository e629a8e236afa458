#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

/// value in digits grouped in thousands with locale's separator, whatever
/// the locale says about grouping: "1,234,567" in the C locale. Zero gives an
/// empty text, as the designed "###,###" patterns show no digit for it.
QString groupThousands(int64_t value, const QLocale &locale = QLocale::c());
