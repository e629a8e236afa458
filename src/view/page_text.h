#pragma once

#include <QByteArray>

#include <optional>

class MessageService;
class ViewedDocument;
class Viewport;

/// The page on view as text, for the clipboard: the view's lines from its top
/// on, a page of them or fewer at the end of the file, read afresh from the
/// file and formatted as the display's lines (the offset label in the width
/// the file needs, three blanks, the hex groups, four blanks, the characters,
/// without the one-blank margin the display draws them with), each ended by a
/// line feed: UTF-8 text, as the view's characters are. Nothing when no file is open or the page
/// lies past the end; a read failure is reported as "File I/O Error" and gives nothing.
[[nodiscard]] std::optional<QByteArray> pageText(ViewedDocument *document, const Viewport &view,
                                                 MessageService &messages);
