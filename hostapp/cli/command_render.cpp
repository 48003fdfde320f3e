// "render FILE --page N|--pages A-B [--dpi D] [--password PW] -o OUT.png":
// renders pages with their annotations, as a viewer shows them. A range
// writes one PNG per page: OUT-N.png, or OUT with its "%d" replaced by N.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/pdf/inspect.h"

namespace {

// Because both comparisons with NaN are false, the range check rejects a NaN dpi as well as values
// outside 0 to 2400.
constexpr double kMaxDpi = 2400;

// -1 in first means no page was given, which RunRender turns into a usage error.
struct PageRange {
    int first = -1, last = -1;   // from 0
};

// "N" or "A-B", counted from 1.
PageRange ParsePageRange(const std::string& text) {
    // The search for the dash starts at index 1, so "-3" is not split into "" and "3" but passed
    // whole to ParsePageNumber.
    const size_t dash = text.find('-', 1);
    PageRange range;
    range.first = cli::ParsePageNumber(text.substr(0, dash));
    range.last = dash == std::string::npos ? range.first : cli::ParsePageNumber(text.substr(dash + 1));
    if (range.last < range.first) throw cli::UsageError("render: --pages wants FIRST-LAST with FIRST <= LAST, got '" + text + "'");
    return range;
}

// Only the first "%d" is replaced. Examples for page index 2: "img%d.png" gives "img3.png",
// "out.png" gives "out-3.png", and "dir.v/out" gives "dir.v/out-3", because a dot before the last
// slash is ignored.
std::string NumberedOutput(const std::string& out, int page) {
    const std::string number = std::to_string(page + 1);
    const size_t marker = out.find("%d");
    if (marker != std::string::npos) return out.substr(0, marker) + number + out.substr(marker + 2);
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + "-" + number;
    return out.substr(0, dot) + "-" + number + out.substr(dot);
}

int RunRender(cli::CommandContext& context) {
    std::string file, out, password;
    PageRange range;
    bool several = false;
    double dpi = 72;
    std::string dpiText = "72";
    const auto& a = context.args;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--page" && i + 1 < a.size()) range.first = range.last = cli::ParsePageNumber(a[++i]);
        else if (a[i] == "--pages" && i + 1 < a.size()) range = ParsePageRange(a[++i]), several = true;
        else if (a[i] == "--dpi" && i + 1 < a.size()) dpi = cli::ParseNumber(dpiText = a[++i], "dpi");
        else if (a[i] == "--password" && i + 1 < a.size()) password = a[++i];
        else if (a[i] == "-o" && i + 1 < a.size()) out = a[++i];
        else if (!a[i].empty() && a[i][0] != '-' && file.empty()) file = a[i];
        else throw cli::UsageError("render: unexpected '" + a[i] + "'");
    }
    // An option given without a value falls through to the final else in the loop and is reported
    // as unexpected.
    if (file.empty() || out.empty() || range.first < 0)
        throw cli::UsageError("render: want FILE --page N (or --pages A-B) -o OUT.png");
    if (!(dpi > 0 && dpi <= kMaxDpi))
        throw cli::UsageError("render: --dpi must be above 0 and at most 2400, got " + dpiText);
    // Every output path is computed before rendering starts.
    std::vector<hostapp::pdf::PageImage> images;
    for (int page = range.first; page <= range.last; ++page)
        images.push_back({page, several ? NumberedOutput(out, page) : out});
    // Every page of a range is checked before the first is written.
    cli::WithFileErrors(file, password, range.last, [&] {
        try {
            hostapp::pdf::RenderPagesToPng(file, images, dpi, password);
        } catch (const sdk::HostError& e) {
            // A write failure names the -o value as given, not the numbered path of the page that
            // failed.
            if (e.code == fileErrWrite) throw cli::RunError("render: cannot write the image '" + out + "'");
            throw;
        }
    });
    // A single --page render prints nothing.
    for (const auto& image : images)
        if (several) std::printf("render: page %d -> %s\n", image.page + 1, image.out.c_str());
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("render",
                     "render FILE --page N|--pages A-B [--dpi D] [--password PW] -o OUT.png  render pages to PNG (a range "
                     "writes OUT-N.png for each page N)",
                     RunRender);
