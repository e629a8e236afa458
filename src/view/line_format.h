#pragma once

#include "view/char_codec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <span>

/// How a view lays out the dump lines it shows: a value that each view (the
/// display, the paper, a copy) holds for itself.
///
/// A line is the offset label (labelDigits upper-case hex digits of the
/// 0-based offset of its first byte, six for files up to 16 MiB), three
/// blanks, the bytes as pairs of upper-case hex digits in groups of
/// bytesPerGroup bytes with one blank between two groups, four blanks, and one
/// character cell per byte. In the Standard characters a cell is the byte
/// itself when it lies from PrintableLow to PrintableHigh, "." otherwise; in
/// any other encoding it is what decodeCells gives the byte (a character in
/// the cell of its first byte, "·" in the cells of its later bytes, "." for a
/// byte of no character drawn). A short line keeps its hex field padded to
/// the full line's width; its character part is not padded. Columns are
/// 0-based cells, from the label's first digit: a line's text is UTF-8, one
/// character a cell, so that outside the Standard characters a cell may take
/// more than one byte of it.
struct LineFormat {
    int bytesPerLine = 16;
    int bytesPerGroup = 4;
    int labelDigits = 6;
    char PrintableLow = 32;
    char PrintableHigh = 127;
    CharEncoding characters = CharEncoding::Standard;

    /// The column of the first hex digit of byte i of a line.
    constexpr int hexColumn(int i) const { return labelDigits + 3 + 2 * i + i / bytesPerGroup; }
    /// The column just past the last hex digit of a full line.
    constexpr int hexEndColumn() const { return hexColumn(bytesPerLine - 1) + 2; }
    /// The column of the character of byte i.
    constexpr int charColumn(int i) const { return hexEndColumn() + 4 + i; }
    /// The cells of a line of count bytes (its characters in the Standard
    /// characters, where a cell is a byte of its text).
    constexpr int lineChars(int count) const { return charColumn(count); }
    constexpr int maxLineChars() const { return lineChars(bytesPerLine); }
    /// The same format for offset labels of digits digits.
    constexpr LineFormat withLabelDigits(int digits) const {
        LineFormat format = *this;
        format.labelDigits = digits;
        return format;
    }
    /// Whether a line's characters depend on the bytes around it: a
    /// character may begin before the line or end after it.
    constexpr bool needsContext() const { return !isSingleByte(characters); }
    bool operator==(const LineFormat &) const = default;
};

/// The most bytes a line has.
inline constexpr int MaxBytesPerLine = 256;

/// The most cells a line has: MaxBytesPerLine bytes in groups of one with a
/// 16-digit label.
inline constexpr int MaxLineCells =
    LineFormat{MaxBytesPerLine, 1}.withLabelDigits(16).maxLineChars();

/// The most bytes of text a line has: its cells, a character cell taking up to
/// four bytes of UTF-8.
inline constexpr int MaxLineChars = MaxLineCells + 3 * MaxBytesPerLine;

/// Writes the line of the count bytes (at most bytesPerLine) that start at the
/// 0-based offset0 into out, which has room for MaxLineChars, and returns its
/// length in bytes. The one formatter of every dump line: the display, the
/// copies, the hit's page and the printed pages.
///
/// before and after are the bytes of the file just before and just after the
/// line, as decodeCells takes them (up to CharContextBytes of each; fewer at
/// the file's start or end): an encoding whose characters take more than one
/// byte reads them, every other one ignores them. cells, when not empty, gets
/// the line's character cells (count of them).
[[nodiscard]] int formatLine(const LineFormat &format, int64_t offset0, const char *bytes,
                             int count, char *out, QByteArrayView before = {},
                             QByteArrayView after = {}, std::span<CharCell> cells = {});
/// formatLine as a byte array.
QByteArray formatLine(const LineFormat &format, int64_t offset0, QByteArrayView bytes,
                      QByteArrayView before = {}, QByteArrayView after = {});

/// Bytes read for lines together with the context of their characters:
/// data holds lead bytes before the 0-based offset0 of the first line's first
/// byte (as many as the format needs and the file has there), the lines'
/// bytes (length of them), then the bytes after them that were read.
struct ContextBytes {
    QByteArrayView data;
    qsizetype lead = 0;
    qsizetype length = 0;
    int64_t offset0 = 0;

    /// The bytes of the lines from index start (0 is offset0's).
    const char *at(qsizetype start) const { return data.data() + lead + start; }
    /// The context before and after the count bytes from index start.
    QByteArrayView before(qsizetype start) const;
    QByteArrayView after(qsizetype start, qsizetype count) const;
};

/// How many bytes before and after a run of lines a format reads for their
/// characters: CharContextBytes for an encoding of more than one byte a
/// character, else none.
constexpr int contextBytes(const LineFormat &format) {
    return format.needsContext() ? CharContextBytes : 0;
}

/// formatLine of the count bytes from index start of run.
[[nodiscard]] int formatLine(const LineFormat &format, const ContextBytes &run, qsizetype start,
                             int count, char *out, std::span<CharCell> cells = {});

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
