// How the handwriting reader reads, through the real host: lines written at
// a slope, writing of several sizes on one page, the size of the ink's units
// the plug-in declares, and the recogniser's factoid and word list changing
// what is read. Each converted line becomes a FreeText annotation whose
// contents are read back with PyMuPDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "hostapp/handwriting/handwriting.h"
#include "hostapp/text/edit_distance.h"
#include "platform/ink/recognition_engine.h"
#include "recognition_support.h"

using namespace scribova::test;

namespace {

struct Written {
    std::string text;
    double x, y, size;
    std::string hand = "print";
    double slope = 0;
    double pieces = 0;  // the pen lifted every this many points on average; 0: never
};

// Writes the lines with the black pen (set to make a FreeText annotation of
// each line), converts, and answers the annotations' contents top to
// bottom (an annotation without text, such as ink left behind, as its kind
// and rectangle), with the run's output.
std::vector<std::string> ReadLines(const std::vector<Written>& lines, const std::vector<std::string>& settings,
                                   std::string* output = nullptr) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.setup = {"setting Pen0.Mode 2", "setting TextCase 0", "setting TextGrouping 1"};
    s.setup.insert(s.setup.end(), settings.begin(), settings.end());
    for (const Written& w : lines) {
        char line[512];
        std::snprintf(line, sizeof line, "write \"%s\" at %g,%g size %g hand %s slope %g", w.text.c_str(), w.x, w.y,
                      w.size, w.hand.c_str(), w.slope);
        s.afterWriting.push_back(line + (w.pieces > 0 ? " pieces " + std::to_string(w.pieces) : std::string()));
    }
    const HostRun run = RunScript(dir, s.Build(saved));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    if (output) *output = run.out;
    // Top to bottom by the top of each annotation's rectangle.
    std::vector<std::pair<double, std::string>> found;
    for (const auto& a : Readback(saved, "annot")) {
        const std::vector<std::string> rect = Split(a[6].substr(1, a[6].size() - 2), ' ');
        found.push_back({rect.size() == 4 ? -std::stod(rect[3]) : 0, a[3] == "null" ? a[2] + a[6] : a[3]});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> texts;
    for (auto& f : found) texts.push_back(f.second);
    return texts;
}

// ---- Lines at a slope -----------------------------------------------------------------

// Three lines rising at 5 degrees and three falling at 5 degrees: each
// line's text lands in an annotation of its own, none merged with its
// neighbour, none split. A reader that takes lines as level bands merges
// each slanted line with the next where they pass each other.
TEST(Reading, LinesAtASlopeConvertLineByLine) {
    const std::vector<Written> lines = {
        {"Meet me at the old mill", 72, 720, 16, "print", 5},    {"Buy milk and two lemons", 72, 670, 16, "print", 5},
        {"The river rose overnight", 72, 620, 16, "print", 5},   {"Pack warm socks and a map", 72, 480, 16, "print", -5},
        {"Call the office at noon", 72, 430, 16, "print", -5},   {"Water the ferns daily", 72, 380, 16, "print", -5}};
    const std::vector<std::string> read = ReadLines(lines, {});
    ASSERT_EQ(read.size(), lines.size()) << "one text per line";
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_LE(hostapp::text::EditDistance(read[k], lines[k].text), 2u) << read[k] << " for " << lines[k].text;
}

// ---- Ink in pieces ------------------------------------------------------------------------

// Lines written in pieces, the pen lifted every few points and set down
// where it left off, level and at a slope: each line still converts to a
// text of its own. A reader that sizes its lines by their strokes takes
// the pieces of one line for several small lines.
TEST(Reading, InkInPiecesConvertsLineByLine) {
    const std::vector<Written> lines = {{"Meet me at the old mill", 72, 720, 18, "print", 0, 6},
                                        {"Buy milk and two lemons", 72, 680, 18, "print", 0, 4},
                                        {"Call the office at noon", 72, 640, 18, "script", 0, 8},
                                        {"Pack warm socks and a map", 72, 560, 16, "print", 5, 6},
                                        {"Water the ferns daily", 72, 510, 16, "print", 5, 6}};
    std::string output;
    const std::vector<std::string> read = ReadLines(lines, {}, &output);
    // The pen wrote pieces: several to a letter, where whole strokes are one
    // or two.
    std::vector<long> written;
    for (const std::string& l : Split(output, '\n'))
        if (l.rfind("write: ", 0) == 0) written.push_back(std::stol(l.substr(7)));
    ASSERT_EQ(written.size(), lines.size()) << output;
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_GT(written[k], long(3 * lines[k].text.size())) << lines[k].text << " in " << written[k] << " strokes";
    std::string all;
    for (const auto& r : read) all += "[" + r + "] ";
    ASSERT_EQ(read.size(), lines.size()) << "one text per line: " << all;
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_LE(hostapp::text::EditDistance(read[k], lines[k].text), 2u) << read[k] << " for " << lines[k].text;
}

// ---- Sizes on one page ---------------------------------------------------------------------

// Print at 10, 18 and 30 points and script at 24 on one page: every line is
// read on its own, at its own size (a wrong letter or two allowed).
TEST(Reading, WritingOfSeveralSizesOnOnePage) {
    const std::vector<Written> lines = {{"Call the plumber today", 72, 720, 10},
                                        {"Order bread and milk", 72, 690, 18},
                                        {"Big news", 72, 630, 30},
                                        {"Find the right key.", 72, 560, 24, "script"}};
    const std::vector<std::string> read = ReadLines(lines, {});
    ASSERT_EQ(read.size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_LE(hostapp::text::EditDistance(read[k], lines[k].text), 2u) << read[k] << " for " << lines[k].text;
}

// ---- The ink's units -----------------------------------------------------------------------

// "sow" and "SOW" differ only in size. Written alone at 14 points, the
// reader tells them apart by their height in millimetres, which it knows
// from the units the plug-in declares for its ink (25 to the point). Taken
// as the platform's 0.01 mm units, the capitals would measure 1.41 times
// too small and read as small letters (see the engine-level check below).
TEST(Reading, LettersOnlySizeTellsAreReadInTheCaseOfTheirSize) {
    EXPECT_EQ(ReadLines({{"sow", 72, 700, 14}}, {}), std::vector<std::string>{"sow"});
    EXPECT_EQ(ReadLines({{"SOW", 72, 700, 14}}, {}), std::vector<std::string>{"SOW"});
}

// The same capitals given to the engine in the plug-in's units and in the
// platform's default 0.01 mm: only the first reads them as capitals.
TEST(Reading, TheEngineMeasuresInkInTheUnitsItIsGiven) {
    std::string why;
    win::ink::RecognitionEngine* engine = win::ink::LoadRecognitionEngine(why);
    ASSERT_NE(engine, nullptr) << why;
    ASSERT_TRUE(engine->Prepare({}, why)) << why;
    const hostapp::HersheyFont font = hostapp::LoadHersheyFont(hostapp::HersheyFontPath(hostapp::HandStyle::Print));
    hostapp::HandwritingOptions options;
    options.size = 14;
    std::vector<win::ink::EngineStroke> strokes;
    for (const hostapp::HandStroke& s : hostapp::WriteText(font, U"SOW", 72, 700, options)) {
        win::ink::EngineStroke& stroke = strokes.emplace_back();
        for (const hostapp::HandPoint& p : hostapp::Densify(s, 1.0))
            stroke.push_back({25 * std::lround(p.x), 25 * std::lround(792 - p.y)});
    }
    auto Read = [&](double unitsPerMm) {
        const win::ink::EngineResult result = engine->Recognize(strokes, {unitsPerMm, 0}, {});
        return result.lines.size() == 1 && result.lines[0].words.size() == 1 ? result.lines[0].words[0].text : "?";
    };
    auto AllOf = [](const std::string& text, int (*is)(int)) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return is(static_cast<unsigned char>(c)) != 0; });
    };
    const std::string inPluginUnits = Read(25 * 72 / 25.4), inDefaultUnits = Read(win::ink::kDefaultInkUnitsPerMm);
    EXPECT_TRUE(AllOf(inPluginUnits, std::isupper)) << inPluginUnits;
    EXPECT_TRUE(AllOf(inDefaultUnits, std::islower)) << inDefaultUnits;
}

// ---- Factoids and the word list -----------------------------------------------------------

// "lo" written in print reads as the word; with the factoid DIGIT the same
// ink reads as the number it resembles.
TEST(Reading, TheDigitFactoidReadsDigits) {
    const std::vector<Written> ink = {{"lo", 72, 700, 20}};
    EXPECT_EQ(ReadLines(ink, {}), std::vector<std::string>{"lo"});
    EXPECT_EQ(ReadLines(ink, {"setting Factoid DIGIT"}), std::vector<std::string>{"10"});
}

// A misspelt word written in script reads as written; with the factoid
// WORDLIST alone, only the list's words may be read, and the ink becomes the
// nearest of them.
TEST(Reading, AWordListAloneAllowsOnlyItsWords) {
    const std::vector<Written> ink = {{"appel", 72, 700, 20, "script"}};
    const std::vector<std::string> free = ReadLines(ink, {});
    ASSERT_EQ(free.size(), 1u);
    EXPECT_NE(free[0], "apple");
    EXPECT_EQ(ReadLines(ink, {"setting Factoid WORDLIST", "setting WordList apple|pear|plum"}),
              std::vector<std::string>{"apple"});
}

// Script read with the lexicon's weights (the default factoid) against the
// same page read letter by letter (the factoid NONE): the lexicon makes
// clearly fewer wrong characters.
TEST(Reading, TheLexiconReadsScriptBetter) {
    const std::vector<std::string> phrases = {"The same key fits.", "Ask the old man.", "Find the right key.",
                                              "The rain has stopped.", "Where is the milk?", "Bring the red cup."};
    std::vector<Written> ink;
    std::string written;
    double y = 720;
    for (const std::string& p : phrases) {
        ink.push_back({p, 72, y, 24, "script"});
        written += (written.empty() ? "" : " ") + p;
        y -= 60;
    }
    size_t errors[2] = {};
    for (int lexicon : {1, 0}) {
        std::string all;
        for (const std::string& t : ReadLines(ink, lexicon ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"setting Factoid NONE"}))
            all += (all.empty() ? "" : " ") + t;
        errors[lexicon] = hostapp::text::EditDistance(written, all);
        std::cout << (lexicon ? "with" : "without") << " the lexicon: " << all << "\n";
    }
    EXPECT_LT(errors[1], errors[0]);
}

}  // namespace
