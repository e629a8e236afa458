#include "print/print_sink.h"

PrintError::PrintError(const QString &text)
    : std::runtime_error(text.toStdString())
    , text_(text) {}

PrintSink::~PrintSink() = default;

void PrintSink::printLatin1(QByteArrayView text, LineEnd end) {
    print(QString::fromLatin1(text), end);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps the hook
void PrintSink::setWaitHook(PrintWaitHook) {}
