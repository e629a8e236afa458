// The searches on every core against the same on one thread, over files in
// the page cache:
//
// - BM_SearchEveryCore: Find from the first byte of 1 GiB of letters without
//   a hit (the file of bm_search.cpp's full scans), on range(0) threads (0:
//   one per core, 1: the caller's alone);
// - BM_FindNextNearby: Find next from hit to hit in 64 MiB of the same
//   letters with the text every 768 KiB, so that each hit lies within the
//   first MiB the search reads alone: the threads must cost it nothing;
// - BM_FindAll: Find all's list of every "th" in 256 MiB of the letters with
//   "th" every 40 bytes (6.8 million hits), the time to the full list of the
//   first million offsets and the count of the rest; and BM_FindAllZeros in
//   1 GiB of written zeros for 00, where every start is a hit.
#include "bench_support.h"

#include "search/byte_matcher.h"
#include "search/file_search.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>

namespace {
constexpr int64_t MiB = int64_t(1) << 20;

std::unique_ptr<ViewedDocument> open(benchmark::State &bench, const QByteArray &path) {
    if (path.isEmpty()) {
        bench.SkipWithError("cannot make the data file");
        return nullptr;
    }
    return openDocument(path);
}

FileSearch onThreads(int threads) {
    FileSearch search;
    FileSearch::Threads cores;
    cores.threads = threads;
    search.setThreads(cores);
    return search;
}

/// Find all's list, kept as the results window keeps it.
class KeptOffsets final : public HitSink {
public:
    void hitsFound(std::span<const int64_t> offsets, int64_t) override {
        offsets_.insert(offsets_.end(), offsets.begin(), offsets.end());
    }
    std::vector<int64_t> offsets_;
};
} // namespace

static void BM_SearchEveryCore(benchmark::State &bench) {
    const std::unique_ptr<ViewedDocument> document =
        open(bench, lettersFile(QStringLiteral("nibbler-bench-search-1g.txt"), 1024 * MiB));
    if (!document)
        return;
    const ByteMatcher matcher("quixotic", ByteMatcher::CaseMode::Exact);
    FileSearch search = onThreads(static_cast<int>(bench.range(0)));
    UnwatchedProgress progress;
    (void)search.find(*document, matcher, std::nullopt, SearchDirection::Forward, progress);
    for (auto _ : bench) {
        if (search.find(*document, matcher, std::nullopt, SearchDirection::Forward, progress).hit) {
            bench.SkipWithError("the data file holds the search text");
            return;
        }
    }
    bench.SetBytesProcessed(bench.iterations() * document->length());
}
BENCHMARK(BM_SearchEveryCore)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_FindNextNearby(benchmark::State &bench) {
    const std::unique_ptr<ViewedDocument> document =
        open(bench, lettersFile(QStringLiteral("nibbler-bench-search-nearby-64m.txt"), 64 * MiB,
                                "quixotic", 768 * 1024));
    if (!document)
        return;
    const ByteMatcher matcher("quixotic", ByteMatcher::CaseMode::Exact);
    FileSearch search = onThreads(static_cast<int>(bench.range(0)));
    UnwatchedProgress progress;
    std::optional<int64_t> previous;
    for (auto _ : bench) {
        const FileSearch::Found found =
            search.find(*document, matcher, previous, SearchDirection::Forward, progress);
        previous = found.hit ? std::optional<int64_t>(found.hit->offset) : std::nullopt;
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_FindNextNearby)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

/// Find all of text in path on range(0) threads: the offsets listed, and
/// every hit counted.
static void runFindAll(benchmark::State &bench, const QByteArray &path, const QByteArray &text) {
    const std::unique_ptr<ViewedDocument> document = open(bench, path);
    if (!document)
        return;
    const ByteMatcher matcher(text, ByteMatcher::CaseMode::Exact);
    FileSearch search = onThreads(static_cast<int>(bench.range(0)));
    UnwatchedProgress progress;
    int64_t hits = 0;
    for (auto _ : bench) {
        KeptOffsets kept;
        const std::optional<int64_t> all =
            search.findAll(*document, matcher, 1'000'000, kept, progress);
        if (!all || kept.offsets_.empty()) {
            bench.SkipWithError("Find all failed");
            return;
        }
        hits += *all;
    }
    bench.SetBytesProcessed(bench.iterations() * document->length());
    bench.SetItemsProcessed(hits);
}

static void BM_FindAll(benchmark::State &bench) {
    // "th" every 40 bytes: 6.7 million hits, and those the letters make.
    runFindAll(bench,
               lettersFile(QStringLiteral("nibbler-bench-search-th-256m.txt"), 256 * MiB, "th", 40),
               "th");
}
BENCHMARK(BM_FindAll)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_FindAllZeros(benchmark::State &bench) {
    const QByteArray path =
        benchFile(QStringLiteral("nibbler-bench-search-zeros-1g.bin"), 1024 * MiB, [](QFile &file) {
            const QByteArray chunk(MiB, '\0');
            for (int64_t w = 0; w < 1024 * MiB; w += chunk.size())
                file.write(chunk);
        });
    runFindAll(bench, path, QByteArray(1, '\0'));
}
BENCHMARK(BM_FindAllZeros)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
