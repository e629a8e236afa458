#pragma once

// What the benchmarks of a followed file share: another program's changes of
// the file through a descriptor of its own, the event loop run for a while,
// and the count of the times the program woke.

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

/// What another program does to the file.
enum class Change { Append, Rewrite, Truncate, RenameOver, Unlink };

/// A file of size bytes of 'a' at path, made afresh.
inline bool writeBytes(const QByteArray &path, int64_t size) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QByteArray(size, 'a')) == size;
}

/// Runs the event loop for ms milliseconds, on a timer of its own so that
/// none is left to fire later.
inline void runEvents(int ms) {
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(ms);
    loop.exec();
}

/// Another program's writes to the file at path, through its own descriptor.
class ForeignWriter {
public:
    explicit ForeignWriter(QByteArray path)
        : path_(std::move(path)) {}
    ~ForeignWriter() { closeWriter(); }
    ForeignWriter(const ForeignWriter &) = delete;
    ForeignWriter &operator=(const ForeignWriter &) = delete;

    const QByteArray &path() const { return path_; }
    int fd() const { return fd_; }

    /// A new file of size bytes at the path, opened for writing.
    bool fresh(int64_t size) {
        closeWriter();
        if (!writeBytes(path_, size))
            return false;
        fd_ = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0;
    }

    /// What the change needs beforehand, untimed: the file to rename over it.
    bool prepare(Change change) {
        return change != Change::RenameOver || writeBytes(sibling(), 4096);
    }

    /// The change; a rewrite writes rewritten at rewriteAt, a truncation
    /// takes the file's last byte away.
    bool make(Change change, QByteArrayView rewritten = {}, int64_t rewriteAt = 0) {
        switch (change) {
        case Change::Append:
            return ::lseek(fd_, 0, SEEK_END) >= 0 && ::write(fd_, "appended", 8) == 8;
        case Change::Rewrite:
            return ::pwrite(fd_, rewritten.data(), static_cast<size_t>(rewritten.size()),
                            rewriteAt) == rewritten.size();
        case Change::Truncate: {
            struct stat status {};
            return ::fstat(fd_, &status) == 0 && ::ftruncate(fd_, status.st_size - 1) == 0;
        }
        case Change::RenameOver:
            return ::rename(sibling().constData(), path_.constData()) == 0;
        case Change::Unlink:
            return ::unlink(path_.constData()) == 0;
        }
        return false;
    }

private:
    QByteArray sibling() const { return path_ + ".new"; }
    void closeWriter() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    QByteArray path_;
    int fd_ = -1;
};

/// Counts the timers, socket notices and queued calls the event loop hands to
/// watched and its children, or to any object without one: each is one time
/// something woke the program.
class Deliveries final : public QObject {
public:
    explicit Deliveries(const QObject *watched = nullptr)
        : watched_(watched) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Deliveries() override { QCoreApplication::instance()->removeEventFilter(this); }
    Deliveries(const Deliveries &) = delete;
    Deliveries &operator=(const Deliveries &) = delete;
    bool eventFilter(QObject *receiver, QEvent *event) override {
        const QEvent::Type type = event->type();
        const bool mine = !watched_ || receiver == watched_ || receiver->parent() == watched_;
        if (mine && (type == QEvent::Timer || type == QEvent::SockAct || type == QEvent::MetaCall))
            ++count;
        return false;
    }
    int count = 0;

private:
    const QObject *watched_;
};

/// The context switches of the calling thread so far: every time it woke.
inline long threadWakeUps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

/// The median and the longest of the latencies, as counters.
inline void reportLatencies(benchmark::State &state, std::vector<double> millis) {
    if (millis.empty())
        return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}
