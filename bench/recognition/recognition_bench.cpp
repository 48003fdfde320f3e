// Handwriting recognition benchmark: a phrase list written by several hands
// under the conditions real writing varies by (lines tilted either way,
// wavy baselines, three sizes on one page, crowded lines, short notes, ink
// in pieces),
// taken to recognition ink space exactly as the plug-in takes page points
// (whole points, 25 units each, y down from the top), read one page per
// hand and condition, and compared with what was written.
//
// usage: bench_recognition PHRASES [options]
//   --hands A,B,...       hands to write with (default: every hand; see Hands())
//   --conditions A,B,...  conditions (default: every condition; see Conditions())
//   --seeds N             writers per hand (seeds of its variation; default 2)
//   --size PT             the writing size of the plain conditions (default 18)
//   --show                print what was written and what was read
//   --svg FILE            draw the first page written as an SVG picture
//   --recorded DIR        read the ink recorded in the browser front end in
//                         DIR (tests/fixtures/recorded_ink) instead of writing:
//                         a row per file and per kind (mouse, pen, touch)
// Prints a row per hand and condition: character error rate (edit distance
// over the characters written, spaces included, whole page), word error
// rate, and CPU seconds of recognition scaled to a page of 200 words; then
// the error rates per hand over the tilted conditions, and per tilt.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/recognition/hands.h"
#include "bench/recognition/recorded_ink.h"
#include "hostapp/text/edit_distance.h"
#include "platform/ink/recognition_engine.h"

namespace {

using hostapp::text::EditDistance;

std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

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

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The plug-in's recognition ink space: whole points, 25 units each, y down
// from the top of the page.
constexpr double kPageTop = 2000;
long InkX(double x) { return 25 * long(std::floor(x + 0.5)); }
long InkY(double y) { return 25 * long(std::floor(kPageTop - y + 0.5)); }
constexpr double kInkUnitsPerMm = 25 * 72 / 25.4;

// One line to write: its text, where its baseline starts (page points, y
// up), its size, and how it strays from a level line.
struct LinePlan {
    std::string text;
    double x = 36, y = 0, size = 18;
    double tiltDegrees = 0;   // rising to the right when positive
    double waveHeight = 0;    // of the baseline, in points
    double waveLength = 1;
};

struct Page {
    std::vector<win::ink::EngineStroke> strokes;
    std::string text;  // the lines in reading order, one space between them
};

Page WritePage(const bench::Hand& hand, const std::vector<LinePlan>& plans, double variation, std::uint32_t seed) {
    Page page;
    for (size_t k = 0; k < plans.size(); ++k) {
        const LinePlan& plan = plans[k];
        const double angle = plan.tiltDegrees * M_PI / 180;
        for (const hostapp::HandStroke& s : hand.Write(plan.text, plan.x, plan.y, plan.size, variation,
                                                      seed * 1000 + std::uint32_t(k))) {
            win::ink::EngineStroke stroke;
            for (const hostapp::HandPoint& p : s) {
                const double dx = p.x - plan.x;
                const double dy = p.y - plan.y + plan.waveHeight * std::sin(2 * M_PI * dx / plan.waveLength);
                const double x = plan.x + dx * std::cos(angle) - dy * std::sin(angle);
                const double y = plan.y + dx * std::sin(angle) + dy * std::cos(angle);
                stroke.push_back({InkX(x), InkY(y)});
            }
            page.strokes.push_back(std::move(stroke));
        }
        page.text += (page.text.empty() ? "" : " ") + plan.text;
    }
    return page;
}

// The page's strokes as an SVG picture, to see what a hand writes.
void DrawSvg(const Page& page, const std::string& path) {
    long right = 0, bottom = 0;
    for (const auto& s : page.strokes)
        for (const auto& p : s) right = std::max(right, p.x), bottom = std::max(bottom, p.y);
    std::ofstream out(path);
    out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << right + 500 << " " << bottom + 500
        << "' width='1200'><rect width='100%' height='100%' fill='white'/>";
    for (const auto& s : page.strokes) {
        out << "<polyline fill='none' stroke='black' stroke-width='20' points='";
        for (const auto& p : s) out << p.x << "," << p.y << " ";
        out << "'/>";
    }
    out << "</svg>\n";
}

// ---- Conditions -------------------------------------------------------------------

struct Condition {
    std::string name;
    double tilt = 0;  // for the per-tilt table; NAN when the lines vary
    std::function<std::vector<LinePlan>(const std::vector<std::string>&, double size, std::mt19937&)> plan;
    double meanPiece = 0;  // when not 0, strokes are cut into pieces of this many points on average
};

// Ink in pieces, as a hand that lifts the pen inside letters gives it: each
// stroke cut at points drawn at random, one cut every meanPiece points on
// average (the pieces share the point where they were cut).
void CutUp(Page& page, double meanPiece, std::mt19937& random) {
    std::vector<win::ink::EngineStroke> pieces;
    std::bernoulli_distribution cut(1.0 / meanPiece);
    for (const win::ink::EngineStroke& stroke : page.strokes) {
        pieces.emplace_back();
        for (size_t k = 0; k < stroke.size(); ++k) {
            pieces.back().push_back(stroke[k]);
            if (k + 2 < stroke.size() && pieces.back().size() >= 2 && cut(random))
                pieces.push_back({stroke[k]});
        }
    }
    page.strokes = std::move(pieces);
}

std::vector<LinePlan> Lines(const std::vector<std::string>& phrases, double size, double gap, double tilt) {
    std::vector<LinePlan> out;
    double y = kPageTop - 72;
    for (const std::string& p : phrases) {
        out.push_back({p, 36, y, size, tilt, 0, 1});
        y -= gap * size;
    }
    return out;
}

std::vector<Condition> Conditions() {
    std::vector<Condition> out;
    for (double tilt : {0.0, -6.0, -3.0, 3.0, 6.0}) {
        char name[32];
        std::snprintf(name, sizeof name, tilt == 0 ? "level" : "tilt%+g", tilt);
        out.push_back({name, tilt, [tilt](const auto& phrases, double size, std::mt19937&) {
                           return Lines(phrases, size, 1.7, tilt);
                       }});
    }
    // The page at a slope within six degrees either way, each line turning
    // from it by up to a degree and a half (a hand's lines drift; they do
    // not cross), each baseline wavering.
    out.push_back({"wavy", NAN, [](const auto& phrases, double size, std::mt19937& random) {
                       std::vector<LinePlan> lines = Lines(phrases, size, 1.8, 0);
                       const double page = std::uniform_real_distribution<double>(-6, 6)(random);
                       for (LinePlan& l : lines) {
                           l.tiltDegrees = page + std::uniform_real_distribution<double>(-1.5, 1.5)(random);
                           l.waveHeight = 0.12 * size;
                           l.waveLength = std::uniform_real_distribution<double>(5, 9)(random) * size;
                       }
                       return lines;
                   }});
    // Three sizes on one page, line spacing following each line's size.
    out.push_back({"sizes", NAN, [](const auto& phrases, double, std::mt19937&) {
                       std::vector<LinePlan> lines;
                       const double sizes[] = {12, 20, 32};
                       double y = kPageTop - 72;
                       for (size_t k = 0; k < phrases.size(); ++k) {
                           const double size = sizes[k % 3];
                           lines.push_back({phrases[k], 36, y, size, 0, 0, 1});
                           y -= 1.6 * std::max(size, sizes[(k + 1) % 3]);
                       }
                       return lines;
                   }});
    // Lines written close together, slanting a little.
    out.push_back({"crowded", NAN, [](const auto& phrases, double size, std::mt19937& random) {
                       std::vector<LinePlan> lines = Lines(phrases, size, 1.15, 0);
                       for (LinePlan& l : lines) l.tiltDegrees = std::uniform_real_distribution<double>(-2, 2)(random);
                       return lines;
                   }});
    // Short notes: a word or two per line, scattered across the page, of
    // mixed sizes and slopes.
    out.push_back({"notes", NAN, [](const auto& phrases, double, std::mt19937& random) {
                       std::vector<LinePlan> lines;
                       double y = kPageTop - 72;
                       for (const std::string& p : phrases) {
                           std::vector<std::string> words = Words(p);
                           for (size_t k = 0; k < words.size();) {
                               const size_t n = std::min(words.size() - k, size_t(1 + random() % 2));
                               std::string note;
                               for (size_t j = 0; j < n; ++j) note += (j ? " " : "") + words[k + j];
                               k += n;
                               const double size = std::uniform_real_distribution<double>(14, 26)(random);
                               const double x = std::uniform_real_distribution<double>(36, 400)(random);
                               const double tilt = std::uniform_real_distribution<double>(-5, 5)(random);
                               lines.push_back({note, x, y, size, tilt, 0, 1});
                               y -= 2.2 * size;
                           }
                       }
                       return lines;
                   }});
    // Level lines whose strokes come in pieces.
    out.push_back({"pieces", NAN, [](const auto& phrases, double size, std::mt19937&) {
                       return Lines(phrases, size, 1.7, 0);
                   }, 6});
    return out;
}

struct Tally {
    size_t charErrors = 0, chars = 0, wordErrors = 0, words = 0;
    double seconds = 0;
    void Add(const Tally& t) {
        charErrors += t.charErrors, chars += t.chars, wordErrors += t.wordErrors, words += t.words;
        seconds += t.seconds;
    }
    double Cer() const { return chars ? 100.0 * double(charErrors) / double(chars) : 0; }
    double Wer() const { return words ? 100.0 * double(wordErrors) / double(words) : 0; }
};

// ---- Recorded ink ----------------------------------------------------------------

// The recorded pages read as the benchmark's own: their points taken to
// recognition ink space as the plug-in takes them, the error rates over the
// whole page, a row per file and per kind.
int ReadRecordedInk(win::ink::RecognitionEngine& engine, const std::string& dir, bool show) {
    std::printf("%-16s %-6s %7s %7s %7s\n", "file", "kind", "strokes", "CER %", "WER %");
    std::map<std::string, Tally> perKind;
    for (const bench::RecordedPage& recorded : bench::ReadRecordedPages(dir)) {
        std::vector<win::ink::EngineStroke> strokes;
        for (const hostapp::HandStroke& s : recorded.strokes) {
            win::ink::EngineStroke stroke;
            for (const hostapp::HandPoint& p : s) stroke.push_back({InkX(p.x), InkY(p.y)});
            strokes.push_back(std::move(stroke));
        }
        Tally tally;
        const double start = CpuSeconds();
        const win::ink::EngineResult result = engine.Recognize(strokes, {kInkUnitsPerMm, 0}, win::ink::EngineRestriction{});
        tally.seconds = CpuSeconds() - start;
        std::string read;
        for (const auto& line : result.lines)
            for (const auto& word : line.words) read += (read.empty() ? "" : " ") + word.text;
        tally.charErrors = EditDistance(recorded.text, read);
        tally.chars = recorded.text.size();
        tally.wordErrors = EditDistance(Words(recorded.text), Words(read));
        tally.words = Words(recorded.text).size();
        perKind[recorded.kind].Add(tally);
        std::printf("%-16s %-6s %7zu %7.2f %7.2f\n", recorded.name.c_str(), recorded.kind.c_str(), strokes.size(),
                    tally.Cer(), tally.Wer());
        if (show) std::printf("  wrote: %s\n  read:  %s\n", recorded.text.c_str(), read.c_str());
    }
    std::printf("\nper kind:\n%-10s %7s %7s\n", "kind", "CER %", "WER %");
    for (const auto& [kind, t] : perKind) std::printf("%-10s %7.2f %7.2f\n", kind.c_str(), t.Cer(), t.Wer());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHRASES [--hands A,B] [--conditions A,B] [--seeds N] [--size PT] [--show]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<std::string> phrases = ReadLines(argv[1]);
    std::vector<std::string> handNames, conditionNames;
    int seeds = 2;
    double size = 18;
    bool show = false;
    std::string svg, recorded;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hands" && hasValue) handNames = SplitList(argv[++i]);
        else if (arg == "--conditions" && hasValue) conditionNames = SplitList(argv[++i]);
        else if (arg == "--seeds" && hasValue) seeds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--size" && hasValue) size = std::atof(argv[++i]);
        else if (arg == "--show") show = true;
        else if (arg == "--svg" && hasValue) svg = argv[++i];
        else if (arg == "--recorded" && hasValue) recorded = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    const std::vector<bench::Hand> hands = bench::Hands(handNames);
    std::vector<Condition> conditions = Conditions();
    if (!conditionNames.empty())
        std::erase_if(conditions, [&](const Condition& c) {
            return std::find(conditionNames.begin(), conditionNames.end(), c.name) == conditionNames.end();
        });
    std::string why;
    const double loadStart = CpuSeconds();
    win::ink::RecognitionEngine* engine = win::ink::LoadRecognitionEngine(why);
    if (!engine || !engine->Prepare({}, why)) {
        std::fprintf(stderr, "no recogniser: %s\n", why.c_str());
        return 1;
    }
    std::printf("loading the reader (its library, runtime, network and word list): %.3f s CPU\n",
                CpuSeconds() - loadStart);
    if (!recorded.empty()) return ReadRecordedInk(*engine, recorded, show);
    size_t wordCount = 0;
    for (const auto& p : phrases) wordCount += Words(p).size();
    std::printf("%zu phrases, %zu words, %d writers per hand, size %.0f pt, variation normal\n", phrases.size(),
                wordCount, seeds, size);
    std::printf("%-10s %-9s %7s %7s %13s\n", "hand", "condition", "CER %", "WER %", "s/200 words");
    std::map<std::string, Tally> tiltedPerHand, perTilt;
    for (const bench::Hand& hand : hands) {
        for (const Condition& condition : conditions) {
            Tally tally;
            for (int seed = 1; seed <= seeds; ++seed) {
                std::mt19937 random(std::uint32_t(seed * 7919 + 17));
                Page page = WritePage(hand, condition.plan(phrases, size, random), 1.0, std::uint32_t(seed));
                if (condition.meanPiece > 0) CutUp(page, condition.meanPiece, random);
                if (!svg.empty()) {
                    DrawSvg(page, svg);
                    svg.clear();
                }
                const double start = CpuSeconds();
                const win::ink::EngineResult result =
                    engine->Recognize(page.strokes, {kInkUnitsPerMm, 0}, win::ink::EngineRestriction{});
                tally.seconds += CpuSeconds() - start;
                std::string read;
                for (const auto& line : result.lines)
                    for (const auto& word : line.words) read += (read.empty() ? "" : " ") + word.text;
                tally.charErrors += EditDistance(page.text, read);
                tally.chars += page.text.size();
                tally.wordErrors += EditDistance(Words(page.text), Words(read));
                tally.words += Words(page.text).size();
                if (show) {
                    // Each line found, with its slope, to see how the page was divided.
                    std::string lines;
                    for (const auto& line : result.lines) {
                        char slope[32];
                        std::snprintf(slope, sizeof slope, " (%+.1f deg)", line.slopeDegrees);
                        lines += "\n    |";
                        for (const auto& word : line.words) lines += " " + word.text;
                        lines += slope;
                    }
                    std::printf("  wrote: %s\n  read:%s\n", page.text.c_str(), lines.c_str());
                }
            }
            std::printf("%-10s %-9s %7.2f %7.2f %13.3f\n", hand.name.c_str(), condition.name.c_str(), tally.Cer(),
                        tally.Wer(), tally.seconds / seeds * 200.0 / double(wordCount));
            std::fflush(stdout);
            if (!std::isnan(condition.tilt)) {
                if (condition.tilt != 0) tiltedPerHand[hand.name].Add(tally);
                char tilt[16];
                std::snprintf(tilt, sizeof tilt, "%+g", condition.tilt);
                perTilt[tilt].Add(tally);
            }
        }
    }
    if (!tiltedPerHand.empty()) {
        std::printf("\nper hand, lines tilted 3 and 6 degrees either way:\n%-10s %7s %7s\n", "hand", "CER %", "WER %");
        for (const auto& [name, t] : tiltedPerHand) std::printf("%-10s %7.2f %7.2f\n", name.c_str(), t.Cer(), t.Wer());
    }
    if (!perTilt.empty()) {
        std::printf("\nper tilt, all hands:\n%-10s %7s %7s\n", "degrees", "CER %", "WER %");
        for (const auto& [tilt, t] : perTilt) std::printf("%-10s %7.2f %7.2f\n", tilt.c_str(), t.Cer(), t.Wer());
    }
    return 0;
}
