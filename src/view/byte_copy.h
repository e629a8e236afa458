#pragma once

#include "view/cursor_state.h"
#include "view/line_format.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

class MessageService;
class ViewedDocument;
class Viewport;

/// The texts the selected bytes are copied as (Edit > Copy as).
enum class CopyFormat { Hex, Text, CArray, Base64, HexDump };

/// The longest selection that is copied: 16 MiB.
constexpr int64_t MaxCopyBytes = int64_t{16} * 1024 * 1024;

/// The bytes as text in format; first0 is the 0-based offset of the first
/// byte, before and after the bytes of the file around them (as decodeCells
/// takes them: what the characters of an encoding of more than one byte a
/// character need, fewer at the file's ends).
///  - Hex: upper-case pairs, one blank between, no line end ("4E 69 62").
///  - Text: the characters the character column shows, as UTF-8: in the
///    Standard characters each byte as formatLine shows it (format's
///    printable range, every other byte "."), in another encoding its
///    characters (charactersAsUtf8: "." for a byte of no character, nothing
///    for a character's later bytes).
///  - CArray: "const unsigned char data[N] = {" (N in decimal), then lines of
///    twelve values "0x4E" indented by four blanks, each value followed by
///    ", " within a line and "," at a line's end, the very last value without
///    a comma; then "};". Every line, the last one too, ends with a line feed.
///  - Base64: RFC 4648 with "=" padding, no line breaks.
///  - HexDump: the lines of lines (formatLine, labels of lines.labelDigits
///    digits) from the first byte on, labelled with their offsets, each ended
///    by a line feed.
/// The texts are ASCII, but for Text and HexDump outside the Standard
/// characters, which are UTF-8.
QByteArray formatCopy(CopyFormat format, QByteArrayView bytes, int64_t first0,
                      const LineFormat &lines = {}, QByteArrayView before = {},
                      QByteArrayView after = {});

/// The selected bytes read from the open document (with the bytes around them
/// that lines' characters need) and formatted in format, the lines as lines
/// lays them out (labels as the file's length needs).
/// Nothing when no file is open or nothing is selected; a selection longer
/// than MaxCopyBytes is reported ("Selection too large to copy") before
/// anything is read. A failing read is reported as "File I/O Error"; so is a
/// file that no longer holds every selected byte (it shrank under the
/// selection), with ENODATA's text: what is copied is the whole selection or
/// nothing.
[[nodiscard]] std::optional<QByteArray>
selectionCopyText(ViewedDocument *document, const std::optional<ByteRange> &selection,
                  const LineFormat &lines, CopyFormat format, MessageService &messages);

/// Edit > Copy: the selection as hex; without a selection the page on view
/// (pageText).
[[nodiscard]] std::optional<QByteArray> copyCommandText(ViewedDocument *document,
                                                        const std::optional<ByteRange> &selection,
                                                        const Viewport &view,
                                                        MessageService &messages);
