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
#include "foreign_change.h"
#include "view/disk_change_inks.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

/// The program with a file of its own open and its window shown, and the
/// descriptor another program writes the file through.
class Program {
public:
    static constexpr int64_t Size = 1024 * 1024;

    Program()
        : writer_(QFile::encodeName(dir_.filePath(QStringLiteral("followed.bin")))) {
        app_ = std::make_unique<NibblerApp>(QByteArray(),
                                            dir_.filePath(QStringLiteral("nibbler.INI")));
        FormMain *form = app_->mainWindow();
        form->handOverTick();
        form->show();
        lengthLabel_ = form->findChild<QLabel *>(QStringLiteral("Label5"));
        statusLine_ = form->findChild<QLabel *>(QStringLiteral("CursorLabel"));
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /// A new file of Size bytes at the path, opened, its last page on view.
    bool fresh() {
        if (!writer_.fresh(Size))
            return false;
        app_->files().setCommandLine(writer_.path());
        app_->files().OpenFileCommand();
        app_->scroller().viewKey(ViewKey::LastPage);
        QCoreApplication::processEvents();
        return document() && document()->watchedByEvents();
    }

    ViewedDocument *document() const { return app_->files().document(); }
    NibblerApp &app() { return *app_; }
    QString lengthLabel() const { return lengthLabel_->text(); }
    QString statusLine() const { return statusLine_->text(); }

    bool prepare(Change change) { return writer_.prepare(change); }

    /// The change; a rewrite changes a byte on the last page, a new value each time.
    bool make(Change change) {
        if (change == Change::Rewrite)
            rewriteByte_ = static_cast<char>(rewriteByte_ + 1);
        return writer_.make(change, QByteArrayView(&rewriteByte_, 1), Size - 0x10);
    }

private:
    QTemporaryDir dir_;
    ForeignWriter writer_;
    std::unique_ptr<NibblerApp> app_;
    QLabel *lengthLabel_ = nullptr;
    QLabel *statusLine_ = nullptr;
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
        case Change::Truncate:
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
    reportLatencies(state, std::move(millis));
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
