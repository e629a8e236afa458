// The display's hot paths: one line step (read 16 bytes, scroll the picture
// one row, draw one row), a move of the cursor (draw again the rows it
// touches) and a whole-page redraw, deep in a 10 GiB file; and the memory
// used while paging through all of it. A cursor move is not slower than a
// line step.
#include "bench_support.h"

#include "app/message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/image_surface.h"
#include "view/renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

namespace {

struct Display {
    ViewState state;
    SilentMessages messages;
    ImageSurface surface{QSize(545, 243), ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16)};
    Renderer renderer{state, surface, messages};

    Display() {
        const QByteArray path = sparseBenchFile(TenGiB);
        state.View.OpenFileName = path;
        state.View.FileNumber = PosixFileSystem().openReadOnly(path);
        renderer.measureDisplay();
    }
};

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

static void BM_LineStep(benchmark::State &bench) {
    Display d;
    d.state.Scroll.ArrowHeld = true;
    d.state.Scroll.ScrollForward = true;
    const int64_t start = TenGiB / 2 + 1;
    d.state.View.ReadOffset = start;
    for (auto _ : bench) {
        d.state.View.ReadOffset += 16;
        if (d.state.View.ReadOffset > TenGiB - 16)
            d.state.View.ReadOffset = start;
        int count = 16;
        d.renderer.ReadAndShow(count);
        benchmark::DoNotOptimize(d.surface.image().constBits());
    }
    bench.SetBytesProcessed(bench.iterations() * 16);
}
BENCHMARK(BM_LineStep);

/// The page deep in the file, drawn once, with the cursor on its first byte.
static int64_t showCursorPage(Display &d) {
    const int64_t top0 = TenGiB / 2;
    d.state.Cursor = {top0, std::nullopt};
    d.state.View.ReadOffset = top0 + 1;
    int count = ViewState::PageBytes;
    d.renderer.ReadAndShow(count);
    return top0;
}

// The cursor one byte to the right, across the whole page and back to its
// start: one row drawn again, two where it crosses to the next line.
static void BM_CursorRight(benchmark::State &bench) {
    Display d;
    const int64_t top0 = showCursorPage(d);
    for (auto _ : bench) {
        const CursorState before = d.state.Cursor;
        d.state.Cursor.CursorOffset =
            top0 + (before.CursorOffset - top0 + 1) % ViewState::PageBytes;
        d.renderer.showCursorChange(before);
        benchmark::DoNotOptimize(d.surface.image().constBits());
    }
}
BENCHMARK(BM_CursorRight);

// Shift+End and back on a row in the middle of the page: the row's bytes
// become selected and then not, the cursor moving between its ends.
static void BM_CursorSelectsARow(benchmark::State &bench) {
    Display d;
    const int64_t row0 = showCursorPage(d) + 7 * ViewState::LineBytes;
    d.state.Cursor = {row0, std::nullopt};
    for (auto _ : bench) {
        const CursorState before = d.state.Cursor;
        if (before.Selection)
            d.state.Cursor = {row0, std::nullopt};
        else
            d.state.Cursor = {row0 + ViewState::LineBytes - 1,
                              ByteRange{row0, row0 + ViewState::LineBytes - 1}};
        d.renderer.showCursorChange(before);
        benchmark::DoNotOptimize(d.surface.image().constBits());
    }
}
BENCHMARK(BM_CursorSelectsARow);

static void BM_PageRedraw(benchmark::State &bench) {
    Display d;
    d.state.View.PageTopOffset = TenGiB - 4096 * 256 + 1;
    for (auto _ : bench) {
        d.renderer.RedrawPage();
        benchmark::DoNotOptimize(d.surface.image().constBits());
    }
    bench.SetBytesProcessed(bench.iterations() * 256);
}
BENCHMARK(BM_PageRedraw);

// Pages all over the 10 GiB file, one per MiB from the first to the last, each
// read and drawn as the scroll bar shows it: memory must stay flat.
static void BM_PageThroughTenGiB(benchmark::State &bench) {
    Display d;
    const long before = peakRssKiB();
    int64_t pages = 0;
    for (auto _ : bench) {
        for (int64_t offset = 1; offset <= TenGiB; offset += 1024 * 1024) {
            d.state.View.ReadOffset = offset;
            int count = ViewState::PageBytes;
            d.renderer.ReadAndShow(count);
            ++pages;
        }
        benchmark::DoNotOptimize(d.surface.image().constBits());
    }
    bench.counters["pages"] = static_cast<double>(pages);
    bench.counters["peak_rss_before_KiB"] = static_cast<double>(before);
    bench.counters["peak_rss_after_KiB"] = static_cast<double>(peakRssKiB());
}
BENCHMARK(BM_PageThroughTenGiB)->Iterations(1)->Unit(benchmark::kMillisecond);
