/*
 * Prints a whole file in one of two ways, through the real dialog into a PDF or through the bare
 * job into a sink that drops the text, and tells what came of it. Both ways open the file with
 * OpenFile, give up if that left a message, and run the job to its end. The job and the opening
 * report into the same message slot, and the outcome is read from it last.
 */
#include "print_program.h"

#include "bench_support.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "print/discarding_print_sink.h"
#include "print/form_print.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "print/print_range.h"
#include "print/printer_sink.h"
#include "view/renderer.h"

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
        // An empty first means nothing was reported yet, so later boxes leave it alone. Title
        // "Error!" and text "File Length is zero" are kept as "Error!: File Length is zero".
        if (first.isEmpty())
            first = title + QStringLiteral(": ") + text;
        return IdOk;
    }
    QString first;
};

/// The viewed file and the renderer the print job reads its lines through.
struct OpenFile {
    explicit OpenFile(const QByteArray &path) {
        renderer.measureDisplay();
        try {
            openViewedFile(st, path);
        } catch (const std::exception &e) {
            messages.first = QStringLiteral("cannot open: ") + QString::fromLocal8Bit(e.what());
        }
    }
    // The byte count is the file's length, not a tally of what the sink took, and stays 0 once a
    // message exists.
    PrintOutcome outcome() {
        PrintOutcome result;
        result.error = messages.first;
        if (result.ok())
            result.bytes = st.fileLength();
        return result;
    }

    ViewState st;
    FirstMessage messages;
    NullSurface surface;
    // Declared last: members are constructed in declaration order, and this initialiser uses the
    // three above.
    Renderer renderer{st, surface, messages};
};
} // namespace

PrintOutcome printWholeFileThroughDialog(const QByteArray &path, const QString &pdfPath) {
    OpenFile file(path);
    if (!file.messages.first.isEmpty())
        return file.outcome();
    SystemPrintClock clock;
    FormPrint dialog(
        file.st, file.renderer, file.messages,
        [pdfPath] { return PrinterSink::openPdfFile(pdfPath, PrintJob::PrintedLinesPerPage); },
        clock);
    // The user's clicks, once the dialog's event loop runs (the job runs inside it).
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The range choice has to be in place before the OK click that acts on it.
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
    const int64_t length = file.st.fileLength();
    // Without a last byte the range end below would be -1.
    if (length == 0)
        return {0, QStringLiteral("the file is empty")};
    const int digits = offsetDigits(length);
    // Both ends are included: 4096 bytes print from 0 to 4095, hex FFF.
    const PrintRangeState range{length, hexOffset(0, digits), hexOffset(length - 1, digits), 1,
                                length};
    NoPanel panel;
    SystemPrintClock clock;
    PrintJob job(file.st, file.renderer, file.messages, panel, clock, range,
                 [] { return std::make_unique<DiscardingPrintSink>(); });
    job.PrintRange();
    return file.outcome();
}
