/*
 * Turns the page on view into text with a single read that also takes context bytes on either side
 * where the format needs them. The context only helps to format characters cut by the page's
 * edges; lines start at page bytes alone.
 */
#include "view/page_text.h"

#include "app/error_reports.h"
#include "app/viewed_document.h"
#include "view/line_format.h"
#include "view/viewport.h"

#include <algorithm>
#include <system_error>

std::optional<QByteArray> pageText(ViewedDocument *document, const Viewport &view,
                                   MessageService &messages) {
    if (!document)
        return std::nullopt;
    try {
        const int64_t length = document->length();
        const int64_t top0 = std::max<int64_t>(view.top(), 0);
        // An empty file ends here too, and past this point length - top0 is above zero.
        if (top0 >= length)
            return std::nullopt;
        const LineFormat format = view.format().withLabelDigits(offsetDigits(length));
        // The page's bytes and, where its characters need them, those around it.
        const int64_t page = std::min(view.pageBytes(), length - top0);
        const int64_t lead = std::min<int64_t>(contextBytes(format), top0);
        const int64_t trail = std::clamp<int64_t>(length - top0 - page, 0, contextBytes(format));
        QByteArray bytes(static_cast<qsizetype>(lead + page + trail), '\0');
        const int64_t read = document->readAt(top0 - lead, bytes.data(), bytes.size());
        // The read count includes the lead, so it is taken off: with lead 3, page 256 and 103
        // bytes read, got is 100, or at 16 bytes a line six full lines and one of 4.
        const int got = static_cast<int>(std::clamp<int64_t>(read - lead, 0, page));
        bytes.resize(static_cast<qsizetype>(std::max<int64_t>(read, 0)));
        const ContextBytes run{bytes, static_cast<qsizetype>(lead), got, top0};
        const int line = format.bytesPerLine;
        QByteArray text;
        char out[MaxLineChars];
        for (int i = 0; i < got; i += line) {
            text.append(out, formatLine(format, run, i, std::min(line, got - i), out));
            text += '\n';
        }
        return text;
    } catch (const std::system_error &e) {
        reportFileIoError(messages, e.code().value());
        return std::nullopt;
    }
}
