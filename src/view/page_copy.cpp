#include "view/page_copy.h"

#include "view/page_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

void copyPageToClipboard(ViewState &state, MessageService &messages) {
    if (const std::optional<QByteArray> text = pageText(state, messages))
        QGuiApplication::clipboard()->setText(QString::fromLatin1(*text));
}
