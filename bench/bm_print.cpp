// BM_PrintRange: the print job over a 64 MiB range whose lines are half
// repeats (runs of 64 equal lines after 64 different ones), to a sink that
// discards its text: what the job itself costs per input byte, reading its
// lines in blocks ahead and formatting them. NIBBLER_BENCH_PRINT_FILE names
// another file to print.
//
// BM_PrintRealProgram: the job as the program runs it, over 64 MiB of random
// bytes: the print dialog shown in the application (on the platform the
// benchmark runs on, offscreen by default), its events processed as the job
// goes, and the real printer sink writing a PDF file in the temporary folder.
//
// BM_PdfLinesOnTheJobsThread: a million dump lines (the job's calls, the lines
// made beforehand) into a PDF file: arg 0, a PdfWriter that makes the document
// and writes the file on the job's thread; arg 1, the PDF file's PrinterSink,
// which makes and writes it on threads of its own. The CPU column is the job's
// thread's: what is left there for the job to wait on, beside making lines.
#include "bench_support.h"
#include "print_program.h"

#include "app/message_service.h"
#include "print/discarding_print_sink.h"
#include "print/pdf_writer.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "print/printer_sink.h"
#include "view/line_format.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int64_t RangeBytes = int64_t(64) * 1024 * 1024;

/// 64 random lines, then 64 copies of the last of them, and so on.
QByteArray halfRepeatsFile() {
    return benchFile(QStringLiteral("nibbler-bench-print-64m.bin"), RangeBytes, [](QFile &file) {
        QRandomGenerator random(20240305);
        QByteArray block(128 * 16, '\0');
        for (int64_t done = 0; done < RangeBytes; done += block.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), 64 * 16 / 4);
            for (int i = 64; i < 128; ++i)
                std::copy_n(block.constData() + 63 * 16, 16, block.data() + i * 16);
            file.write(block);
        }
    });
}

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

static void BM_PrintRange(benchmark::State &bench) {
    const QByteArray given = qgetenv("NIBBLER_BENCH_PRINT_FILE");
    const QByteArray path = given.isEmpty() ? halfRepeatsFile() : given;
    const std::unique_ptr<ViewedDocument> document = openDocument(path);
    SilentMessages messages;
    NoPanel panel;
    SystemPrintClock clock;
    const int64_t length = document->length();
    PrintRangeState range{length, QStringLiteral("000000"),
                          QString::number(length - 1, 16).toUpper(), 0, length - 1};
    int64_t lines = 0;
    PrintJob job(*document, LineFormat{}, messages, panel, clock, range,
                 [&lines] { return std::make_unique<DiscardingPrintSink>(); });
    const long rssBefore = peakRssKiB();
    for (auto _ : bench) {
        job.PrintRange();
        ++lines;
    }
    bench.SetBytesProcessed(bench.iterations() * length);
    bench.counters["peak_rss_growth_KiB"] = static_cast<double>(peakRssKiB() - rssBefore);
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_PrintRange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {
constexpr int64_t RealProgramBytes = int64_t(64) * 1024 * 1024;

/// Random bytes, made once in the temporary folder.
QByteArray randomFile(int64_t length) {
    return benchFile(
        QStringLiteral("nibbler-bench-random-%1.bin").arg(length), length, [length](QFile &file) {
            QRandomGenerator random(20261224);
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (int64_t done = 0; done < length; done += block.size()) {
                random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
                file.write(block);
            }
        });
}
} // namespace

static void BM_PrintRealProgram(benchmark::State &bench) {
    const QByteArray path = randomFile(RealProgramBytes);
    if (path.isEmpty()) {
        bench.SkipWithError("cannot make the data file");
        return;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    int64_t printed = 0;
    for (auto _ : bench) {
        const PrintOutcome outcome = printWholeFileThroughDialog(path, pdf);
        if (!outcome.ok()) {
            bench.SkipWithError(qPrintable(outcome.error));
            return;
        }
        printed += outcome.bytes;
    }
    bench.SetBytesProcessed(printed);
    bench.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
BENCHMARK(BM_PrintRealProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

namespace {
constexpr int PdfLines = 1 << 20;
constexpr int LinesPerPage = 56;

/// The calls the print job makes for PdfLines dump lines of random bytes
/// (4096 lines over and over), pages and headers included, on to.
template <typename Sink> void printDumpLines(Sink &to, const std::vector<QByteArray> &lines) {
    to.setFontBold(false);
    to.setFontSize(12);
    for (int i = 0; i < PdfLines; ++i) {
        if (i % LinesPerPage == 0) {
            if (i > 0)
                to.newPage();
            to.setFontBold(true);
            to.print(QStringLiteral("Nibbler: "), LineEnd::No);
            to.setFontBold(false);
            to.print(QStringLiteral("/tmp/nibbler-bench-random.bin"), LineEnd::No);
            to.setCurrentX(8000);
            to.print(QStringLiteral("12-24-2026   Page ") + QString::number(i / LinesPerPage + 1),
                     LineEnd::Yes);
        }
        to.setCurrentX(1152);
        to.printLatin1(lines[static_cast<size_t>(i) % lines.size()], LineEnd::Yes);
    }
}

std::vector<QByteArray> randomDumpLines() {
    QRandomGenerator random(20261225);
    std::vector<QByteArray> lines;
    char bytes[16];
    for (int i = 0; i < 4096; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(bytes), 4);
        lines.push_back(formatLine(LineFormat{}, int64_t(i) * 16, QByteArrayView(bytes, 16)));
    }
    return lines;
}
} // namespace

static void BM_PdfLinesOnTheJobsThread(benchmark::State &bench) {
    const bool threaded = bench.range(0) == 1;
    const std::vector<QByteArray> lines = randomDumpLines();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    const PrintPage page = PrinterSink::pdfFilePage();
    for (auto _ : bench) {
        if (threaded) {
            auto sink = PrinterSink::openPdfFile(pdf, PrintJob::PrintedLinesPerPage);
            printDumpLines(*sink, lines);
            sink->endDoc();
        } else {
            const int fd = ::open(QFile::encodeName(pdf).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            PdfWriter writer(page, PrintJob::PrintedLinesPerPage, [fd](std::string_view bytes) {
                for (size_t done = 0; done < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0)
                        return;
                    done += static_cast<size_t>(n);
                }
            });
            printDumpLines(writer, lines);
            writer.finish();
            ::close(fd);
        }
        QFile::remove(pdf);
    }
    bench.SetItemsProcessed(bench.iterations() * PdfLines);
}
BENCHMARK(BM_PdfLinesOnTheJobsThread)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
