// The file map's strip in the real main window, on the window's thread: a
// refresh (the map's snapshot taken, the strip's rows summed up and drawn,
// then painted), which the controller does at most once every
// MapController::RefreshMs while the pass runs; and a line step of the wheel
// with the strip hidden (0) and shown (1), its frame redrawn after the step.
// The file is the display's
// sparse 10 GiB file, a hole throughout: every row is hatched, pixel by pixel,
// the strip's dearest drawing.
#include "bench_support.h"

#include "app/nibbler_app.h"
#include "map/map_controller.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int WaitMs = 600000;

/// The program with the file open and the strip shown, its map made.
struct StripWindow {
    QTemporaryDir dir;
    std::unique_ptr<NibblerApp> app;

    explicit StripWindow(bool shown = true) {
        app = std::make_unique<NibblerApp>(sparseBenchFile(TenGiB),
                                           dir.filePath(QStringLiteral("nibbler.INI")));
        FormMain *form = app->mainWindow();
        form->handOverTick();
        form->show();
        if (shown) {
            app->map().mapAction()->trigger();
            app->map().map().waitForIdle(WaitMs);
        }
        QCoreApplication::processEvents();
    }

    bool ready() const {
        return app->files().document() &&
               (!app->map().strip()->isVisible() ||
                (app->map().map().snapshot().complete() && app->map().strip()->rows().count > 0));
    }
};
} // namespace

static void BM_MapStripRefresh(benchmark::State &bench) {
    StripWindow w;
    if (!w.ready()) {
        bench.SkipWithError("the file did not open, or its map was not made");
        return;
    }
    MapStrip *strip = w.app->map().strip();
    for (auto _ : bench) {
        w.app->map().refresh();
        strip->repaint();
    }
}
BENCHMARK(BM_MapStripRefresh)->Unit(benchmark::kMicrosecond);

static void BM_MapStripLineStep(benchmark::State &bench) {
    StripWindow w(bench.range(0) != 0);
    if (!w.ready()) {
        bench.SkipWithError("the file did not open, or its map was not made");
        return;
    }
    MapStrip *strip = w.app->map().strip();
    Scroller &scroller = w.app->scroller();
    bool down = true;
    for (auto _ : bench) {
        scroller.wheelLines(down ? 1 : -1);
        strip->repaint();
        down = !down;
    }
}
BENCHMARK(BM_MapStripLineStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
