/*
 * Checks the cursor against the document's current length, reads what lies there, and turns a
 * failure into one report. A good read clears failureShown_, which arms the report again.
 */
#include "view/cursor_bytes.h"

#include "app/error_reports.h"
#include "app/viewed_document.h"
#include "view/inspector_rows.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

BytesAtCursor CursorBytes::read(ViewedDocument *document, int64_t cursor,
                                MessageService &messages) {
    if (!document)
        return {};
    const int64_t at = cursor;
    int error = 0;
    try {
        const int64_t length = document->length();
        if (at >= 0 && at < length) {
            // The check above leaves at least one byte to ask for: with length 100 and cursor 97,
            // at most 3.
            QByteArray bytes(static_cast<qsizetype>(std::min<int64_t>(InspectedBytes, length - at)),
                             '\0');
            const int64_t got = document->readAt(at, bytes.data(), bytes.size());
            // The file may have shrunk since its length was asked.
            if (got > 0) {
                bytes.resize(static_cast<qsizetype>(got));
                failureShown_ = false;
                return {BytesAtCursor::Kind::Read, bytes};
            }
        }
        // Reached when the cursor is outside the file or the read gave no bytes; an exception
        // brings its own code instead.
        error = ENODATA;
    } catch (const std::system_error &e) {
        error = e.code().value();
    }
    if (!failureShown_) {
        failureShown_ = true;
        reportFileIoError(messages, error);
    }
    return {BytesAtCursor::Kind::Failed, {}};
}
