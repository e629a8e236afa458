// The display's hot paths: one line step (read a line, scroll the picture
// one row, draw one row), a move of the cursor (draw again the rows it
// touches) and a whole-page redraw, deep in a 10 GiB file; and the memory
// used while paging through all of it. A cursor move is not slower than a
// line step. The line step and the page redraw also at the rows and bytes a
// line of a display that fills a 3840 by 2160 screen, on a picture that size.
#include "bench_support.h"

#include "app/message_service.h"
#include "app/viewed_document.h"
#include "view/display_layout.h"
#include "view/image_surface.h"
#include "view/renderer.h"
#include "view/viewport.h"

#include <QFontMetrics>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

namespace {

/// The display's size, rows and bytes a line: the design's, and a display
/// that fills a 3840 by 2160 screen (the window less its labels, scroll bar
/// and bottom band), with as many rows and bytes a line as fit it in the
/// design's font (7 by 15 pixels: 138 rows of 160 bytes).
enum DisplaySize : int64_t { Designed, FullScreen4K };

struct Display {
    SilentMessages messages;
    ImageSurface surface;
    Viewport viewport;
    Renderer renderer{viewport, surface, messages};
    std::unique_ptr<ViewedDocument> document = openDocument(sparseBenchFile(TenGiB));

    explicit Display(DisplaySize size = Designed)
        : surface(pictureSize(size), ImageSurface::fittingFixedFont(QSize(545, 243), 65, 16)) {
        if (size == FullScreen4K) {
            const int advance = QFontMetrics(surface.font()).horizontalAdvance(QLatin1Char('0'));
            DisplayChoices fit;
            fit.bytesPerLine = DisplayChoices::FitToWindow;
            const DisplayShape shape = displayShape(fit, surface.width(), surface.height(), advance,
                                                    surface.textHeight(), offsetDigits(TenGiB));
            viewport.setLayout(shape.rows, shape.format);
        }
        renderer.setDocument(document.get());
        renderer.measureDisplay();
    }
    static QSize pictureSize(DisplaySize size) {
        // The window's 3840 by 2160 less the rest of its controls around the display.
        return size == FullScreen4K ? QSize(3840 - 55, 2160 - 17 - 69) : QSize(545, 243);
    }
    /// The cursor's marks as they were, changed to now: drawn as the cursor draws them.
    CursorState marks;
    void mark(const CursorState &now) {
        marks = now;
        renderer.setMarks(now);
    }
};

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

static void BM_LineStep(benchmark::State &bench) {
    Display d(static_cast<DisplaySize>(bench.range(0)));
    const int64_t line = d.viewport.lineBytes();
    const int64_t start = TenGiB / 2 / line * line;
    d.viewport.setReadOffset(start);
    int count = static_cast<int>(d.viewport.pageBytes());
    d.renderer.ReadAndShow(count);
    d.viewport.setReadOffset(d.viewport.bottom());
    for (auto _ : bench) {
        int64_t at = d.viewport.readOffset() + line;
        if (at >= TenGiB - line)
            at = start;
        d.viewport.setReadOffset(at);
        count = static_cast<int>(line);
        d.renderer.ReadAndShow(count, Renderer::LineStep::TowardEnd);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(bench.iterations() * line);
    bench.counters["rows"] = d.viewport.rows();
    bench.counters["line_bytes"] = static_cast<double>(line);
}
BENCHMARK(BM_LineStep)->ArgName("fullscreen4k")->Arg(Designed)->Arg(FullScreen4K);

/// The page deep in the file, drawn once, with the cursor on its first byte.
static int64_t showCursorPage(Display &d) {
    const int64_t top0 = TenGiB / 2;
    d.mark({top0, std::nullopt});
    d.viewport.setReadOffset(top0);
    int count = static_cast<int>(d.viewport.pageBytes());
    d.renderer.ReadAndShow(count);
    return top0;
}

// The cursor one byte to the right, across the whole page and back to its
// start: one row drawn again, two where it crosses to the next line.
static void BM_CursorRight(benchmark::State &bench) {
    Display d;
    const int64_t top0 = showCursorPage(d);
    for (auto _ : bench) {
        CursorState now = d.marks;
        now.CursorOffset = top0 + (now.CursorOffset - top0 + 1) % d.viewport.pageBytes();
        d.mark(now);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CursorRight);

// Shift+End and back on a row in the middle of the page: the row's bytes
// become selected and then not, the cursor moving between its ends.
static void BM_CursorSelectsARow(benchmark::State &bench) {
    Display d;
    const int64_t line = d.viewport.lineBytes();
    const int64_t row0 = showCursorPage(d) + 7 * line;
    d.mark({row0, std::nullopt});
    for (auto _ : bench) {
        if (d.marks.Selection)
            d.mark({row0, std::nullopt});
        else
            d.mark({row0 + line - 1, ByteRange{row0, row0 + line - 1}});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CursorSelectsARow);

static void BM_PageRedraw(benchmark::State &bench) {
    Display d(static_cast<DisplaySize>(bench.range(0)));
    d.viewport.showTop(TenGiB - 4096 * d.viewport.pageBytes());
    for (auto _ : bench) {
        d.renderer.RedrawPage();
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(bench.iterations() * d.viewport.pageBytes());
    bench.counters["rows"] = d.viewport.rows();
    bench.counters["line_bytes"] = d.viewport.lineBytes();
}
BENCHMARK(BM_PageRedraw)->ArgName("fullscreen4k")->Arg(Designed)->Arg(FullScreen4K);

// Pages all over the 10 GiB file, one per MiB from the first to the last, each
// read and drawn as the scroll bar shows it: memory must stay flat.
static void BM_PageThroughTenGiB(benchmark::State &bench) {
    Display d;
    const long before = peakRssKiB();
    int64_t pages = 0;
    for (auto _ : bench) {
        for (int64_t offset = 0; offset < TenGiB; offset += 1024 * 1024) {
            d.viewport.setReadOffset(offset);
            int count = static_cast<int>(d.viewport.pageBytes());
            d.renderer.ReadAndShow(count);
            ++pages;
        }
        benchmark::ClobberMemory();
    }
    bench.counters["pages"] = static_cast<double>(pages);
    bench.counters["peak_rss_before_KiB"] = static_cast<double>(before);
    bench.counters["peak_rss_after_KiB"] = static_cast<double>(peakRssKiB());
}
BENCHMARK(BM_PageThroughTenGiB)->Iterations(1)->Unit(benchmark::kMillisecond);
