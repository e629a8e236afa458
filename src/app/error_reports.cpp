/*
 * Holds the wording, title and style of the program's messages, so that callers name just the
 * event and pass its details. Most reports go through exclamation; those with a fixed heading and
 * a separate error text go to reportError, and the few with another style call showMessage
 * directly. Nothing is kept between calls: the MessageService comes in with each one.
 */
#include "app/error_reports.h"

#include "app/app_identity.h"
#include "app/message_service.h"
#include "app/thousands.h"

namespace {
// Fixes the style and leaves the title to the caller, since an unsuccessful search is titled as a
// warning and not as an error.
void exclamation(MessageService &messages, const QString &text, const QString &title) {
    showMessage(messages, text, StyleExclamation, title);
}

QString errorTitle() {
    return QStringLiteral("Error!");
}
} // namespace

void reportFileIoError(MessageService &messages, int errorCode) {
    reportError(messages, QStringLiteral("File I/O Error"), ErrorText(errorCode));
}

// Turns the code into its text and hands over to the overload below, so both forms show the same
// layout.
void reportCannotOpen(MessageService &messages, const QString &shownPath, int errorCode) {
    reportCannotOpen(messages, shownPath, ErrorText(errorCode));
}

// The two line breaks leave an empty line between the path and the reason.
void reportCannotOpen(MessageService &messages, const QString &shownPath, const QString &reason) {
    exclamation(messages,
                QStringLiteral("Cannot open ") + shownPath + QStringLiteral("\r\n\r\n") + reason,
                errorTitle());
}

void reportFileLengthZero(MessageService &messages) {
    showMessage(messages, QStringLiteral("File Length is zero"), StyleStop, errorTitle());
}

void reportInvalidOffset(MessageService &messages) {
    exclamation(messages, QStringLiteral("Invalid offset value"), errorTitle());
}

void reportHexValueInvalid(MessageService &messages) {
    exclamation(messages, QStringLiteral("Hex value invalid"), errorTitle());
}

void reportSearchUnsuccessful(MessageService &messages) {
    exclamation(messages, QStringLiteral("Search Unsuccessful"), QStringLiteral("Warning!"));
}

// Zero and one have wordings of their own; any other count is grouped by thousands and takes the
// plural. The title is the program's name, as a count is a result and not an error.
void reportOccurrences(MessageService &messages, int64_t count) {
    const QString text = count == 0   ? QStringLiteral("No occurrence")
                         : count == 1 ? QStringLiteral("1 occurrence")
                                      : groupThousands(count) + QStringLiteral(" occurrences");
    showMessage(messages, text, StyleInfo, QString::fromLatin1(AppName));
}

void reportStartingOffsetHexInvalid(MessageService &messages) {
    exclamation(messages, QStringLiteral("Starting offset hex value invalid"), errorTitle());
}

void reportEndingOffsetHexInvalid(MessageService &messages) {
    exclamation(messages, QStringLiteral("Ending offset hex value invalid"), errorTitle());
}

void reportInvalidPrintRange(MessageService &messages) {
    exclamation(messages, QStringLiteral("Invalid starting and/or ending offset value(s)"),
                errorTitle());
}

// The 16 MiB is plain text here, not taken from a constant: a change of the copy limit has to be
// repeated in this message.
void reportSelectionTooLarge(MessageService &messages) {
    exclamation(messages, QStringLiteral("Selection too large to copy (at most 16 MiB)"),
                errorTitle());
}

// Takes the error as finished text, where reportFileIoError takes a code and looks its text up.
void reportPrintFailure(MessageService &messages, const QString &errorText) {
    reportError(messages, QStringLiteral("Error while printing..."), errorText);
}
