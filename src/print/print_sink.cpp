#include "print/print_sink.h"

#include "view/line_format.h"

PrintError::PrintError(const QString &text)
    : std::runtime_error(text.toStdString())
    , text_(text) {}

PrintSink::~PrintSink() = default;

void PrintSink::printLatin1(QByteArrayView text, LineEnd end) {
    print(QString::fromLatin1(text), end);
}

void PrintSink::printDumpLine(int x, const DumpLine &line) {
    char text[MaxLineChars];
    const int chars = formatDumpLine(text, line);
    setCurrentX(x);
    printLatin1(QByteArrayView(text, chars), LineEnd::Yes);
}

int formatDumpLine(char *out, const DumpLine &line) {
    return formatLine(line.format, line.offset0, line.bytes, line.count, out);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps the hook
void PrintSink::setWaitHook(PrintWaitHook) {}
