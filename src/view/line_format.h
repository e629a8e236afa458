#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

/// How a view lays out the dump lines it shows: a value that each view (the
/// display, the paper, a copy) holds for itself.
///
/// A line is the offset label (labelDigits upper-case hex digits of the
/// 0-based offset of its first byte, six for files up to 16 MiB), three
/// blanks, the bytes as pairs of upper-case hex digits in groups of
/// bytesPerGroup bytes with one blank between two groups, four blanks, and one
/// character per byte: the byte itself when it lies from PrintableLow to
/// PrintableHigh, "." otherwise. A short line keeps its hex field padded to
/// the full line's width; its character part is not padded. Columns are
/// 0-based, from the label's first digit.
struct LineFormat {
    int bytesPerLine = 16;
    int bytesPerGroup = 4;
    int labelDigits = 6;
    char PrintableLow = 32;
    char PrintableHigh = 127;

    /// The column of the first hex digit of byte i of a line.
    constexpr int hexColumn(int i) const { return labelDigits + 3 + 2 * i + i / bytesPerGroup; }
    /// The column just past the last hex digit of a full line.
    constexpr int hexEndColumn() const { return hexColumn(bytesPerLine - 1) + 2; }
    /// The column of the character of byte i.
    constexpr int charColumn(int i) const { return hexEndColumn() + 4 + i; }
    /// The characters of a line of count bytes.
    constexpr int lineChars(int count) const { return charColumn(count); }
    constexpr int maxLineChars() const { return lineChars(bytesPerLine); }
    /// The same format for offset labels of digits digits.
    constexpr LineFormat withLabelDigits(int digits) const {
        LineFormat format = *this;
        format.labelDigits = digits;
        return format;
    }
    bool operator==(const LineFormat &) const = default;
};

/// The most characters a line of the formats in use has: 16 bytes in groups of
/// four with a 16-digit label.
inline constexpr int MaxLineChars = LineFormat{}.withLabelDigits(16).maxLineChars();

/// Writes the line of the count bytes (at most bytesPerLine) that start at the
/// 0-based offset0 into out, which has room for MaxLineChars, and returns its
/// length. The one formatter of every dump line: the display, the copies, the
/// hit's page and the printed pages.
[[nodiscard]] int formatLine(const LineFormat &format, int64_t offset0, const char *bytes,
                             int count, char *out);
/// formatLine as a byte array.
QByteArray formatLine(const LineFormat &format, int64_t offset0, QByteArrayView bytes);

/// How many hex digits a line's offset label has in a file of the given
/// length: as many as its last offset (length - 1) needs, six at least.
int offsetDigits(int64_t fileLength);

/// Appends the two upper-case hex digits of byte b.
void appendHexByte(QByteArray &out, unsigned char b);

/// The label of a 0-based offset: labelDigits upper-case hex digits (6 to 16),
/// the low ones where the offset has more.
QByteArray offsetLabel(int64_t offset0, int labelDigits = 6);

/// Writes offsetLabel(offset0, labelDigits) into out and returns its end. out
/// has room for 16 characters: those after the label may be written too.
char *putOffsetLabel(char *out, int64_t offset0, int labelDigits = 6);
