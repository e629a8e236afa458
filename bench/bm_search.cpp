// The search's full scan: a 1 GiB file in the page cache, searched from its
// first byte to its end without a hit, exactly and ignoring case. The file
// holds random letters, blanks and line ends but never "q" or "Q", the search
// text's first byte. Its path is $NIBBLER_SEARCH_BENCH_FILE, or a file in the
// temporary folder made on first use. bench/compare.sh times the same engine as
// a whole process (nibbler_search_cli) beside grep and rg.
#include "bench_support.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "search/search_engine.h"
#include "view/display_surface.h"
#include "view/renderer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {
constexpr int64_t OneGiB = int64_t(1) << 30;

QByteArray searchBenchFile() {
    const QByteArray fromEnvironment = qgetenv("NIBBLER_SEARCH_BENCH_FILE");
    const QByteArray path =
        !fromEnvironment.isEmpty()
            ? fromEnvironment
            : QFile::encodeName(QDir::tempPath() + QStringLiteral("/nibbler-bench-search-1g.txt"));
    QFile file(QFile::decodeName(path));
    if (file.size() == OneGiB)
        return path;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    static constexpr char letters[] = "abcdefghijklmnoprstuvwxyzABCDEFGHIJKLMNOPRSTUVWXYZ  ";
    constexpr int letterCount = sizeof(letters) - 1;
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int64_t written = 0; written < OneGiB; written += chunk.size()) {
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            chunk[i] = i % 80 == 79 ? '\n' : letters[(seed >> 32) % letterCount];
        }
        file.write(chunk);
    }
    return path;
}

void runFullScan(benchmark::State &bench, const QByteArray &text, int compareMode) {
    const QByteArray path = searchBenchFile();
    if (path.isEmpty()) {
        bench.SkipWithError("cannot make the data file");
        return;
    }
    ViewState st;
    SilentMessages messages;
    NullSurface surface;
    NullViewerUi ui;
    Renderer renderer(st, surface, messages);
    SearchEngine engine(st, renderer, messages, ui);
    renderer.measureDisplay();
    st.OpenFileName = path;
    st.FileNumber = PosixFileSystem().openReadOnly(path);
    st.ReadOffset = 1;
    st.SearchText = text;
    st.SearchCompareMode = compareMode;
    const int64_t length = st.fileLength();

    st.SearchPos = 0;
    engine.SearchFile(); // brings the file into the page cache
    for (auto _ : bench) {
        st.SearchPos = 0;
        engine.SearchFile();
        if (st.SearchFound) {
            bench.SkipWithError("the data file holds the search text");
            return;
        }
    }
    bench.SetBytesProcessed(bench.iterations() * length);
}
} // namespace

static void BM_SearchExact(benchmark::State &bench) {
    runFullScan(bench, "quixotic", 0);
}
BENCHMARK(BM_SearchExact)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchIgnoreCase(benchmark::State &bench) {
    runFullScan(bench, "QuiXotic", 1);
}
BENCHMARK(BM_SearchIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();
