#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

/// How the inspector reads a value of more than one byte.
enum class ByteOrder { LittleEndian, BigEndian };

/// One line of the data inspector: what the bytes are read as, and the value.
struct InspectorRow {
    QString name;
    QString value;
    bool operator==(const InspectorRow &) const = default;
};

/// The most bytes a row reads.
inline constexpr int InspectedBytes = 8;

/// The inspector's rows for the bytes at the cursor (up to 8; fewer at the end
/// of the file), in this order:
///   binary            the 8 bits of the first byte, the highest first
///   int8 ... uint64   the first 1, 2, 4 or 8 bytes as integers, in decimal
///   float32, float64  the shortest text that reads back as the same value;
///                     "NaN" for every NaN (sign and payload not shown),
///                     "Infinity" and "-Infinity"
///   UTF-8             the code point of the sequence that starts at the
///                     first byte, "U+00E9 é" (the character left out where it
///                     does not print, "U+000A"), or "invalid": overlong forms,
///                     surrogates, code points past U+10FFFF, stray
///                     continuation bytes and a sequence the end of the file
///                     cuts are invalid. Byte order does not apply.
///   Unix time 32-bit  the first 4 bytes as a signed count of seconds since
///                     1970-01-01 00:00:00 UTC, "2026-12-24 21:48:18 UTC", up
///                     to 0x7FFFFFFF (2038-01-19 03:14:07 UTC); the negative
///                     counts (0x80000000 and above, times before 1970) are
///                     "out of range", being far likelier other data than a
///                     time stamp
/// A row whose type needs more bytes than there are shows an em dash; no bytes
/// at all (a failed read) give an em dash in every row.
std::vector<InspectorRow> inspectorRows(QByteArrayView bytes, ByteOrder order);

/// The rows with no file open: every name, every value empty.
std::vector<InspectorRow> blankInspectorRows();

/// The rows as text for the clipboard: "name: value", each line ended by a
/// line feed.
QString inspectorText(const std::vector<InspectorRow> &rows);
