// Stroke conversion and eraser timings in a real document view of the host
// library, on a large real document (default: the corpus's pgfmanual.pdf,
// 1321 pages):
//   stroke  pen-up to written Ink annotation for a 500-point stroke
//           (ConvertStroke with pooling off: page mapping, width, writing,
//           invalidation), median and p99 over 200 strokes on one page;
//   erase   one eraser trail across a page holding 2000 Ink strokes, median
//           and worst of 20 trails, each across a new band of strokes;
//   save    500, 1000, 2000 and 8000 short strokes written on a page of the
//           repository's two-page sample and the document saved (appearance
//           streams drawn, file written): time to write, time to save.
//           Goal: 2000 strokes written and saved in 0.5 s at most.
// Wall-clock times: run on a quiet machine.
// build and run: cmake --build BUILD --target bench_inking && BUILD/bin/bench_inking [PDF] [PAGE]
//                BUILD/bin/bench_inking --save-only   (only the save figures)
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

// Writes count short strokes (12 points each) on the first page of a fresh
// copy of the sample and saves it; prints the time of each part.
void SaveBench(scribova::test::HostSession& session, int count) {
    const auto copy = session.scratch() / ("save-" + std::to_string(count) + ".pdf");
    std::filesystem::copy_file(std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf", copy,
                               std::filesystem::copy_options::overwrite_existing);
    AVDoc view = hostapp::view::OpenDocView(copy);
    AVPageView pageView = AVDocGetPageView(view);
    hostapp::view::SetViewportSize(pageView, 1000, 1000);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        WindowPoints points;
        const int x = 40 + (i % 50) * 11, y = 60 + (i / 50) % 70 * 10;
        for (int k = 0; k < 12; ++k) points.push_back({x + k / 2, y + static_cast<ASInt32>(3 * std::sin(k / 2.0))});
        ConvertStroke(pageView, 0, kRedPen, points);
    }
    const auto written = Clock::now();
    PDDocSave(AVDocGetPDDoc(view), copy.c_str());
    const auto saved = Clock::now();
    std::printf("save    %5d strokes: write %.3f s  save %.3f s  total %.3f s\n", count,
                Millis(written - start) / 1000, Millis(saved - written) / 1000, Millis(saved - start) / 1000);
    hostapp::view::CloseAllDocViews();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--save-only") {
        scribova::test::HostSession session;
        CreateCaptureMutexOnce();
        Settings().useInkPooling = false;
        for (int count : {500, 1000, 2000, 8000}) SaveBench(session, count);
        return 0;
    }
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
    for (int count : {500, 1000, 2000, 8000}) SaveBench(session, count);
    return 0;
}
