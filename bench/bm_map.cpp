// The file map: the time to a whole sampled map (the map the strip shows at
// once) of a 1 TiB sparse file and of 1 GiB of random bytes; the exact pass
// over 1 GiB of random bytes in the page cache on one thread and on every
// core, with the file's blocks mapped where it maps (as the pass reads) and
// read into buffers; the time a stop takes to end a running pass. The data
// files are made in the temporary folder on first use. bench/compare.sh times
// the exact pass as a whole process (nibbler_map_cli) beside binwalk -E.
#include "bench_support.h"

#include "app/viewed_file.h"
#include "map/file_map.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {
constexpr int64_t OneGiB = int64_t(1) << 30;
constexpr int64_t OneTiB = int64_t(1) << 40;
constexpr int WaitMs = 600000;

QByteArray randomBenchFile() {
    return benchFile(QStringLiteral("nibbler-bench-map-random-1g.bin"), OneGiB, [](QFile &file) {
        uint64_t seed = 0x9E3779B97F4A7C15ULL;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int64_t written = 0; written < OneGiB; written += chunk.size()) {
            for (qsizetype i = 0; i + 8 <= chunk.size(); i += 8) {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                std::memcpy(chunk.data() + i, &seed, 8);
            }
            file.write(chunk);
        }
    });
}

/// 1 TiB of holes with 64 KiB of random bytes at its start, past 4 GiB, in its
/// middle and at its end.
QByteArray sparseMapBenchFile() {
    return benchFile(QStringLiteral("nibbler-bench-map-sparse-1t.bin"), OneTiB, [](QFile &file) {
        file.resize(OneTiB);
        QByteArray chunk(65536, Qt::Uninitialized);
        uint64_t seed = 0x243F6A8885A308D3ULL;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            chunk[i] = static_cast<char>(seed >> 56);
        }
        for (const int64_t at :
             {int64_t(0), (int64_t(4) << 30) + 12345, OneTiB / 2, OneTiB - int64_t(chunk.size())}) {
            file.seek(at);
            file.write(chunk);
        }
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
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_->nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_->nextHoleAt(pos); }
    std::unique_ptr<ViewedFile> duplicate() override {
        return std::make_unique<UnmappedFile>(inner_->duplicate());
    }

private:
    std::unique_ptr<ViewedFile> inner_;
};

enum class Blocks { AsTheFileAllows, Read };

std::unique_ptr<ViewedFile> openBenchFile(benchmark::State &bench, const QByteArray &path,
                                          Blocks blocks = Blocks::AsTheFileAllows) {
    if (path.isEmpty()) {
        bench.SkipWithError("cannot make the data file");
        return nullptr;
    }
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    if (blocks == Blocks::Read)
        return std::make_unique<UnmappedFile>(std::move(file));
    return file;
}

/// From start() to a map whose every bucket is sampled; the exact pass is
/// stopped outside the timing.
void runSampled(benchmark::State &bench, const QByteArray &path) {
    std::unique_ptr<ViewedFile> file = openBenchFile(bench, path);
    if (!file)
        return;
    FileMap map;
    for (auto _ : bench) {
        const auto began = std::chrono::steady_clock::now();
        map.start(*file);
        map.waitForSampled(WaitMs);
        const auto took = std::chrono::steady_clock::now() - began;
        bench.SetIterationTime(std::chrono::duration<double>(took).count());
        if (map.snapshot().sampledBuckets() != map.snapshot().layout().count) {
            bench.SkipWithError("the map was not sampled");
            return;
        }
        map.stop();
        map.waitForIdle(WaitMs);
    }
}

/// From start() to a map whose every bucket is exact, on threads (0: every core).
void runExact(benchmark::State &bench, Blocks blocks) {
    std::unique_ptr<ViewedFile> file = openBenchFile(bench, randomBenchFile(), blocks);
    if (!file)
        return;
    const int threads = static_cast<int>(bench.range(0));
    const int used = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    FileMap map;
    map.setThreadCount(threads);
    map.start(*file); // brings the file into the page cache
    map.waitForIdle(WaitMs);
    for (auto _ : bench) {
        map.start(*file);
        map.waitForIdle(WaitMs);
        if (!map.snapshot().complete()) {
            bench.SkipWithError("the pass did not end exact");
            return;
        }
    }
    const double bytes = static_cast<double>(bench.iterations()) * static_cast<double>(OneGiB);
    bench.SetBytesProcessed(static_cast<int64_t>(bytes));
    bench.counters["threads"] = used;
    bench.counters["bytes_per_second_per_thread"] =
        benchmark::Counter(bytes / used, benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
} // namespace

static void BM_MapSampledSparse1TiB(benchmark::State &bench) {
    runSampled(bench, sparseMapBenchFile());
}
BENCHMARK(BM_MapSampledSparse1TiB)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_MapSampledRandom1GiB(benchmark::State &bench) {
    runSampled(bench, randomBenchFile());
}
BENCHMARK(BM_MapSampledRandom1GiB)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_MapExact(benchmark::State &bench) {
    runExact(bench, Blocks::AsTheFileAllows);
}
BENCHMARK(BM_MapExact)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MapExactRead(benchmark::State &bench) {
    runExact(bench, Blocks::Read);
}
BENCHMARK(BM_MapExactRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

/// From stop() to the end of the pass's threads, the pass stopped once it has
/// made a tenth of the buckets exact, on every core.
static void BM_MapStop(benchmark::State &bench) {
    std::unique_ptr<ViewedFile> file = openBenchFile(bench, randomBenchFile());
    if (!file)
        return;
    FileMap map;
    for (auto _ : bench) {
        map.start(*file);
        while (map.running() && map.snapshot().exactBuckets() < MapBuckets::MaxBuckets / 10)
            std::this_thread::yield();
        const auto began = std::chrono::steady_clock::now();
        map.stop();
        map.waitForIdle(WaitMs);
        const auto took = std::chrono::steady_clock::now() - began;
        bench.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}
BENCHMARK(BM_MapStop)->Unit(benchmark::kMillisecond)->UseManualTime();
