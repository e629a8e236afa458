#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/// text for a one-line label or caption: every control character shows as a
/// C-style escape instead of acting ("\n", "\r", "\t", "\x1b" for the other
/// C0 controls and DEL, "\u0085" for C1 controls and the line and paragraph
/// separators). Fonts seldom have the control pictures (U+2400...), so the
/// escapes are made of plain letters.
QString withVisibleControls(QStringView text);

/// a path's bytes for a label, the caption or a message: its runs of valid
/// UTF-8 decoded, their control characters visible as withVisibleControls
/// shows them, and every byte of a sequence that is not valid UTF-8 as "\xNN"
/// (lower-case hex), so that a name in another encoding shows what it holds
/// instead of replacement characters.
QString visiblePath(QByteArrayView path);

/// path in single quotes for one line of a terminal: control bytes escaped as
/// above, a quote or backslash escaped with a backslash, and, where path is
/// not valid UTF-8 or a byte belongs to a C1 control, every such byte from
/// 0x80 as "\xNN" too.
QByteArray quotedForTerminal(QByteArrayView path);
