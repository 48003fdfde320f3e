// Handwriting recognition benchmark: phrases written with the Hershey hands
// (print and script, at three levels of variation and several seeds), taken
// to recognition ink space exactly as the plug-in takes page points (whole
// points, 25 units each, y down from the top), recognised as one page per
// hand, and compared with what was written.
//
// usage: bench_recognition PHRASES [SEEDS] [SIZE]
//   PHRASES  a text file, one phrase a line
//   SEEDS    hands per style and level (default 3)
//   SIZE     writing size in points (default 24)
// Prints, per style and level: character error rate (edit distance over the
// characters written, spaces included, whole page), word error rate, words
// written, and CPU seconds per page of recognition (best, mean, and the mean
// scaled to a page of 200 words).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "hostapp/input/handwriting.h"
#include "hostapp/text/edit_distance.h"
#include "platform/ink/recognition_engine.h"

namespace {

std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

using hostapp::text::EditDistance;

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The plug-in's recognition ink space: whole points, 25 units each, y down
// from the top of a page of the given height.
long InkX(double x) { return 25 * long(std::floor(x + 0.5)); }
long InkY(double top, double y) { return 25 * long(std::floor(top - y + 0.5)); }

struct Page {
    std::vector<win::ink::EngineStroke> strokes;
    std::string text;  // the phrases, one space between them
};

Page WritePage(const hostapp::HersheyFont& font, const std::vector<std::string>& phrases,
               const hostapp::HandwritingOptions& base, double size) {
    Page page;
    const double lineGap = size * 1.7, top = 72 + phrases.size() * lineGap;
    for (size_t k = 0; k < phrases.size(); ++k) {
        hostapp::HandwritingOptions options = base;
        options.seed = base.seed * 1000 + std::uint32_t(k);
        const std::u32string text(phrases[k].begin(), phrases[k].end());
        const double baseline = top - lineGap * double(k + 1);
        for (const hostapp::HandStroke& s : hostapp::WriteText(font, text, 36, baseline, options)) {
            win::ink::EngineStroke stroke;
            for (const hostapp::HandPoint& p : hostapp::Densify(s, 1.0)) stroke.push_back({InkX(p.x), InkY(top, p.y)});
            page.strokes.push_back(std::move(stroke));
        }
        page.text += (page.text.empty() ? "" : " ") + phrases[k];
    }
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHRASES [SEEDS] [SIZE]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> phrases = ReadLines(argv[1]);
    const int seeds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const double size = argc > 3 ? std::atof(argv[3]) : 24;
    std::string why;
    win::ink::RecognitionEngine* engine = win::ink::LoadRecognitionEngine(why);
    if (!engine || !engine->Prepare({}, why)) {
        std::fprintf(stderr, "no recogniser: %s\n", why.c_str());
        return 1;
    }
    size_t wordCount = 0;
    for (const auto& p : phrases) wordCount += Words(p).size();
    std::printf("%zu phrases, %zu words, size %.0f pt, %d hands per row\n", phrases.size(), wordCount, size, seeds);
    std::printf("%-7s %-9s %7s %7s %9s %9s %13s\n", "hand", "variation", "CER %", "WER %", "best s", "mean s",
                "s/200 words");
    const struct {
        const char* name;
        double value;
    } levels[] = {{"low", 0.5}, {"normal", 1.0}, {"high", 1.6}};
    for (hostapp::HandStyle style : {hostapp::HandStyle::Print, hostapp::HandStyle::Script}) {
        const hostapp::HersheyFont font = hostapp::LoadHersheyFont(hostapp::HersheyFontPath(style));
        for (const auto& level : levels) {
            size_t charErrors = 0, chars = 0, wordErrors = 0, words = 0;
            double best = INFINITY, total = 0;
            for (int seed = 1; seed <= seeds; ++seed) {
                hostapp::HandwritingOptions options;
                options.style = style;
                options.size = size;
                options.seed = std::uint32_t(seed);
                options.variation = level.value;
                const Page page = WritePage(font, phrases, options, size);
                const double start = CpuSeconds();
                const win::ink::EngineResult result = engine->Recognize(page.strokes, 0, {});
                const double spent = CpuSeconds() - start;
                best = std::min(best, spent);
                total += spent;
                std::string read;
                for (const auto& line : result.lines)
                    for (const auto& word : line.words) read += (read.empty() ? "" : " ") + word.text;
                charErrors += EditDistance(page.text, read);
                chars += page.text.size();
                wordErrors += EditDistance(Words(page.text), Words(read));
                words += Words(page.text).size();
                if (std::getenv("BENCH_SHOW")) std::printf("  wrote: %s\n  read:  %s\n", page.text.c_str(), read.c_str());
            }
            std::printf("%-7s %-9s %7.2f %7.2f %9.3f %9.3f %13.3f\n",
                        style == hostapp::HandStyle::Print ? "print" : "script", level.name,
                        100.0 * double(charErrors) / double(chars), 100.0 * double(wordErrors) / double(words), best,
                        total / seeds, total / seeds * 200.0 / double(wordCount));
            std::fflush(stdout);
        }
    }
    return 0;
}
