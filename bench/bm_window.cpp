// Keys on the real main window, each with the events it causes processed (the
// display's repaint among them), deep in a 10 GiB file: the cursor one byte to
// the right and back, against Down on the page's last row, which steps the page
// a line as the arrow buttons do. A cursor move is not slower than a line step.
// The line step and Page Down (a page drawn and painted) also in a window of
// 3840 by 2160 with as many bytes a line as fit, and a size step of a resize.
// And Search > Find all as the user waits for it: the list of the first
// million of 6.8 million hits in the results window, its hand-overs and paints
// included, on every core.
#include "bench_support.h"

#include "app/nibbler_app.h"
#include "search/search_controller.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"
#include "view/viewport.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

/// The menu item of the window's menus named name.
QAction *menuItem(const FormMain &form, const char *name) {
    for (const QMenu *menu : form.findChildren<QMenu *>())
        for (QAction *item : menu->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
    return nullptr;
}

/// The window's size: the design's, or 3840 by 2160 with as many bytes a line
/// as fit (View > Bytes per line > Fit to window).
enum WindowSize : int64_t { Designed, FullScreen4K };

/// The program with the file open at its middle, its window shown.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<NibblerApp> app;
    FormMain *form = nullptr;
    QWidget *display = nullptr;

    explicit Window(WindowSize size = Designed) {
        app = std::make_unique<NibblerApp>(sparseBenchFile(TenGiB),
                                           dir.filePath(QStringLiteral("nibbler.INI")));
        app->setCommandLineOffset(QStringLiteral("50%"));
        form = app->mainWindow();
        form->handOverTick();
        if (size == FullScreen4K) {
            menuItem(*form, "Menu_Bytes_Fit")->trigger();
            form->resize(3840, 2160);
        }
        form->show();
        display = form->findChild<QWidget *>(QStringLiteral("Tbox"));
        display->setFocus();
        QCoreApplication::processEvents();
    }
    const Viewport &view() const { return app->scroller().viewport(); }
    void count(benchmark::State &bench) const {
        bench.counters["rows"] = view().rows();
        bench.counters["line_bytes"] = view().lineBytes();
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
    Window w(static_cast<WindowSize>(bench.range(0)));
    if (!w.app->files().document()) {
        bench.SkipWithError("the file did not open");
        return;
    }
    for (int row = 1; row < w.view().rows(); ++row) // to the page's last row
        w.press(Qt::Key_Down);
    const int64_t top = w.view().top();
    for (auto _ : bench)
        w.press(Qt::Key_Down);
    if (w.view().top() == top)
        bench.SkipWithError("Down did not step the page");
    w.count(bench);
}
BENCHMARK(BM_WindowLineStepByDown)->ArgName("fullscreen4k")->Arg(Designed)->Arg(FullScreen4K);

// Page Down and Page Up by turns: a page read, drawn and painted.
static void BM_WindowPageDownAndUp(benchmark::State &bench) {
    Window w(static_cast<WindowSize>(bench.range(0)));
    if (!w.app->files().document()) {
        bench.SkipWithError("the file did not open");
        return;
    }
    const int64_t top = w.view().top();
    bool down = true;
    for (auto _ : bench) {
        w.press(down ? Qt::Key_PageDown : Qt::Key_PageUp);
        down = !down;
    }
    if (w.view().top() != top && w.view().top() != top + w.view().pageBytes())
        bench.SkipWithError("the keys did not move a page");
    w.count(bench);
}
BENCHMARK(BM_WindowPageDownAndUp)->ArgName("fullscreen4k")->Arg(Designed)->Arg(FullScreen4K);

// One size step of a drag of the window's corner, a pixel wider and back by
// turns, with its events: the display's picture, rows and lines laid out
// again, the page read once and painted.
static void BM_WindowResizeStep(benchmark::State &bench) {
    Window w(static_cast<WindowSize>(bench.range(0)));
    if (!w.app->files().document()) {
        bench.SkipWithError("the file did not open");
        return;
    }
    const QSize size = w.form->size();
    bool wider = true;
    for (auto _ : bench) {
        w.form->resize(size + QSize(wider ? 1 : 0, 0));
        QCoreApplication::processEvents();
        wider = !wider;
    }
    w.count(bench);
}
BENCHMARK(BM_WindowResizeStep)->ArgName("fullscreen4k")->Arg(Designed)->Arg(FullScreen4K);

// Find all of "th" in 256 MiB of letters with it every 40 bytes (the file of
// BM_FindAll): the search on every core, the offsets handed over to the
// window's thread in batches, the results window's list and title filled and
// painted, until the command returns with the list whole.
static void BM_WindowFindAll(benchmark::State &bench) {
    QTemporaryDir dir;
    const QByteArray path = lettersFile(QStringLiteral("nibbler-bench-search-th-256m.txt"),
                                        int64_t(256) << 20, "th", 40);
    NibblerApp app(path, dir.filePath(QStringLiteral("nibbler.INI")));
    FormMain *form = app.mainWindow();
    form->handOverTick();
    form->show();
    QCoreApplication::processEvents();
    SearchController &search = app.search();
    search.startNewSearch();
    QAction *findAll = menuItem(*form, "Menu_Find_All");
    if (path.isEmpty() || !app.files().document() || !findAll ||
        search.begin(QStringLiteral("th"), SearchController::Mode::Character, CompareMode::Exact) !=
            SearchController::Outcome::Found) {
        bench.SkipWithError("the file did not open or holds no hit");
        return;
    }
    for (auto _ : bench) {
        findAll->trigger();
        QCoreApplication::processEvents();
    }
    bench.SetBytesProcessed(bench.iterations() * app.files().document()->length());
}
BENCHMARK(BM_WindowFindAll)->Unit(benchmark::kMillisecond)->UseRealTime();
