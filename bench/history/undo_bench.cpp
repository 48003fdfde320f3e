// The cost of undo and redo against the action's own time, in the host with
// the real plug-in loaded (as "scribova-host run" has it), and the memory the
// journal keeps against what the action wrote:
//   search   Highlight by Search over a large document with a term file (one
//            batch command, one step)
//   pooled   2000 pen strokes on one page written at once from the ink pool
//            (one step)
//   stroke   one more pen stroke on a page holding 2000 (pooling off): the
//            median of 50 strokes, undos and redos
//   convert  Convert Ink To Text over the first PAGES pages of the large
//            document, a handwritten line on each (one batch command, one step)
// Journal memory: the history's estimate, and what the heap gets back when
// the journal is thrown away at the end. What the action wrote: the size of
// the incremental update a save of the action appends, and the heap the
// action took.
// Goals: undo and redo at most 20 % of the action's time; journal at most
// twice what the action wrote.
//
// usage: undo_bench PLUGIN_DIR DATA_DIR LARGE.pdf TERMS.txt SMALL.pdf [PAGES]
// (bench/history/run.sh builds and runs it)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hostapp/core/application.h"
#include "hostapp/core/edit_commands.h"
#include "hostapp/core/ui.h"
#include "hostapp/core/user_action.h"
#include "hostapp/handwriting/handwriting.h"
#include "hostapp/input/script_pen.h"
#include "hostapp/pdf/history.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/batch_commands.h"
#include "hostapp/view/views.h"
#include "platform/win/scripted_settings.h"
#include "sdk/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace pdf = hostapp::pdf;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <typename F>
double Time(F&& f) {
    const auto start = Clock::now();
    f();
    return Seconds(Clock::now() - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

double MB(double bytes) { return bytes / (1 << 20); }

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "undo_bench: %s\n", why.c_str());
    std::exit(1);
}

PDDocRec_& ActiveDoc() {
    AVDoc view = hostapp::view::DocViews().back();
    return *hostapp::view::CheckView(view).doc;
}

// Heap given back when the active document's journal is thrown away.
size_t JournalHeap() {
    PDDocRec_& doc = ActiveDoc();
    pdf_document* pdoc = doc.doc;
    malloc_trim(0);
    const size_t before = HeapInUse();
    pdf::Guard([&](fz_context* ctx) { pdf_discard_journal(ctx, pdoc->journal); });
    return before - std::min(before, HeapInUse());
}

// The bytes an incremental save of the document appends to its file.
size_t IncrementalUpdateBytes(const fs::path& original, const fs::path& copy) {
    pdf::SaveDocument(&ActiveDoc(), copy);
    return fs::file_size(copy) - fs::file_size(original);
}

void Report(const char* name, double action, double undo, double redo, size_t estimate, size_t journalHeap,
            size_t written, size_t heap) {
    std::printf("%-7s action %9.3f ms   undo %8.3f ms (%5.2f %%)   redo %8.3f ms (%5.2f %%)\n", name, 1000 * action,
                1000 * undo, 100 * undo / action, 1000 * redo, 100 * redo / action);
    std::printf("        journal %8.3f MB estimated, %8.3f MB on the heap   wrote %8.3f MB to the file, "
                "%8.3f MB of heap   journal/file %.2f  journal/heap %.2f\n",
                MB(estimate), MB(journalHeap), MB(written), MB(heap),
                static_cast<double>(std::max(estimate, journalHeap)) / written,
                static_cast<double>(std::max(estimate, journalHeap)) / std::max<size_t>(heap, 1));
    std::fflush(stdout);
}

AVDoc Open(const fs::path& file) { return hostapp::view::OpenDocView(file); }

void CloseAll() { hostapp::view::CloseAllDocViews(); }

// Saves the active document in place, closes it and opens it again: a
// document whose next save appends only what comes next.
AVDoc SaveAndReopen(const fs::path& file) {
    pdf::SaveDocument(&ActiveDoc(), {});
    CloseAll();
    return Open(file);
}

void Undo() {
    if (hostapp::UndoActiveDocument().result != pdf::MoveResult::Moved) Fail("undo did nothing");
}
void Redo() {
    if (hostapp::RedoActiveDocument().result != pdf::MoveResult::Moved) Fail("redo did nothing");
}

// Highlight by Search on a fresh copy of the document; its time.
// heap: the heap it took.
double Search(const fs::path& large, const fs::path& terms, const fs::path& copy, BatchHighlightRequest& request,
              bool journal, size_t& heap) {
    fs::copy_file(large, copy, fs::copy_options::overwrite_existing);
    AVDoc view = Open(copy);
    request = BatchHighlightRequest{};
    request.size = sizeof request;
    const std::string termFile = terms.string();
    request.termFile = termFile.c_str();
    request.color = 0x0000FFFF;
    ASInt32 result = -1;
    // Without the journal: the same work, for what the journal costs it.
    std::optional<pdf::JournalPause> off;
    if (!journal) off.emplace(ActiveDoc());
    const size_t before = HeapInUse();
    const double took = Time([&] {
        if (!hostapp::RunBatchCommand("Scribova:HighlightBySearch", view, &request, result) || result != 0)
            Fail("highlighting by search failed");
    });
    heap = HeapInUse() - std::min(HeapInUse(), before);
    return took;
}

void SearchBench(const fs::path& large, const fs::path& terms, const fs::path& scratch) {
    BatchHighlightRequest request{};
    size_t heap = 0;
    const double bare = Search(large, terms, scratch / "search-bare.pdf", request, false, heap);
    CloseAll();
    const fs::path copy = scratch / "search.pdf";
    const double action = Search(large, terms, copy, request, true, heap);
    const size_t estimate = pdf::SummarizeHistory(ActiveDoc()).bytes;
    const double undo = Time(Undo), redo = Time(Redo);
    const size_t written = IncrementalUpdateBytes(copy, scratch / "search-saved.pdf");
    std::printf("search: %d highlights; %.3f s without the journal\n", request.annotationsAdded, bare);
    Report("search", action, undo, redo, estimate, JournalHeap(), written, heap);
    CloseAll();
}

// A short wavy stroke at a place of its own on the page.
std::vector<std::pair<double, double>> Stroke(int i) {
    const double x = 40 + (i % 40) * 13, y = 60 + (i / 40) % 60 * 11;
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 8; ++k) points.emplace_back(x + k, y + 3 * std::sin(k));
    return points;
}

void Draw(int i) {
    const hostapp::PenTarget target = hostapp::ActivePenTarget();
    hostapp::FeedStroke(target, hostapp::PagePolylineToPixels(target, Stroke(i)), hostapp::PenEnd::Tip);
}

void Setting(const char* name, const char* value) {
    std::string why;
    if (!win::ApplySetting(name, value, why)) Fail(std::string("setting ") + name + ": " + why);
}

void TakePen(const char* name, int width, int height) {
    hostapp::view::SetViewportSize(hostapp::ActivePenTarget().pageView, width, height);
    if (hostapp::Press(name) != hostapp::PressResult::Ran) Fail(std::string("no pen ") + name);
}

void PrepareStrokes(const fs::path& small, const fs::path& copy) {
    fs::copy_file(small, copy, fs::copy_options::overwrite_existing);
    Open(copy);
    TakePen("Red Pen", 700, 900);
}

void PooledBench(const fs::path& small, const fs::path& scratch) {
    const fs::path copy = scratch / "pooled.pdf";
    PrepareStrokes(small, copy);
    Setting("UseInkPooling", "1");
    for (int i = 0; i < 2000; ++i) Draw(i);
    const size_t heapBefore = HeapInUse();
    // The pool is written when the host asks for pending input, as before an
    // undo; the step is recorded as the action that asked ends.
    const double action = Time([] { const hostapp::UserAction ask("Write the pool"); });
    const size_t heap = HeapInUse() - std::min(HeapInUse(), heapBefore);
    const pdf::HistorySummary h = pdf::SummarizeHistory(ActiveDoc());
    if (h.steps.size() != 1) Fail("the pool was not one step");
    const double undo = Time(Undo), redo = Time(Redo);
    const size_t written = IncrementalUpdateBytes(copy, scratch / "pooled-saved.pdf");
    std::printf("pooled: step \"%s\"\n", h.steps.back().c_str());
    Report("pooled", action, undo, redo, h.bytes, JournalHeap(), written, heap);
    CloseAll();
}

void StrokeBench(const fs::path& small, const fs::path& scratch) {
    const fs::path copy = scratch / "stroke.pdf";
    PrepareStrokes(small, copy);
    Setting("UseInkPooling", "0");
    for (int i = 0; i < 1950; ++i) Draw(i);
    std::vector<double> action, undo, redo;
    const size_t heapBefore = HeapInUse();
    for (int i = 1950; i < 2000; ++i) action.push_back(Time([i] { Draw(i); }));
    const size_t heap = HeapInUse() - std::min(HeapInUse(), heapBefore);
    const pdf::HistorySummary h = pdf::SummarizeHistory(ActiveDoc());
    for (int i = 0; i < 50; ++i) undo.push_back(Time(Undo));
    for (int i = 0; i < 50; ++i) redo.push_back(Time(Redo));
    // One stroke's share of the journal (the 100 steps kept) and of the heap
    // the last 50 took; what a save of one more stroke appends (the stroke
    // and the page's list of its 2000 annotations).
    pdf::SaveDocument(&ActiveDoc(), {});
    const size_t journalHeap = JournalHeap();
    CloseAll();
    Open(copy);
    TakePen("Red Pen", 700, 900);
    Draw(2000);
    const size_t written = IncrementalUpdateBytes(copy, scratch / "stroke-saved.pdf");
    std::printf("stroke: %zu steps kept (%zu dropped), each stroke one step\n", h.steps.size(), h.dropped);
    Report("stroke", Median(action), Median(undo), Median(redo), h.bytes / h.steps.size(), journalHeap / h.steps.size(),
           written, heap / 50);
    CloseAll();
}

// A handwritten line on the first pages of the large document, converted to
// text on those pages at once.
void ConvertBench(const fs::path& large, int pages, const fs::path& scratch) {
    const fs::path copy = scratch / "convert.pdf";
    fs::copy_file(large, copy, fs::copy_options::overwrite_existing);
    Open(copy);
    pages = std::min(pages, pdf::PageCount(ActiveDoc()));
    Setting("UseInkPooling", "1");
    Setting("TextCase", "0");
    TakePen("TOVR:VellumixBlackInk", 800, 1000);
    const hostapp::HersheyFont font = hostapp::LoadHersheyFont(hostapp::HersheyFontPath(hostapp::HandStyle::Print));
    size_t strokes = 0;
    for (int page = 0; page < pages; ++page) {
        hostapp::view::ShowPage(hostapp::ActivePenTarget().pageView, page);
        const hostapp::PenTarget target = hostapp::ActivePenTarget();
        hostapp::HandwritingOptions hand;
        hand.seed = static_cast<std::uint32_t>(page + 1);
        for (const hostapp::HandStroke& stroke : hostapp::WriteText(font, U"keep me", 72, 600, hand)) {
            std::vector<std::pair<double, double>> points;
            for (const hostapp::HandPoint& p : stroke) points.emplace_back(p.x, p.y);
            hostapp::FeedStroke(target, hostapp::PagePolylineToPixels(target, points), hostapp::PenEnd::Tip);
            ++strokes;
        }
    }
    AVDoc view = SaveAndReopen(copy);
    BatchInkToTextRequest request{};
    request.size = sizeof request;
    request.firstPage = 0;
    request.lastPage = pages - 1;
    const size_t heapBefore = HeapInUse();
    ASInt32 result = -1;
    const double action = Time([&] {
        if (!hostapp::RunBatchCommand("Scribova:InkToText", view, &request, result) || result != 0)
            Fail(std::string("converting ink to text failed: ") + request.message);
    });
    const size_t heap = HeapInUse() - std::min(HeapInUse(), heapBefore);
    const pdf::HistorySummary h = pdf::SummarizeHistory(ActiveDoc());
    if (h.steps.size() != 1) Fail("the conversion was not one step");
    const double undo = Time(Undo), redo = Time(Redo);
    const size_t written = IncrementalUpdateBytes(copy, scratch / "convert-saved.pdf");
    std::printf("convert: %d pages, %zu strokes, %d texts placed; step \"%s\"\n", request.pagesDone, strokes,
                request.textsPlaced, h.steps.back().c_str());
    if (request.textsPlaced == 0) Fail("no text was placed");
    Report("convert", action, undo, redo, h.bytes, JournalHeap(), written, heap);
    CloseAll();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: undo_bench PLUGIN_DIR DATA_DIR LARGE.pdf TERMS.txt SMALL.pdf [PAGES]\n");
        return 2;
    }
    const int convertPages = argc == 7 ? std::atoi(argv[6]) : 1000;
    hostapp::HostOptions options;
    options.pluginDir = argv[1];
    options.dataDir = argv[2];
    const fs::path scratch = argv[2];
    try {
        hostapp::StartApplication(options);
        SearchBench(argv[3], argv[4], scratch);
        PooledBench(argv[5], scratch);
        StrokeBench(argv[5], scratch);
        if (convertPages > 0) ConvertBench(argv[3], convertPages, scratch);
        hostapp::QuitApplication();
    } catch (const sdk::HostError& e) {
        Fail("host error " + std::to_string(e.code) + " " + pdf::ErrorDetail());
    }
    return 0;
}
