// The search's full scan: a 1 GiB file in the page cache, searched from its
// first byte to its end without a hit, exactly and ignoring case. The file
// holds random letters, blanks and line ends but never "q" or "Q", the search
// text's first byte. Its path is $NIBBLER_SEARCH_BENCH_FILE, or a file in the
// temporary folder made on first use. bench/compare.sh times the same engine as
// a whole process (nibbler_search_cli) beside grep and rg.
//
// The adversarial scans: 64 MiB of one byte, searched for a long run of that
// byte followed by one it lacks, so that every position looks like a start.
//
// The backward scan: the same 1 GiB from its last byte to its first, as Find
// previous reads it. The sparse scan: 1 TiB of holes with a little data.
//
// The many-hit runs: 1 MiB where every fourth byte is the one-byte text, gone
// through by Find next, one hit at a time, and by Count, in one pass.
//
// The read scans: the exact and backward scans with the file's blocks read
// into the engine's buffer, as for a file that does not map, beside the
// others, which map a regular file's blocks.
#include "bench_support.h"

#include "search/byte_matcher.h"
#include "search/file_search.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {
constexpr int64_t OneGiB = int64_t(1) << 30;

QByteArray searchBenchFile() {
    const QByteArray fromEnvironment = qgetenv("NIBBLER_SEARCH_BENCH_FILE");
    const auto fill = [](QFile &file) {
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
    };
    if (!fromEnvironment.isEmpty())
        return benchFileAt(fromEnvironment, OneGiB, fill);
    return benchFile(QStringLiteral("nibbler-bench-search-1g.txt"), OneGiB, fill);
}

/// A file of 64 MiB holding only byte, in the temporary folder, made on first use.
QByteArray runBenchFile(char byte) {
    constexpr int64_t size = int64_t(64) << 20;
    return benchFile(QStringLiteral("nibbler-bench-search-run-%1.bin")
                         .arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')),
                     size, [byte](QFile &file) {
                         const QByteArray chunk(1 << 20, byte);
                         for (int64_t written = 0; written < size; written += chunk.size())
                             file.write(chunk);
                     });
}

/// The open file, read and never mapped.
class UnmappedFile final : public ViewedFile {
public:
    explicit UnmappedFile(std::unique_ptr<ViewedFile> inner)
        : inner_(std::move(inner)) {}
    int64_t length() override { return inner_->length(); }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        return inner_->readAt(pos, buf, n);
    }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_->nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_->nextHoleAt(pos); }

private:
    std::unique_ptr<ViewedFile> inner_;
};

enum class Blocks { AsTheFileAllows, Read };

/// The document of path, its blocks read or as the file allows; none (the
/// benchmark skipped) when the data file could not be made.
std::unique_ptr<ViewedDocument> openForSearch(benchmark::State &bench, const QByteArray &path,
                                              Blocks blocks = Blocks::AsTheFileAllows) {
    if (path.isEmpty()) {
        bench.SkipWithError("cannot make the data file");
        return nullptr;
    }
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    if (blocks == Blocks::Read)
        file = std::make_unique<UnmappedFile>(std::move(file));
    const int64_t length = file->length();
    return std::make_unique<ViewedDocument>(path, std::move(file), length);
}

ByteMatcher matcherFor(const QByteArray &text, int compareMode) {
    return ByteMatcher(text, compareMode == 1 ? ByteMatcher::CaseMode::IgnoreCase
                                              : ByteMatcher::CaseMode::Exact);
}

void runFullScan(benchmark::State &bench, const QByteArray &path, const QByteArray &text,
                 int compareMode, SearchDirection direction = SearchDirection::Forward,
                 Blocks blocks = Blocks::AsTheFileAllows) {
    const std::unique_ptr<ViewedDocument> document = openForSearch(bench, path, blocks);
    if (!document)
        return;
    const ByteMatcher matcher = matcherFor(text, compareMode);
    FileSearch search;
    UnwatchedProgress progress;
    const int64_t length = document->length();
    // The first search brings the file into the page cache.
    (void)search.find(*document, matcher, std::nullopt, direction, progress);
    for (auto _ : bench) {
        const FileSearch::Found found =
            search.find(*document, matcher, std::nullopt, direction, progress);
        if (found.hit) {
            bench.SkipWithError("the data file holds the search text");
            return;
        }
    }
    bench.SetBytesProcessed(bench.iterations() * length);
}
} // namespace

static void BM_SearchExact(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "quixotic", 0);
}
BENCHMARK(BM_SearchExact)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchExactRead(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "quixotic", 0, SearchDirection::Forward, Blocks::Read);
}
BENCHMARK(BM_SearchExactRead)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchIgnoreCase(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "QuiXotic", 1);
}
BENCHMARK(BM_SearchIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchLongText(benchmark::State &bench) {
    // 64 KiB of letters ending in the one the file lacks: no candidates, so
    // the time is that of the reads.
    QByteArray text(65536, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = "etaoinshrdlu"[i * 7 % 12];
    text.back() = 'q';
    runFullScan(bench, searchBenchFile(), text, 0);
}
BENCHMARK(BM_SearchLongText)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchAdversarialFF(benchmark::State &bench) {
    runFullScan(bench, runBenchFile('\xFF'), QByteArray(300, '\xFF') + QByteArray(1, '\0'), 0);
}
BENCHMARK(BM_SearchAdversarialFF)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchAdversarialZIgnoreCase(benchmark::State &bench) {
    runFullScan(bench, runBenchFile('z'), QByteArray(300, 'z') + 'e', 1);
}
BENCHMARK(BM_SearchAdversarialZIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchBackward(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "quixotic", 0, SearchDirection::Backward);
}
BENCHMARK(BM_SearchBackward)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchBackwardRead(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "quixotic", 0, SearchDirection::Backward, Blocks::Read);
}
BENCHMARK(BM_SearchBackwardRead)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchBackwardIgnoreCase(benchmark::State &bench) {
    runFullScan(bench, searchBenchFile(), "QuiXotic", 1, SearchDirection::Backward);
}
BENCHMARK(BM_SearchBackwardIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchBackwardAdversarialFF(benchmark::State &bench) {
    runFullScan(bench, runBenchFile('\xFF'), QByteArray(300, '\xFF') + QByteArray(1, '\0'), 0,
                SearchDirection::Backward);
}
BENCHMARK(BM_SearchBackwardAdversarialFF)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SearchSparse1TiB(benchmark::State &bench) {
    // Bytes processed are the file's: the holes are skipped.
    const QByteArray path = sparseBenchFile(int64_t(1) << 40);
    runFullScan(bench, path, "Nibbler", 1);
}
BENCHMARK(BM_SearchSparse1TiB)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
/// 1 MiB where every fourth byte is 'x' and the rest are '.', made on first use.
QByteArray hitsBenchFile() {
    constexpr int64_t size = int64_t(1) << 20;
    return benchFile(QStringLiteral("nibbler-bench-search-hits.bin"), size, [](QFile &file) {
        QByteArray chunk = QByteArrayLiteral("x...").repeated(size / 4);
        file.write(chunk);
    });
}

/// The one-byte text "x" in hitsBenchFile(), gone through by Find next's
/// search (each iteration one hit inside the kept block, its page taken from
/// the block as Find next shows it; after the last hit the search starts again
/// from the file's first byte) or counted whole by Count.
void runManyHits(benchmark::State &bench, bool count) {
    const std::unique_ptr<ViewedDocument> document = openForSearch(bench, hitsBenchFile());
    if (!document)
        return;
    const ByteMatcher matcher = matcherFor("x", 0);
    FileSearch search;
    UnwatchedProgress progress;
    std::optional<int64_t> previous;
    char page[256];
    int64_t hits = 0;
    for (auto _ : bench) {
        if (count) {
            const std::optional<int64_t> counted = search.count(*document, matcher, progress);
            if (!counted) {
                bench.SkipWithError("the count failed");
                return;
            }
            hits += *counted;
            continue;
        }
        const FileSearch::Found found =
            search.find(*document, matcher, previous, SearchDirection::Forward, progress);
        ++hits;
        previous.reset(); // on from the first byte, as a new search
        if (found.hit) {
            previous = found.hit->offset;
            const int64_t line = found.hit->offset / 16 * 16;
            benchmark::DoNotOptimize(search.copyKept(
                line, page, std::min<int64_t>(sizeof page, found.fileLength - line)));
        }
    }
    bench.SetItemsProcessed(hits);
}
} // namespace

static void BM_FindNextManyHits(benchmark::State &bench) {
    runManyHits(bench, false);
}
BENCHMARK(BM_FindNextManyHits);

static void BM_CountManyHits(benchmark::State &bench) {
    runManyHits(bench, true);
}
BENCHMARK(BM_CountManyHits)->Unit(benchmark::kMicrosecond);
