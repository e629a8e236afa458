// What following the open file costs the user, in the real program (its window
// offscreen): the time from another program's change of the open file to the
// view having followed it, with the event loop running (goal 100 ms each):
//  - an append: the length label, the scroll bar's range and the page on view
//    (the file's end) show the new length;
//  - an in-place rewrite of bytes on the page on view: they are read again and
//    drawn in the hit colour;
//  - a rename over the file, an unlink: the status line says so.
// And how often the program's thread wakes while the file does not change
// (goal 0 for a local file).
#include "app/nibbler_app.h"
#include "app/viewed_document.h"
#include "view/disk_change_inks.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Change { Append, Rewrite, RenameOver, Unlink };

bool writeBytes(const QByteArray &path, int64_t size) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QByteArray(size, 'a')) == size;
}

/// Runs the event loop for ms milliseconds.
void runEvents(int ms) {
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(ms);
    loop.exec();
}

/// The program with a file of its own open and its window shown, and the
/// descriptor another program writes the file through.
class Program {
public:
    static constexpr int64_t Size = 1024 * 1024;

    Program()
        : path_(QFile::encodeName(dir_.filePath(QStringLiteral("followed.bin")))) {
        app_ = std::make_unique<NibblerApp>(QByteArray(),
                                            dir_.filePath(QStringLiteral("nibbler.INI")));
        FormMain *form = app_->mainWindow();
        form->handOverTick();
        form->show();
        lengthLabel_ = form->findChild<QLabel *>(QStringLiteral("Label5"));
        statusLine_ = form->findChild<QLabel *>(QStringLiteral("CursorLabel"));
    }
    ~Program() {
        if (writer_ >= 0)
            ::close(writer_);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /// A new file of Size bytes at the path, opened, its last page on view.
    bool fresh() {
        if (writer_ >= 0)
            ::close(writer_);
        if (!writeBytes(path_, Size))
            return false;
        writer_ = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
        app_->files().setCommandLine(path_);
        app_->files().OpenFileCommand();
        app_->scroller().viewKey(ViewKey::LastPage);
        QCoreApplication::processEvents();
        return writer_ >= 0 && document() && document()->watchedByEvents();
    }

    ViewedDocument *document() const { return app_->files().document(); }
    NibblerApp &app() { return *app_; }
    QString lengthLabel() const { return lengthLabel_->text(); }
    QString statusLine() const { return statusLine_->text(); }

    bool prepare(Change change) {
        return change != Change::RenameOver || writeBytes(sibling(), 4096);
    }

    bool make(Change change) {
        switch (change) {
        case Change::Append:
            return ::lseek(writer_, 0, SEEK_END) >= 0 && ::write(writer_, "appended", 8) == 8;
        case Change::Rewrite:
            rewriteByte_ = static_cast<char>(rewriteByte_ + 1);
            return ::pwrite(writer_, &rewriteByte_, 1, Size - 0x10) == 1;
        case Change::RenameOver:
            return ::rename(sibling().constData(), path_.constData()) == 0;
        case Change::Unlink:
            return ::unlink(path_.constData()) == 0;
        }
        return false;
    }

private:
    QByteArray sibling() const { return path_ + ".new"; }

    QTemporaryDir dir_;
    QByteArray path_;
    std::unique_ptr<NibblerApp> app_;
    QLabel *lengthLabel_ = nullptr;
    QLabel *statusLine_ = nullptr;
    int writer_ = -1;
    char rewriteByte_ = 'a';
};

/// The time from the change to the end of the last of the program's own
/// reactions to it: the listener below is connected after every part of the
/// program, which all follow a change at once, in the signal's handlers.
void BM_FollowFileLatency(benchmark::State &state, Change change) {
    Program program;
    if (!program.fresh()) {
        state.SkipWithError("cannot open the followed file");
        return;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        if (!program.prepare(change)) {
            state.SkipWithError("cannot prepare the change");
            return;
        }
        ViewedDocument *document = program.document();
        QEventLoop loop;
        QObject listener;
        Clock::time_point followed{};
        const auto done = [&] {
            followed = Clock::now();
            loop.quit();
        };
        switch (change) {
        case Change::Append:
            QObject::connect(document, &ViewedDocument::lengthChanged, &listener, done);
            break;
        case Change::Rewrite:
            QObject::connect(document, &ViewedDocument::changedInPlace, &listener, done);
            break;
        case Change::RenameOver:
            QObject::connect(&program.app().files(), &FileController::replacedOnDisk, &listener,
                             done);
            break;
        case Change::Unlink:
            QObject::connect(&program.app().files(), &FileController::deletedOnDisk, &listener,
                             done);
            break;
        }
        // A timer of the iteration's own, so that none is left to fire later.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(2000);
        const QString labelBefore = program.lengthLabel();

        const Clock::time_point start = Clock::now();
        if (!program.make(change)) {
            state.SkipWithError("the change failed");
            return;
        }
        loop.exec();
        if (followed == Clock::time_point{}) {
            state.SkipWithError("not followed within 2 s");
            return;
        }
        const double seconds = std::chrono::duration<double>(followed - start).count();
        state.SetIterationTime(seconds);
        millis.push_back(seconds * 1000);

        // Untimed: what the user sees is checked, the watcher's hold-off
        // ends, and a file renamed over or unlinked is made afresh and opened.
        const bool seen =
            change == Change::Append    ? program.lengthLabel() != labelBefore
            : change == Change::Rewrite ? !program.app().diskChanges().changed().empty()
            : change == Change::RenameOver
                ? program.statusLine() == QStringLiteral("File replaced on disk: F5 reloads it")
                : program.statusLine() == QStringLiteral("File deleted on disk");
        if (!seen) {
            state.SkipWithError("the view does not show the change");
            return;
        }
        runEvents(30);
        if ((change == Change::RenameOver || change == Change::Unlink) && !program.fresh()) {
            state.SkipWithError("cannot open the followed file again");
            return;
        }
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}
BENCHMARK_CAPTURE(BM_FollowFileLatency, append, Change::Append)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FollowFileLatency, rewrite_in_place, Change::Rewrite)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FollowFileLatency, rename_over, Change::RenameOver)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FollowFileLatency, unlink, Change::Unlink)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// Counts every timer, socket and queued call the event loop hands to any
/// object of the program: each is one time something woke the program.
class Deliveries final : public QObject {
public:
    Deliveries() { QCoreApplication::instance()->installEventFilter(this); }
    ~Deliveries() override { QCoreApplication::instance()->removeEventFilter(this); }
    Deliveries(const Deliveries &) = delete;
    Deliveries &operator=(const Deliveries &) = delete;
    bool eventFilter(QObject *, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Timer || type == QEvent::SockAct || type == QEvent::MetaCall)
            ++count;
        return false;
    }
    int count = 0;
};

long threadWakeUps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

/// Three seconds of the event loop with the file open and unchanged: the
/// events handed to the program a second, and the window thread's context
/// switches a second (every time it woke, for whatever reason).
void BM_FollowFileIdle(benchmark::State &state) {
    constexpr int IdleMs = 3000;
    Program program;
    if (!program.fresh()) {
        state.SkipWithError("cannot open the followed file");
        return;
    }
    runEvents(100); // what the open and the show left to do
    for (auto _ : state) {
        const Deliveries deliveries;
        const long before = threadWakeUps();
        const Clock::time_point start = Clock::now();
        runEvents(IdleMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        // The one timer that ends the idle time is not the program's.
        state.counters["program_wakeups_per_s"] = (deliveries.count - 1) / seconds;
        state.counters["thread_wakeups_per_s"] = double(threadWakeUps() - before) / seconds;
    }
}
BENCHMARK(BM_FollowFileIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
