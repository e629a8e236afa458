/*
 * Prints a whole file in one of two ways, by clicking through the real dialog into a PDF sink or
 * by running the print job alone into a discarding sink. Either way the file is opened first, and
 * a failed open and a message shown while printing end up in the same string. That string decides
 * the outcome: while it is empty the run counts as a success.
 */
#include "print_program.h"

#include "bench_support.h"

#include "app/message_service.h"
#include "print/discarding_print_sink.h"
#include "print/form_print.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "print/print_range.h"
#include "print/printer_sink.h"
#include "view/viewport.h"

#include <QAbstractButton>
#include <QTimer>

#include <exception>
#include <memory>

namespace {
/// Keeps the first message instead of showing a box.
class FirstMessage final : public MessageService {
public:
    void beep() override {}
    int MBox3DShow(const QString &text, int, const QString &title) override {
        // The separator keeps this from staying empty even when title and text are, so a blank
        // message still counts as an error.
        if (first.isEmpty())
            first = title + QStringLiteral(": ") + text;
        return IdOk;
    }
    QString first;
};

/// The viewed file, and the page on view at its start.
struct OpenFile {
    explicit OpenFile(const QByteArray &path) {
        try {
            document = openDocument(path);
        } catch (const std::exception &e) {
            // The exception ends here and document stays null, so callers must check the message
            // before using it.
            messages.first = QStringLiteral("cannot open: ") + QString::fromLocal8Bit(e.what());
        }
    }
    PrintOutcome outcome() {
        PrintOutcome result;
        result.error = messages.first;
        // The length is read only without an error, because document is null after a failed open.
        if (result.ok())
            result.bytes = document->length();
        return result;
    }

    FirstMessage messages;
    std::unique_ptr<ViewedDocument> document;
    Viewport view;
};
} // namespace

PrintOutcome printWholeFileThroughDialog(const QByteArray &path, const QString &pdfPath) {
    OpenFile file(path);
    if (!file.messages.first.isEmpty())
        return file.outcome();
    SystemPrintClock clock;
    FormPrint dialog(
        *file.document, file.view, file.messages,
        [pdfPath] { return PrinterSink::openPdfFile(pdfPath, PrintJob::PrintedLinesPerPage); },
        clock);
    // The user's clicks, once the dialog's event loop runs (the job runs inside it).
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QAbstractButton *>(QStringLiteral("Opt_File"))->click();
        dialog.findChild<QAbstractButton *>(QStringLiteral("Button_OK"))->click();
    });
    dialog.exec();
    return file.outcome();
}

PrintOutcome printWholeFileDiscarding(const QByteArray &path) {
    OpenFile file(path);
    if (!file.messages.first.isEmpty())
        return file.outcome();
    const int64_t length = file.document->length();
    // An empty file has no last byte: length - 1 below would be -1.
    if (length == 0)
        return {0, QStringLiteral("the file is empty")};
    const int digits = offsetDigits(length);
    // The end is inclusive: 256 bytes give 0 to 255, once as hex text and once as numbers.
    const PrintRangeState range{length, hexOffset(0, digits), hexOffset(length - 1, digits), 0,
                                length - 1};
    NoPanel panel;
    SystemPrintClock clock;
    PrintJob job(*file.document, LineFormat{}, file.messages, panel, clock, range,
                 [] { return std::make_unique<DiscardingPrintSink>(); });
    job.PrintRange();
    return file.outcome();
}
