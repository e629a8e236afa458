#pragma once

#include <QByteArray>

#include <cstdint>

class MessageService;
class ViewedDocument;

/// What the inspector found at the cursor.
struct BytesAtCursor {
    enum class Kind {
        NoFile, ///< no file is open
        Read,   ///< bytes holds up to 8 bytes from the cursor on
        Failed, ///< the read failed or the file ends before the cursor now
    };
    Kind kind = Kind::NoFile;
    QByteArray bytes;
};

/// Reads the bytes the inspector shows: up to 8 from the cursor's 0-based
/// offset in the open file, fewer where the file ends, its length asked afresh. A
/// read that fails, and a file truncated under the cursor (it now ends at or
/// before the cursor: "No data available"), are reported as "File I/O Error"
/// with the system's description. The report is given once for a run of
/// failures: the next failure after a good read is reported again, so that
/// cursor keys held over an unreadable file do not open a box for every byte.
class CursorBytes {
public:
    BytesAtCursor read(ViewedDocument *document, int64_t cursor, MessageService &messages);

private:
    bool failureShown_ = false;
};
