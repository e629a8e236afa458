#pragma once

#include <QByteArray>

#include <cstdint>

/// Formats one dump line: the six-digit offset label (low 24 bits of the
/// 0-based offset), three blanks, 32 hex digits in four groups of eight, four
/// blanks and one character per byte. A short line keeps its hex field padded
/// to 32 digits; its character part is not padded, so k bytes give 48 + k
/// characters. Bytes below low or above high are shown as ".".
QByteArray formatDisplayLine(int64_t offset0, const char *bytes, int count, char low = 32,
                             char high = 127);

/// Writes the line into out (at least 64 bytes) and returns its length.
int formatDisplayLineInto(char *out, int64_t offset0, const char *bytes, int count, char low = 32,
                          char high = 127);

/// The six-digit label of a 0-based offset, upper-case hex, low 24 bits.
QByteArray offsetLabel(int64_t offset0);
