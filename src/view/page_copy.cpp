/*
 * Both copy commands pass their optional text through one helper, the only code here that touches
 * the clipboard.
 */
#include "view/page_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace {
void putOnClipboard(const std::optional<QByteArray> &text) {
    // An empty text still replaces the clipboard's contents; only a missing one skips the call.
    if (text)
        QGuiApplication::clipboard()->setText(QString::fromLatin1(*text));
}
} // namespace

void copyToClipboard(ViewState &state, MessageService &messages) {
    putOnClipboard(copyCommandText(state, messages));
}

void copySelectionToClipboard(ViewState &state, MessageService &messages, CopyFormat format) {
    putOnClipboard(selectionCopyText(state, messages, format));
}
