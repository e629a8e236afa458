#pragma once

#include <QString>

#include <cstdint>

class MessageService;

// Every error and warning box of the program, each with its text, style and
// title in one place. Each gives the one beep before its box.

/// A read of the open file failed: "File I/O Error" and the system's reason.
void reportFileIoError(MessageService &messages, int errorCode);
/// The file could not be opened: "Cannot open", the path, a blank line, the reason.
void reportCannotOpen(MessageService &messages, const QString &shownPath, int errorCode);
/// The same with the reason in words, where no system error names it.
void reportCannotOpen(MessageService &messages, const QString &shownPath, const QString &reason);
/// The file chosen holds no byte.
void reportFileLengthZero(MessageService &messages);
/// A go-to offset that is no offset of the file.
void reportInvalidOffset(MessageService &messages);
/// Search text in hex mode that is no row of hex byte values.
void reportHexValueInvalid(MessageService &messages);
/// A search that found no more hits.
void reportSearchUnsuccessful(MessageService &messages);
/// The answer of a count: "No occurrence", "1 occurrence", "14,501,213
/// occurrences" (the digits grouped as the file length label groups them).
void reportOccurrences(MessageService &messages, int64_t count);
/// A print range's start or end box that holds no hex value.
void reportStartingOffsetHexInvalid(MessageService &messages);
void reportEndingOffsetHexInvalid(MessageService &messages);
/// A print range that does not lie within the file, start before end.
void reportInvalidPrintRange(MessageService &messages);
/// A selection longer than a copy takes (16 MiB).
void reportSelectionTooLarge(MessageService &messages);
/// A print job that ended early, with why.
void reportPrintFailure(MessageService &messages, const QString &errorText);
