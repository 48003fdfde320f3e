// Stroke conversion and eraser timings in a real document view of the host
// library, on a large real document (default: the corpus's pgfmanual.pdf,
// 1321 pages):
//   stroke  pen-up to written Ink annotation for a 500-point stroke
//           (ConvertStroke with pooling off: page mapping, width, writing,
//           invalidation), median and p99 over 200 strokes on one page;
//   erase   one eraser trail across a page holding 2000 Ink strokes, median
//           and worst of 20 trails, each across a new band of strokes.
// Wall-clock times: run on a quiet machine.
// build and run: cmake --build BUILD --target bench_inking && BUILD/bin/bench_inking [PDF] [PAGE]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapp/view/views.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/eraser.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/inking/stroke_writer.h"
#include "plugin/settings/settings.h"
#include "view_session.h"

using namespace scribova;
using Clock = std::chrono::steady_clock;

namespace {

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * v.size())) - 1);
    return v[i];
}

// A wavy 500-point stroke across the visible part of the page, in window pixels.
WindowPoints WavyStroke(int row) {
    WindowPoints points;
    for (int i = 0; i < 500; ++i)
        points.push_back({50 + i, 100 + row % 600 + static_cast<ASInt32>(20 * std::sin(i / 15.0))});
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path source =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(SCRIBOVA_SOURCE_DIR) / ".." / "shared" / "corpus" / "pgfmanual.pdf";
    const ASInt32 pageIndex = argc > 2 ? std::stoi(argv[2]) : 500;
    if (!std::filesystem::exists(source)) {
        std::fprintf(stderr, "bench_inking: no such file %s\n", source.c_str());
        return 2;
    }
    scribova::test::HostSession session;
    const auto copy = session.scratch() / "bench.pdf";
    std::filesystem::copy_file(source, copy);
    CreateCaptureMutexOnce();
    Settings().useInkPooling = false;
    AVDoc view = hostapp::view::OpenDocView(copy);
    AVPageView pageView = AVDocGetPageView(view);
    hostapp::view::SetViewportSize(pageView, 1000, 1000);
    hostapp::view::ShowPage(pageView, pageIndex);
    std::printf("document: %s, %d pages, page %d\n", source.filename().c_str(),
                PDDocGetNumPages(AVDocGetPDDoc(view)), pageIndex + 1);

    std::vector<double> strokes;
    for (int i = 0; i < 200; ++i) {
        const WindowPoints points = WavyStroke(i * 3);
        const auto start = Clock::now();
        ConvertStroke(pageView, pageIndex, kBlackPen, points);
        strokes.push_back(Millis(Clock::now() - start));
    }
    std::printf("stroke  500 points: median %.3f ms  p99 %.3f ms  (200 strokes)\n", Percentile(strokes, 0.5),
                Percentile(strokes, 0.99));

    // A second page filled with 2000 short strokes, written directly.
    const ASInt32 erasePage = pageIndex + 1;
    {
        CAcrobatDoc doc(view);
        CAcrobatPage page;
        doc.AcquirePage(page, erasePage);
        for (int i = 0; i < 2000; ++i) {
            const double x = 40 + (i % 40) * 13.0, y = 60 + (i / 40) * 13.0;
            std::vector<ASFixedPoint> points;
            for (int k = 0; k < 12; ++k)
                points.push_back({FloatToFixed(x + k), FloatToFixed(y + 4 * std::sin(k / 2.0))});
            WriteInkAnnotation(page, ColorValueFromWindowsColor(0xFF), 1.5, points, kRedPen, 1.0);
        }
    }
    hostapp::view::ShowPage(pageView, erasePage);
    std::vector<double> trails;
    for (int t = 0; t < 20; ++t) {
        WindowPoints trail;
        for (int k = 0; k < 60; ++k) trail.push_back({30 + k * 10, 150 + t * 35 + (k % 2) * 6});
        const auto start = Clock::now();
        EraseAlongTrail(pageView, trail, 20);
        trails.push_back(Millis(Clock::now() - start));
    }
    std::printf("erase   60-point trail over 2000 Ink strokes: median %.3f ms  worst %.3f ms  (20 trails)\n",
                Percentile(trails, 0.5), Percentile(trails, 1.0));
    hostapp::view::CloseAllDocViews();
    return 0;
}
