#pragma once

#include <QByteArray>

#include <optional>

struct ViewState;
class MessageService;

/// The page on view as text, for the clipboard: the lines from PageTopOffset
/// on, 16 of them or fewer at the end of the file, read afresh from the file
/// and formatted as the display line (the offset label in the width the file
/// needs, three blanks, the hex groups, four blanks, the characters, without
/// the one-blank margin the display draws them with), each ended by a line
/// feed. Nothing when no file is open or the page lies past the end; a read
/// failure is reported as "File I/O Error" and gives nothing.
[[nodiscard]] std::optional<QByteArray> pageText(ViewState &state, MessageService &messages);
