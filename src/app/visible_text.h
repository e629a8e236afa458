#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/// text for a one-line label or caption: every control character shows as a
/// visible symbol instead of acting. C0 controls and DEL become their
/// pictures (U+2400 to U+2421: a line feed shows as U+240A), C1 controls and
/// the line and paragraph separators a "\uXXXX" escape.
QString withVisibleControls(QStringView text);

/// path in single quotes for one line of a terminal: control bytes as C
/// escapes ("\n", "\t", "\x1b"), a quote or backslash escaped with a
/// backslash, and, where path is not valid UTF-8, every byte from 0x80 as
/// "\xNN" too.
QByteArray quotedForTerminal(QByteArrayView path);
