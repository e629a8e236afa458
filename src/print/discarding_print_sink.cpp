/*
 * Tallies text instead of printing it: UTF-16 units for QString, bytes for Latin-1, plus ended
 * lines.
 */
#include "print/discarding_print_sink.h"

void DiscardingPrintSink::print(const QString &text, LineEnd end) {
    characters += text.size();
    if (end == LineEnd::Yes)
        ++lines;
}

void DiscardingPrintSink::printLatin1(QByteArrayView text, LineEnd end) {
    characters += text.size();
    if (end == LineEnd::Yes)
        ++lines;
}
