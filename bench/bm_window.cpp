// Keys on the real main window, each with the events it causes processed (the
// display's repaint among them), deep in a 10 GiB file: the cursor one byte to
// the right and back, against Down on the page's last row, which steps the page
// a line as the arrow buttons do. A cursor move is not slower than a line step.
#include "bench_support.h"

#include "app/nibbler_app.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

/// The program with the file open at its middle, its window shown.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<NibblerApp> app;
    QWidget *display = nullptr;

    Window() {
        app = std::make_unique<NibblerApp>(sparseBenchFile(TenGiB),
                                           dir.filePath(QStringLiteral("nibbler.INI")));
        app->setCommandLineOffset(QStringLiteral("50%"));
        FormMain *form = app->mainWindow();
        form->handOverTick();
        form->show();
        display = form->findChild<QWidget *>(QStringLiteral("Tbox"));
        display->setFocus();
        QCoreApplication::processEvents();
    }

    /// The key as the display gets it, and every event that follows.
    void press(Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(display, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(display, &up);
        QCoreApplication::processEvents();
    }
};
} // namespace

static void BM_WindowCursorRightAndLeft(benchmark::State &bench) {
    Window w;
    if (!w.app->files().document()) {
        bench.SkipWithError("the file did not open");
        return;
    }
    bool right = true;
    for (auto _ : bench) {
        w.press(right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
    }
}
BENCHMARK(BM_WindowCursorRightAndLeft);

static void BM_WindowLineStepByDown(benchmark::State &bench) {
    Window w;
    if (!w.app->files().document()) {
        bench.SkipWithError("the file did not open");
        return;
    }
    for (int row = 0; row < 15; ++row) // to the page's last row
        w.press(Qt::Key_Down);
    const int64_t top = w.app->scroller().viewport().top();
    for (auto _ : bench)
        w.press(Qt::Key_Down);
    if (w.app->scroller().viewport().top() == top)
        bench.SkipWithError("Down did not step the page");
}
BENCHMARK(BM_WindowLineStepByDown);
