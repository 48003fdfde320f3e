/*
 * Builds the recognition bench's list of recorded handwriting pages. For each PDF in a directory
 * that has a matching .txt file, it reads the Ink annotations as strokes through the host's JSON
 * annotation description, and it reads the text file as the expected answer. Any read failure, or
 * finding no pairs, ends the process with a message. The pages come back sorted by name.
 */
#include "bench/recognition/recorded_ink.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#include "hostapp/pdf/inspect.h"
#include "platform/ui/json.h"
#include "sdk/except.h"

namespace bench {
namespace {

std::string JoinedLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Drops a trailing '\r' so CRLF and LF files join alike; blank lines are skipped, so
        // "a\r\n\r\nb" gives "a b".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

std::vector<hostapp::HandStroke> InkStrokes(const std::filesystem::path& file) {
    const ui::Json annots = ui::Json::parse(hostapp::pdf::DescribeAnnotations(file, 0, true));
    std::vector<hostapp::HandStroke> strokes;
    for (const ui::Json& a : annots) {
        // Skips annotations that are not Ink or lack an array inkList.
        if (a.value("subtype", "") != "Ink" || !a.contains("inkList") || !a["inkList"].is_array()) continue;
        hostapp::HandStroke stroke;
        // Each inkList path is a flat x,y,x,y list, and every path of one annotation feeds the
        // same stroke: [[1,2,3,4],[5,6]] gives three points, and an odd last number is dropped.
        for (const ui::Json& path : a["inkList"])
            for (size_t i = 0; i + 1 < path.size(); i += 2)
                stroke.push_back({path[i].get<double>(), path[i + 1].get<double>()});
        if (!stroke.empty()) strokes.push_back(std::move(stroke));
    }
    return strokes;
}

}  // namespace

std::vector<RecordedPage> ReadRecordedPages(const std::string& dir) {
    std::vector<RecordedPage> pages;
    std::filesystem::path pdf = dir;
    // pdf lives outside the try so the handlers can name the file being read, or dir if the
    // failure came before the first entry.
    try {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            pdf = entry.path();
            std::filesystem::path text = pdf;
            text.replace_extension(".txt");
            if (pdf.extension() != ".pdf" || !std::filesystem::exists(text)) continue;
            RecordedPage page;
            page.name = pdf.stem().string();
            // With no '-', find gives npos and substr keeps the whole name, so "finger" yields
            // kind "finger".
            page.kind = page.name.substr(0, page.name.find('-'));
            page.strokes = InkStrokes(pdf);
            page.text = JoinedLines(text);
            pages.push_back(std::move(page));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recorded ink %s: %s\n", pdf.c_str(), e.what());
        std::exit(1);
    } catch (const sdk::HostError& e) {
        std::fprintf(stderr, "recorded ink %s: the host cannot read it (error %d)\n", pdf.c_str(), int(e.code));
        std::exit(1);
    }
    if (pages.empty()) {
        std::fprintf(stderr, "no recorded ink in %s (NAME.pdf beside NAME.txt)\n", dir.c_str());
        std::exit(1);
    }
    // Sorted because directory_iterator order is unspecified.
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return pages;
}

}  // namespace bench
