// What following a file costs the user: the time from another program's change
// of the open file (an append, an in-place rewrite, a truncation, a rename over
// it, an unlink) to the watcher's signal, with the event loop running (goal
// 100 ms each); how many signals a stream of appends makes, and how late the
// last one comes; and how often the watcher wakes the program while the file
// does not change (goal 0 for a local file).
#include "app/file_watcher.h"
#include "app/viewed_file.h"
#include "foreign_change.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// A watched file in a folder of its own, and another program's writer.
class Watched {
public:
    static constexpr int64_t Size = 1024 * 1024;

    Watched()
        : writer_(QFile::encodeName(dir_.filePath(QStringLiteral("watched.bin")))) {}
    ~Watched() { watcher.stop(); }
    Watched(const Watched &) = delete;
    Watched &operator=(const Watched &) = delete;

    /// A new file of Size bytes at the path, opened and watched.
    bool fresh() {
        if (!writer_.fresh(Size))
            return false;
        std::unique_ptr<ViewedFile> opened = PosixFileSystem().openReadOnly(writer_.path());
        watcher.watch(writer_.path(), *opened);
        file_ = std::move(opened);
        return true;
    }

    /// What the change needs beforehand, untimed.
    bool prepare(Change change) { return writer_.prepare(change); }
    bool make(Change change) { return writer_.make(change, "rewritten", 4096); }

    int writer() const { return writer_.fd(); }
    FileWatcher watcher;

private:
    QTemporaryDir dir_;
    ForeignWriter writer_;
    std::unique_ptr<ViewedFile> file_;
};

/// The time from the change to the signal, each change on a watcher that is
/// no longer holding off after the last one.
void BM_FileWatcherLatency(benchmark::State &state, Change change) {
    Watched watched;
    if (!watched.fresh()) {
        state.SkipWithError("cannot make the watched file");
        return;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        if (!watched.prepare(change)) {
            state.SkipWithError("cannot prepare the change");
            return;
        }
        QEventLoop loop;
        QObject listener;
        Clock::time_point told{};
        const auto tell = [&] {
            told = Clock::now();
            loop.quit();
        };
        FileWatcher *watcher = &watched.watcher;
        QObject::connect(watcher, &FileWatcher::grew, &listener, tell);
        QObject::connect(watcher, &FileWatcher::shrank, &listener, tell);
        QObject::connect(watcher, &FileWatcher::changedInPlace, &listener, tell);
        QObject::connect(watcher, &FileWatcher::replaced, &listener, tell);
        QObject::connect(watcher, &FileWatcher::deleted, &listener, tell);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);

        const Clock::time_point start = Clock::now();
        if (!watched.make(change)) {
            state.SkipWithError("the change failed");
            return;
        }
        loop.exec();
        if (told == Clock::time_point{}) {
            state.SkipWithError("no signal within 2 s");
            return;
        }
        const double seconds = std::chrono::duration<double>(told - start).count();
        state.SetIterationTime(seconds);
        millis.push_back(seconds * 1000);

        // Untimed: the hold-off ends, and a file renamed over or unlinked is
        // made afresh and watched again.
        runEvents(FileWatcher::HoldOffMs + 10);
        if ((change == Change::RenameOver || change == Change::Unlink) && !watched.fresh()) {
            state.SkipWithError("cannot make the watched file again");
            return;
        }
    }
    reportLatencies(state, std::move(millis));
}
BENCHMARK_CAPTURE(BM_FileWatcherLatency, append, Change::Append)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileWatcherLatency, rewrite_in_place, Change::Rewrite)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileWatcherLatency, truncate, Change::Truncate)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileWatcherLatency, rename_over, Change::RenameOver)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileWatcherLatency, unlink, Change::Unlink)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A writer appends 64 bytes every millisecond for about a second while the
/// event loop runs: how many grew signals that makes a second, and how long
/// after the last append its length is told.
void BM_FileWatcherAppendStream(benchmark::State &state) {
    constexpr int Appends = 1000;
    constexpr int64_t Chunk = 64;
    Watched watched;
    for (auto _ : state) {
        if (!watched.fresh()) {
            state.SkipWithError("cannot make the watched file");
            return;
        }
        const int64_t finalLength = Watched::Size + Appends * Chunk;
        QEventLoop loop;
        QObject listener;
        int grewSignals = 0;
        Clock::time_point toldLast{};
        QObject::connect(&watched.watcher, &FileWatcher::grew, &listener, [&](int64_t length) {
            ++grewSignals;
            if (length == finalLength) {
                toldLast = Clock::now();
                loop.quit();
            }
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        std::atomic<int64_t> lastWriteNs{0};
        const Clock::time_point start = Clock::now();
        std::thread writer([&] {
            const QByteArray chunk(Chunk, 's');
            const int fd = watched.writer();
            for (int i = 0; i < Appends; ++i) {
                lastWriteNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  Clock::now().time_since_epoch())
                                  .count();
                if (::lseek(fd, 0, SEEK_END) < 0 || ::write(fd, chunk.constData(), Chunk) != Chunk)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        loop.exec();
        writer.join();
        if (toldLast == Clock::time_point{}) {
            state.SkipWithError("the final length was not told within 10 s");
            return;
        }
        const double seconds = std::chrono::duration<double>(toldLast - start).count();
        state.SetIterationTime(seconds);
        const Clock::time_point lastWrite{std::chrono::nanoseconds(lastWriteNs.load())};
        state.counters["signals_per_s"] = grewSignals / seconds;
        state.counters["last_append_told_after_ms"] =
            std::chrono::duration<double, std::milli>(toldLast - lastWrite).count();
        runEvents(FileWatcher::HoldOffMs + 10);
    }
}
BENCHMARK(BM_FileWatcherAppendStream)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// The file told by its length alone, as a disk is: what the watcher polls.
class LengthOnly final : public ViewedFile {
public:
    explicit LengthOnly(std::unique_ptr<ViewedFile> file)
        : file_(std::move(file)) {}
    int64_t length() override { return file_->length(); }
    [[nodiscard]] int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        return file_->readAt(pos, buf, n);
    }

private:
    std::unique_ptr<ViewedFile> file_;
};

enum class Watch { Events, Poll };

/// Three seconds of the event loop while the watched file does not change:
/// the events handed to the watcher a second, and the window thread's context
/// switches a second (every wake-up of the thread, the watcher's or not).
void BM_FileWatcherIdle(benchmark::State &state, Watch how) {
    constexpr int IdleMs = 3000;
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("idle.bin")));
    if (!writeBytes(path, 4096)) {
        state.SkipWithError("cannot make the watched file");
        return;
    }
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    if (how == Watch::Poll)
        file = std::make_unique<LengthOnly>(std::move(file));
    FileWatcher watcher;
    watcher.watch(path, *file);
    const bool polled = watcher.method() == FileWatcher::Method::Poll;
    if (polled != (how == Watch::Poll)) {
        state.SkipWithError("the watcher did not choose the expected method");
        return;
    }
    for (auto _ : state) {
        const Deliveries deliveries(&watcher);
        const long before = threadWakeUps();
        const Clock::time_point start = Clock::now();
        runEvents(IdleMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["watcher_wakeups_per_s"] = deliveries.count / seconds;
        state.counters["thread_wakeups_per_s"] = double(threadWakeUps() - before) / seconds;
    }
}
BENCHMARK_CAPTURE(BM_FileWatcherIdle, local_file_by_events, Watch::Events)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileWatcherIdle, disk_by_poll, Watch::Poll)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
