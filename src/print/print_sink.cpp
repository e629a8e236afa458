/*
 * Supplies the sink's default text path: a dump line is formatted on the stack, positioned, then
 * passed through printLatin1 to the virtual print, so a sink need only implement print and
 * setCurrentX to show it.
 */
#include "print/print_sink.h"

#include "view/display_line.h"

PrintError::PrintError(const QString &text)
    : std::runtime_error(text.toStdString())
    , text_(text) {}

PrintSink::~PrintSink() = default;

void PrintSink::printLatin1(QByteArrayView text, LineEnd end) {
    print(QString::fromLatin1(text), end);
}

void PrintSink::printDumpLine(int x, const DumpLine &line) {
    char text[MaxDisplayLineChars];
    // The returned length bounds the view, so the buffer needs no terminator.
    const int chars = formatDumpLine(text, line);
    setCurrentX(x);
    printLatin1(QByteArrayView(text, chars), LineEnd::Yes);
}

int formatDumpLine(char *out, const DumpLine &line) {
    return formatDisplayLineInto(out, line.offset0, line.bytes, line.count, line.low, line.high,
                                 line.labelDigits);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps the hook
void PrintSink::setWaitHook(PrintWaitHook) {}
