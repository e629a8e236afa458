#pragma once

#include <QByteArray>

#include <cstdint>

/// Where a full display line's parts lie, for labels of labelDigits digits:
/// the label, three blanks, 35 characters of hex groups (its last digit in
/// column hexEndColumn - 1), four blanks, and 16 characters from charsColumn.
constexpr int hexEndColumn(int labelDigits) {
    return labelDigits + 3 + 35;
}
/// The column of the first hex digit of byte i (0 to 15) of a line: the
/// groups of eight digits one blank apart.
constexpr int hexDigitColumn(int labelDigits, int i) {
    return labelDigits + 3 + 2 * i + i / 4;
}
constexpr int charsColumn(int labelDigits) {
    return hexEndColumn(labelDigits) + 4;
}
constexpr int displayLineChars(int labelDigits) {
    return charsColumn(labelDigits) + 16;
}

/// The most characters a display line has: one with a 16-digit label.
constexpr int MaxDisplayLineChars = displayLineChars(16);

/// How many hex digits a line's offset label has in a file of the given
/// length: as many as its last offset (length - 1) needs, six at least.
int offsetDigits(int64_t fileLength);

/// Formats one dump line: the offset label (labelDigits upper-case hex digits
/// of the 0-based offset; six for files up to 16 MiB), three blanks, 32 hex
/// digits in four groups of eight, four blanks and one character per byte. A
/// short line keeps its hex field padded to 32 digits; its character part is
/// not padded, so k bytes give labelDigits + 42 + k characters. Bytes below
/// low or above high are shown as ".".
QByteArray formatDisplayLine(int64_t offset0, const char *bytes, int count, char low = 32,
                             char high = 127, int labelDigits = 6);

/// Writes the line into out (at least MaxDisplayLineChars bytes) and returns its length.
[[nodiscard]] int formatDisplayLineInto(char *out, int64_t offset0, const char *bytes, int count,
                                        char low = 32, char high = 127, int labelDigits = 6);

/// Appends the two upper-case hex digits of byte b.
void appendHexByte(QByteArray &out, unsigned char b);

/// The label of a 0-based offset: labelDigits upper-case hex digits (6 to 16),
/// the low ones where the offset has more.
QByteArray offsetLabel(int64_t offset0, int labelDigits = 6);

/// Writes offsetLabel(offset0, labelDigits) into out and returns its end. out
/// has room for 16 characters: those after the label may be written too.
char *putOffsetLabel(char *out, int64_t offset0, int labelDigits = 6);
