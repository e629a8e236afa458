#include "view/page_text.h"

#include "app/error_reports.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/line_format.h"

#include <algorithm>
#include <system_error>

std::optional<QByteArray> pageText(ViewState &state, MessageService &messages) {
    if (!state.fileOpen())
        return std::nullopt;
    try {
        const int64_t length = state.fileLength();
        const int64_t top0 = std::max<int64_t>(state.View.PageTopOffset - 1, 0);
        if (top0 >= length)
            return std::nullopt;
        QByteArray bytes(
            static_cast<qsizetype>(std::min<int64_t>(ViewState::PageBytes, length - top0)), '\0');
        const int got =
            static_cast<int>(state.View.FileNumber->readAt(top0, bytes.data(), bytes.size()));
        const int digits = offsetDigits(length);
        QByteArray text;
        for (int i = 0; i < got; i += ViewState::LineBytes) {
            const LineFormat format{ViewState::LineBytes, 4, digits, state.Display.PrintableLow,
                                    state.Display.PrintableHigh};
            text += formatLine(
                format, top0 + i,
                QByteArrayView(bytes.constData() + i, std::min(ViewState::LineBytes, got - i)));
            text += '\n';
        }
        return text;
    } catch (const std::system_error &e) {
        reportFileIoError(messages, e.code().value());
        return std::nullopt;
    }
}
