// BM_PrintRange: the print job over a 64 MiB range whose lines are half
// repeats (runs of 64 equal lines after 64 different ones), to a sink that
// discards its text: what the job itself costs per input byte, reading each
// line through the renderer. NIBBLER_BENCH_PRINT_FILE names another file to
// print.
//
// BM_PrintRealProgram: the job as the program runs it, over 64 MiB of random
// bytes: the print dialog shown in the application (on the platform the
// benchmark runs on, offscreen by default), its events processed as the job
// goes, and the real printer sink writing a PDF file in the temporary folder.
#include "bench_support.h"
#include "print_program.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "print/discarding_print_sink.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "view/display_surface.h"
#include "view/renderer.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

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
    ViewState state;
    openViewedFile(state, path);
    SilentMessages messages;
    NullSurface surface;
    Renderer renderer(state, surface, messages);
    NoPanel panel;
    SystemPrintClock clock;
    const int64_t length = state.fileLength();
    PrintRangeState range{length, QStringLiteral("000000"),
                          QString::number(length - 1, 16).toUpper(), 1, length};
    int64_t lines = 0;
    PrintJob job(state, renderer, messages, panel, clock, range,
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
