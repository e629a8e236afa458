/*
 * Turns a selection of the viewed file into text for copying. selectionCopyText checks the range,
 * reads the bytes in blocks with any context their characters need, and passes both to formatCopy,
 * which picks the writer for the format. copyCommandText chooses between the selection as hex and
 * the page on view. Failures are reported through the message service and give no text, so a
 * caller never gets part of a selection.
 */
#include "view/byte_copy.h"

#include "app/error_reports.h"
#include "app/viewed_document.h"
#include "view/line_format.h"
#include "view/page_text.h"
#include "view/viewport.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {
/// The C array's values a line.
constexpr qsizetype ArrayLineValues = 12;
/// The selection is read this much at a time.
constexpr int64_t CopyBlockBytes = int64_t{1} << 20;

QByteArray hexText(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ' ';
        appendHexByte(out, static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

QByteArray cArray(QByteArrayView bytes) {
    QByteArray out = "const unsigned char data[" + QByteArray::number(bytes.size()) + "] = {\n";
    // A value takes at most six characters ("0x4E, ") and a full line adds five for its indent and
    // line feed. The last 8 cover a partial line's five and the closing "};" with its line feed.
    out.reserve(out.size() + bytes.size() * 6 + bytes.size() / ArrayLineValues * 5 + 8);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool lineStart = i % ArrayLineValues == 0;
        // With 13 bytes, value 11 ends the first line with a bare comma, and value 12 both starts
        // and ends the second line without one.
        const bool lineEnd = i % ArrayLineValues == ArrayLineValues - 1 || i + 1 == bytes.size();
        if (lineStart)
            out += "    ";
        out += "0x";
        appendHexByte(out, static_cast<unsigned char>(bytes[i]));
        if (i + 1 < bytes.size())
            out += lineEnd ? "," : ", ";
        if (lineEnd)
            out += '\n';
    }
    out += "};\n";
    return out;
}

/// The lines of run's bytes; with charactersOnly their character parts
/// alone, run together.
QByteArray displayLines(const ContextBytes &run, const LineFormat &format, bool charactersOnly) {
    QByteArray out;
    char line[MaxLineChars];
    const qsizetype step = format.bytesPerLine;
    for (qsizetype i = 0; i < run.length; i += step) {
        // The last line may be short: 20 bytes at 16 a line give counts of 16 and 4.
        const int count = static_cast<int>(std::min<qsizetype>(step, run.length - i));
        const int n = formatLine(format, run, i, count, line);
        if (charactersOnly) {
            // The label's width shifts the character column, so the column is asked of a format
            // whose digits are held to 6 to 16. Everything before it, label and hex, is left out.
            const int text = format.withLabelDigits(std::clamp(format.labelDigits, 6, 16))
                                 .charColumn(0); // a line ends in its characters
            out.append(line + text, n - text);
            continue;
        }
        out.append(line, n);
        out += '\n';
    }
    return out;
}
} // namespace

QByteArray formatCopy(CopyFormat format, QByteArrayView bytes, int64_t first0,
                      const LineFormat &lines, QByteArrayView before, QByteArrayView after) {
    // The bytes with their context, as formatLine reads them.
    QByteArray all;
    all.reserve(before.size() + bytes.size() + after.size());
    all.append(before).append(bytes).append(after);
    const ContextBytes run{all, before.size(), bytes.size(), first0};
    switch (format) {
    case CopyFormat::Hex:
        return hexText(bytes);
    case CopyFormat::Text:
        // Only the Standard characters are cut out of formatted lines; the other encodings are
        // converted straight from the bytes and their context.
        if (lines.characters != CharEncoding::Standard)
            return charactersAsUtf8(lines.characters, first0, bytes, before, after);
        return displayLines(run, lines, true);
    case CopyFormat::CArray:
        return cArray(bytes);
    case CopyFormat::Base64:
        return bytes.toByteArray().toBase64();
    case CopyFormat::HexDump:
        return displayLines(run, lines, false);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<QByteArray> selectionCopyText(ViewedDocument *document,
                                            const std::optional<ByteRange> &selection,
                                            const LineFormat &lines, CopyFormat format,
                                            MessageService &messages) {
    if (!document || !selection)
        return std::nullopt;
    const ByteRange selected = *selection;
    // Tested before the buffer is allocated, so an oversized selection costs neither memory nor a
    // read.
    if (selected.length() > MaxCopyBytes) {
        reportSelectionTooLarge(messages);
        return std::nullopt;
    }
    try {
        const int64_t length = document->length();
        // last is inclusive, so it must be below length. The throw ends in the handler below,
        // which reports it like a failed read.
        if (selected.first < 0 || selected.last >= length)
            throw std::system_error(ENODATA, std::generic_category());
        QByteArray bytes(static_cast<qsizetype>(selected.length()), '\0');
        // A selection of 2.5 MiB is read as 1, 1 and 0.5 MiB.
        for (int64_t done = 0; done < selected.length();) {
            const int64_t want = std::min(CopyBlockBytes, selected.length() - done);
            const int64_t got = document->readAt(selected.first + done, bytes.data() + done, want);
            // A short read: the file shrank since its length was asked.
            if (got < want)
                throw std::system_error(ENODATA, std::generic_category());
            done += got;
        }
        // The characters' context, where the lines' encoding needs it.
        const bool text = format == CopyFormat::Text || format == CopyFormat::HexDump;
        // Hex, C array and Base64 look at the selected bytes alone, so they ask for no context and
        // cause no further reads.
        const int context = text ? contextBytes(lines) : 0;
        QByteArray before(static_cast<qsizetype>(std::min<int64_t>(context, selected.first)), '\0');
        // Near the file's end fewer bytes follow: with length 100 and last 98 one byte is left,
        // whatever larger context was asked for.
        QByteArray after(
            static_cast<qsizetype>(std::clamp<int64_t>(length - selected.last - 1, 0, context)),
            '\0');
        if (!before.isEmpty())
            before.resize(static_cast<qsizetype>(
                document->readAt(selected.first - before.size(), before.data(), before.size())));
        // A short read here only trims the context; unlike one in the selection it is not an
        // error.
        if (!after.isEmpty())
            after.resize(static_cast<qsizetype>(
                document->readAt(selected.last + 1, after.data(), after.size())));
        return formatCopy(format, bytes, selected.first,
                          lines.withLabelDigits(offsetDigits(length)), before, after);
    } catch (const std::system_error &e) {
        reportFileIoError(messages, e.code().value());
        return std::nullopt;
    }
}

std::optional<QByteArray> copyCommandText(ViewedDocument *document,
                                          const std::optional<ByteRange> &selection,
                                          const Viewport &view, MessageService &messages) {
    // A selection that cannot be copied gives nothing; the page is not copied in its place.
    if (selection)
        return selectionCopyText(document, selection, view.format(), CopyFormat::Hex, messages);
    return pageText(document, view, messages);
}
