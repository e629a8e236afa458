/*
 * Fetches the bytes at the cursor for the inspector and brings each way of failing, thrown or not,
 * down to one error code, which a single exit reports.
 */
#include "view/cursor_bytes.h"

#include "app/error_reports.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/inspector_rows.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

BytesAtCursor CursorBytes::read(ViewState &state, MessageService &messages) {
    if (!state.fileOpen() || !state.View.FileNumber)
        return {};
    const int64_t at = state.Cursor.CursorOffset;
    int error = 0;
    try {
        const int64_t length = state.fileLength();
        if (at >= 0 && at < length) {
            // The buffer is cut to what the file still holds: at offset 97 of 100 bytes,
            // min(InspectedBytes, 3) asks for 3 at most.
            QByteArray bytes(static_cast<qsizetype>(std::min<int64_t>(InspectedBytes, length - at)),
                             '\0');
            const int64_t got = state.View.FileNumber->readAt(at, bytes.data(), bytes.size());
            // The file may have shrunk since its length was asked.
            if (got > 0) {
                bytes.resize(static_cast<qsizetype>(got));
                failureShown_ = false;
                return {BytesAtCursor::Kind::Read, bytes};
            }
        }
        // Reached without an exception, when the cursor lies outside the file or the read gave
        // nothing.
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
