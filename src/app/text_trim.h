#pragma once

#include <QByteArray>
#include <QString>

/// The text without the blanks at its end (only blanks: tabs and line breaks
/// are kept, as the fields and paths they trim may hold them).
inline QByteArray withoutTrailingBlanks(QByteArray text) {
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

inline QString withoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
