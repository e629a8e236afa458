// The print job over a 64 MiB range whose lines are half repeats (runs of 64
// equal lines after 64 different ones), to a sink that discards its text: what
// the job itself costs per input byte, reading each line through the renderer.
// NIBBLER_BENCH_PRINT_FILE names another file to print (the comparison script
// uses it to give the job and the other dump tools the same bytes).
#include "bench_support.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "print/discarding_print_sink.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "print/print_status_panel.h"
#include "view/display_surface.h"
#include "view/renderer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

namespace {
constexpr int64_t RangeBytes = int64_t(64) * 1024 * 1024;

class NoPanel final : public PrintStatusPanel {
public:
    void showStatusPanel() override {}
    void setPercentText(const QString &) override {}
    void startProgressTimer(int) override {}
    void stopProgressTimer() override {}
    void processPendingEvents() override {}
};

/// 64 random lines, then 64 copies of the last of them, and so on.
QByteArray halfRepeatsFile() {
    const QString path = QDir::tempPath() + QStringLiteral("/nibbler-bench-print-64m.bin");
    QFile file(path);
    if (file.size() != RangeBytes) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        QRandomGenerator random(20240305);
        QByteArray block(128 * 16, '\0');
        for (int64_t done = 0; done < RangeBytes; done += block.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), 64 * 16 / 4);
            for (int i = 64; i < 128; ++i)
                std::copy_n(block.constData() + 63 * 16, 16, block.data() + i * 16);
            file.write(block);
        }
        file.close();
    }
    return QFile::encodeName(path);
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
    state.OpenFileName = path;
    state.FileNumber = PosixFileSystem().openReadOnly(path);
    state.ReadOffset = state.PageTopOffset = 1;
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
