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
        if (top0 >= length)
            return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(std::min(view.pageBytes(), length - top0)), '\0');
        const int got = static_cast<int>(document->readAt(top0, bytes.data(), bytes.size()));
        const LineFormat format = view.format().withLabelDigits(offsetDigits(length));
        const int line = format.bytesPerLine;
        QByteArray text;
        for (int i = 0; i < got; i += line) {
            text += formatLine(format, top0 + i,
                               QByteArrayView(bytes.constData() + i, std::min(line, got - i)));
            text += '\n';
        }
        return text;
    } catch (const std::system_error &e) {
        reportFileIoError(messages, e.code().value());
        return std::nullopt;
    }
}
