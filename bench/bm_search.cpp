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
//
// The masked scans: the matcher alone (no blocks, no file search) over the
// same 1 GiB mapped whole, for a plain text of 4 to 300 bytes beginning with
// "q" (BM_SearchMatcherPlain) and for the same text with some of its bytes or
// digits free (BM_SearchMasked: the "q" kept; BM_SearchMaskedRarestFree: the
// "q" free too, so that the filter takes commoner bytes), every hit gone
// through forwards (find) and backwards (findLast); count() is find() from
// hit to hit. And the 64 MiB of FF for the run of FF before a 00, plain and
// with free bytes, where the filter's first two bytes are everywhere.
//
// The run counts: Count of 00, 00 00 and eight 00 over 1 GiB of written
// zeros, where every start is a hit.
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

namespace {
/// A text of length bytes not in searchBenchFile(): "q" and letters.
QByteArray plainText(int64_t length) {
    QByteArray text = "quixotic jukebox";
    while (text.size() < length)
        text += "etaoinshrdlu"[text.size() * 7 % 12];
    return text.left(length);
}

/// Its masks: every fourth byte from the third on free, the second byte's
/// low digit free; with rarestFree the first byte (the "q") free too.
QByteArray textMasks(qsizetype length, bool rarestFree) {
    QByteArray masks(length, '\xFF');
    for (qsizetype i = 2; i < length; i += 4)
        masks[i] = 0;
    if (length > 1)
        masks[1] = '\xF0';
    if (rarestFree)
        masks[0] = 0;
    return masks;
}

enum class Way { Forward, Backward };

/// Every hit of matcher in the file at path, mapped, from its first byte on
/// (find from each hit on) or from its last back (findLast); bytes processed
/// are the file's.
void runMatcherScan(benchmark::State &bench, const QByteArray &path, const ByteMatcher &matcher,
                    Way way) {
    QFile file(QFile::decodeName(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        bench.SkipWithError("cannot make the data file");
        return;
    }
    const int64_t length = file.size();
    const auto *bytes = reinterpret_cast<const char *>(file.map(0, length));
    if (!bytes) {
        bench.SkipWithError("cannot map the data file");
        return;
    }
    const auto scan = [&] {
        int64_t hits = 0;
        if (way == Way::Forward) {
            for (int64_t at = matcher.find(bytes, length, 0); at >= 0;
                 at = matcher.find(bytes, length, at + 1))
                ++hits;
        } else {
            for (int64_t at = matcher.findLast(bytes, length, length); at >= 0;
                 at = matcher.findLast(bytes, length, at))
                ++hits;
        }
        return hits;
    };
    scan(); // maps the file's pages
    int64_t hits = 0;
    for (auto _ : bench)
        hits += scan();
    bench.SetBytesProcessed(bench.iterations() * length);
    bench.counters["hits"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(bench.iterations()));
}

void maskedArgs(benchmark::internal::Benchmark *b) {
    for (const int way : {0, 1})
        for (const int length : {4, 8, 16, 64, 300})
            b->Args({length, way});
    b->ArgNames({"bytes", "backward"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

Way wayOf(const benchmark::State &bench) {
    return bench.range(1) ? Way::Backward : Way::Forward;
}

/// A run of FF before a 00, which the file of FF lacks.
QByteArray ffRunText() {
    return QByteArray(300, '\xFF') + QByteArray(1, '\0');
}
} // namespace

static void BM_SearchMatcherPlain(benchmark::State &bench) {
    const ByteMatcher matcher(plainText(bench.range(0)), ByteMatcher::CaseMode::Exact);
    runMatcherScan(bench, searchBenchFile(), matcher, wayOf(bench));
}
BENCHMARK(BM_SearchMatcherPlain)->Apply(maskedArgs);

static void BM_SearchMasked(benchmark::State &bench) {
    const ByteMatcher matcher(plainText(bench.range(0)), textMasks(bench.range(0), false));
    runMatcherScan(bench, searchBenchFile(), matcher, wayOf(bench));
}
BENCHMARK(BM_SearchMasked)->Apply(maskedArgs);

static void BM_SearchMaskedRarestFree(benchmark::State &bench) {
    const ByteMatcher matcher(plainText(bench.range(0)), textMasks(bench.range(0), true));
    runMatcherScan(bench, searchBenchFile(), matcher, wayOf(bench));
}
BENCHMARK(BM_SearchMaskedRarestFree)->Apply(maskedArgs);

static void BM_SearchMatcherPlainFF(benchmark::State &bench) {
    const ByteMatcher matcher(ffRunText(), ByteMatcher::CaseMode::Exact);
    runMatcherScan(bench, runBenchFile('\xFF'), matcher, wayOf(bench));
}
BENCHMARK(BM_SearchMatcherPlainFF)
    ->Args({301, 0})
    ->Args({301, 1})
    ->ArgNames({"bytes", "backward"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_SearchMaskedFF(benchmark::State &bench) {
    const ByteMatcher matcher(ffRunText(), textMasks(ffRunText().size(), false));
    runMatcherScan(bench, runBenchFile('\xFF'), matcher, wayOf(bench));
}
BENCHMARK(BM_SearchMaskedFF)
    ->Args({301, 0})
    ->Args({301, 1})
    ->ArgNames({"bytes", "backward"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {
/// 1 GiB of zeros, written (no holes), in the temporary folder, made on first use.
QByteArray zerosBenchFile() {
    return benchFile(QStringLiteral("nibbler-bench-search-zeros-1g.bin"), OneGiB, [](QFile &file) {
        const QByteArray chunk(1 << 20, '\0');
        for (int64_t written = 0; written < OneGiB; written += chunk.size())
            file.write(chunk);
    });
}
} // namespace

/// Count of range(0) zero bytes over zerosBenchFile(): every start a hit; on
/// range(1) threads (0: one per core).
static void BM_CountZeroRuns(benchmark::State &bench) {
    const std::unique_ptr<ViewedDocument> document = openForSearch(bench, zerosBenchFile());
    if (!document)
        return;
    const ByteMatcher matcher = matcherFor(QByteArray(bench.range(0), '\0'), 0);
    FileSearch search;
    FileSearch::Threads threads;
    threads.threads = static_cast<int>(bench.range(1));
    search.setThreads(threads);
    UnwatchedProgress progress;
    const int64_t length = document->length();
    (void)search.count(*document, matcher, progress); // brings the file into the page cache
    int64_t hits = 0;
    for (auto _ : bench) {
        const std::optional<int64_t> counted = search.count(*document, matcher, progress);
        if (!counted || *counted != length - bench.range(0) + 1) {
            bench.SkipWithError("the count is wrong");
            return;
        }
        hits += *counted;
    }
    bench.SetBytesProcessed(bench.iterations() * length);
    bench.SetItemsProcessed(hits);
}
BENCHMARK(BM_CountZeroRuns)
    ->ArgsProduct({{1, 2, 8}, {1, 0}})
    ->ArgNames({"zeros", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
