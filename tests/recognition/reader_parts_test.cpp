// The handwriting reader's parts on small cases of their own: geometry,
// finding lines, drawing a line, the network's characters, CTC arithmetic,
// the lexicon, weighing tokens, the beam search, word alternates, tying
// words to strokes, and case by size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include "hostapp/handwriting/handwriting.h"
#include "platform/ink/engine/beam_decoder.h"
#include "platform/ink/engine/ctc.h"
#include "platform/ink/engine/ink_geometry.h"
#include "platform/ink/engine/letter_case.h"
#include "platform/ink/engine/lexicon.h"
#include "platform/ink/engine/line_finder.h"
#include "platform/ink/engine/line_image.h"
#include "platform/ink/engine/line_model.h"
#include "platform/ink/engine/token_scorer.h"
#include "platform/ink/engine/word_choice.h"
#include "platform/ink/engine/word_strokes.h"

using namespace win::ink;

namespace {

// ---- Geometry ---------------------------------------------------------------------------

TEST(ReaderGeometry, LevellingTurnsASlopedStrokeLevel) {
    const EngineStroke rising = {{0, 1000}, {1000, 1000 - 87}};  // about 5 degrees up, y down
    const InkPath level = Levelled(rising, -0.087, 0, 1000);
    EXPECT_NEAR(level[1].y, 1000, 1.0);
    EXPECT_NEAR(level[1].x, std::hypot(1000.0, 87.0), 1.0);
}

TEST(ReaderGeometry, TypicalHeightLeavesOutDotsAndDashes) {
    std::vector<Box> boxes = {{0, 0, 10, 100}, {0, 0, 10, 110}, {0, 0, 10, 5}, {0, 0, 50, 4}, {0, 0, 10, 90}};
    std::vector<int> all(boxes.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_GE(TypicalStrokeHeight(boxes, all), 90);
}

// ---- Finding lines ------------------------------------------------------------------------

// A row of letter-like strokes (vertical bars 100 high) along a line through
// (x0, y0) at the given slope (y down), each with its own box.
void Row(std::vector<EngineStroke>& strokes, long x0, long y0, double slope, int count, long height = 100,
         long step = 80) {
    for (int k = 0; k < count; ++k) {
        const long x = x0 + k * step;
        const long y = y0 + long(std::lround(slope * double(x - x0)));
        strokes.push_back({{x, y - height}, {x + 10, y - height / 2}, {x, y}});
    }
}

std::vector<FoundLine> Find(const std::vector<EngineStroke>& strokes) {
    std::vector<Box> boxes;
    for (const auto& s : strokes) boxes.push_back(BoundsOf(s));
    std::vector<int> all(strokes.size());
    std::iota(all.begin(), all.end(), 0);
    return FindLines(strokes, boxes, all);
}

TEST(ReaderLines, CasesOfLines) {
    const struct {
        const char* name;
        std::function<void(std::vector<EngineStroke>&)> write;
        std::vector<size_t> strokesPerLine;  // top to bottom
    } cases[] = {
        {"two level lines", [](auto& s) { Row(s, 0, 1000, 0, 20), Row(s, 0, 1300, 0, 20); }, {20, 20}},
        // Rising 6 degrees, lines 2.5 letters apart: over 1600 units each
        // rises by more than the gap between them.
        {"crowded lines rising six degrees",
         [](auto& s) { Row(s, 0, 1000, -0.105, 20), Row(s, 0, 1250, -0.105, 20), Row(s, 0, 1500, -0.105, 20); },
         {20, 20, 20}},
        {"lines falling five degrees", [](auto& s) { Row(s, 0, 1000, 0.087, 25), Row(s, 0, 1300, 0.087, 25); }, {25, 25}},
        // A word written small above the middle of a line.
        {"a small word above a line",
         [](auto& s) { Row(s, 0, 1000, 0, 20), Row(s, 600, 850, 0, 4, 50, 40); }, {4, 20}},
        {"a big line and a small one",
         [](auto& s) { Row(s, 0, 1000, 0, 10, 300, 240), Row(s, 0, 1200, 0, 20, 60, 50); }, {10, 20}},
        {"a line of one stroke", [](auto& s) { Row(s, 0, 1000, 0, 1); }, {1}},
        // The end of a letter's loop below its line, drawn apart from it
        // (as where the pen lifts at a junction), is too low for the line's
        // band and too tall for a mark.
        {"a loop below a line", [](auto& s) { Row(s, 0, 1000, 0, 20), Row(s, 400, 1100, 0, 2, 60, 30); }, {22}},
        {"a loop below the upper of two lines",
         [](auto& s) { Row(s, 0, 1000, 0, 20), Row(s, 400, 1100, 0, 2, 60, 30), Row(s, 0, 1400, 0, 20); }, {22, 20}},
    };
    for (const auto& c : cases) {
        std::vector<EngineStroke> strokes;
        c.write(strokes);
        const std::vector<FoundLine> lines = Find(strokes);
        std::vector<size_t> counts;
        for (const FoundLine& l : lines) counts.push_back(l.strokes.size());
        EXPECT_EQ(counts, c.strokesPerLine) << c.name;
    }
}

TEST(ReaderLines, TheSlopeIsMeasured) {
    std::vector<EngineStroke> strokes;
    Row(strokes, 0, 1000, -0.087, 30);
    const std::vector<FoundLine> lines = Find(strokes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].slope, -0.087, 0.01);
}

// The dot of an i sits above its line, nearer the line above's descenders
// than... it still joins the line below it.
TEST(ReaderLines, ADotJoinsTheLineBelowIt) {
    std::vector<EngineStroke> strokes;
    Row(strokes, 0, 1000, 0, 10);
    Row(strokes, 0, 1300, 0, 10);
    strokes.push_back({{400, 1150}, {405, 1152}});  // 150 above the second line's base, 150 below the first's
    const std::vector<FoundLine> lines = Find(strokes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].strokes.size(), 11u);
}

// ---- Ink in pieces ---------------------------------------------------------------------------
// Ink often comes in pieces: a stroke broken where the pen skipped, a
// letter drawn in several short strokes that carry on where the last one
// ended, a hand that dabs. The pieces of a line belong to it whatever their
// height.

// A line of handwriting as the plug-in gives it to the reader: page points
// (y up) to ink units, 25 to the point, y down; turned by slope degrees
// (rising when positive) about its start.
std::vector<EngineStroke> HandLine(const hostapp::HersheyFont& font, hostapp::HandStyle style, const std::string& text,
                                   double x0, double y, double size, double slopeDegrees, std::uint32_t seed) {
    hostapp::HandwritingOptions options;
    options.size = size, options.style = style, options.seed = seed;
    const double angle = slopeDegrees * M_PI / 180;
    std::vector<EngineStroke> out;
    for (const hostapp::HandStroke& s : hostapp::WriteText(font, std::u32string(text.begin(), text.end()), x0, y, options)) {
        EngineStroke stroke;
        for (const hostapp::HandPoint& p : hostapp::Densify(s, 1.0)) {
            const double dx = p.x - x0, dy = p.y - y;
            const double px = x0 + dx * std::cos(angle) - dy * std::sin(angle);
            const double py = y + dx * std::sin(angle) + dy * std::cos(angle);
            stroke.push_back({std::lround(25 * px), std::lround(25 * (1000 - py))});
        }
        out.push_back(std::move(stroke));
    }
    return out;
}

// The stroke cut into pieces at points drawn at random, on average one cut
// every meanPiece points (each piece starts where the last one ended).
std::vector<EngineStroke> CutUp(const EngineStroke& stroke, double meanPiece, std::mt19937& random) {
    std::vector<EngineStroke> pieces(1);
    std::bernoulli_distribution cut(1.0 / meanPiece);
    for (size_t k = 0; k < stroke.size(); ++k) {
        pieces.back().push_back(stroke[k]);
        if (k + 2 < stroke.size() && pieces.back().size() >= 2 && cut(random)) pieces.push_back({stroke[k]});
    }
    return pieces;
}

TEST(ReaderLines, InkInPiecesStaysOnItsLine) {
    if (!std::filesystem::exists(hostapp::HersheyFontPath(hostapp::HandStyle::Print)))
        FAIL() << "the Hershey fonts (hershey-fonts-data, scripts/setup.sh) are needed to write with";
    const hostapp::HersheyFont print = hostapp::LoadHersheyFont(hostapp::HersheyFontPath(hostapp::HandStyle::Print));
    const hostapp::HersheyFont script = hostapp::LoadHersheyFont(hostapp::HersheyFontPath(hostapp::HandStyle::Script));
    using hostapp::HandStyle;
    struct Written {
        std::string text;
        double y, size, slope = 0;
        HandStyle style = HandStyle::Print;
        double x = 36;
    };
    const struct {
        const char* name;
        std::vector<Written> lines;  // top to bottom
        double meanPiece;            // points per piece (1 pt apart); 0: whole strokes
    } cases[] = {
        {"whole strokes, three lines",
         {{"Meet me at the old mill", 700, 18}, {"Buy milk and two lemons", 670, 18}, {"The river rose", 640, 18}},
         0},
        {"print cut at random",
         {{"Meet me at the old mill", 700, 18}, {"Buy milk and two lemons", 670, 18}, {"The river rose", 640, 18}},
         6},
        {"print cut small",
         {{"Meet me at the old mill", 700, 18}, {"Buy milk and two lemons", 670, 18}, {"The river rose", 640, 18}},
         3},
        {"one line cut at random", {{"Pack warm socks and a map", 700, 18}}, 5},
        {"script cut at random",
         {{"Call the office at noon", 700, 18, 0, HandStyle::Script},
          {"Water the ferns daily", 670, 18, 0, HandStyle::Script}},
         6},
        {"pieces on lines rising five degrees",
         {{"Meet me at the old mill", 700, 16, 5}, {"Buy milk and two lemons", 650, 16, 5}}, 6},
        {"crowded lines in pieces",
         {{"Meet me at the old mill", 700, 18}, {"Buy milk and two lemons", 679, 18}, {"The river rose", 658, 18}},
         6},
        // A word added small above the middle of a line, clear of its letters.
        {"a small word above a line, in pieces",
         {{"not", 672, 10, 0, HandStyle::Print, 110}, {"Meet me at the old mill", 650, 18}}, 6},
        {"pieces of three sizes",
         {{"Call the plumber today", 720, 10}, {"Order bread and milk", 690, 18}, {"Big news", 630, 30}}, 6},
    };
    for (const auto& c : cases) {
        std::mt19937 random(7);
        std::vector<EngineStroke> strokes;
        std::vector<std::set<int>> written;
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const Written& w = c.lines[k];
            written.emplace_back();
            for (const EngineStroke& s : HandLine(w.style == HandStyle::Script ? script : print, w.style, w.text, w.x, w.y,
                                                  w.size, w.slope, std::uint32_t(k + 1))) {
                for (EngineStroke& piece : c.meanPiece > 0 ? CutUp(s, c.meanPiece, random)
                                                           : std::vector<EngineStroke>{s}) {
                    written.back().insert(int(strokes.size()));
                    strokes.push_back(std::move(piece));
                }
            }
        }
        std::vector<std::set<int>> found;
        for (const FoundLine& l : Find(strokes)) found.emplace_back(l.strokes.begin(), l.strokes.end());
        EXPECT_EQ(found.size(), written.size()) << c.name << ": " << strokes.size() << " strokes";
        if (found.size() != written.size()) continue;
        for (size_t k = 0; k < written.size(); ++k) {
            std::vector<int> astray;
            std::set_symmetric_difference(found[k].begin(), found[k].end(), written[k].begin(), written[k].end(),
                                          std::back_inserter(astray));
            EXPECT_TRUE(astray.empty()) << c.name << ", line " << k << ": " << astray.size() << " of "
                                        << written[k].size() << " strokes astray";
        }
    }
}

// ---- Drawing a line -------------------------------------------------------------------------

TEST(ReaderDrawing, LettersComeOutTheSameHeightWhateverTheirSize) {
    std::vector<int> drawnHeights;
    for (long height : {60L, 300L}) {
        std::vector<EngineStroke> strokes;
        Row(strokes, 0, 1000, 0, 5, height, height);
        FoundLine line{{0, 1, 2, 3, 4}, 1000 - height / 2.0, 0, double(height)};
        const LineImage image = DrawLine(strokes, line, LineDrawing{});
        EXPECT_EQ(image.height, 48);
        int top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.ink[size_t(y * image.width + x)] > 0.5f) top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_GT(top, 0) << "letters " << height << " high fit in the image";
        EXPECT_LT(bottom, image.height - 1) << "letters " << height << " high fit in the image";
        drawnHeights.push_back(bottom - top);
        EXPECT_EQ(image.pointColumns.size(), 5u);
    }
    EXPECT_NEAR(drawnHeights[0], drawnHeights[1], 2);
}

TEST(ReaderDrawing, WideGapsAreNarrowed) {
    std::vector<EngineStroke> strokes;
    Row(strokes, 0, 1000, 0, 2, 100, 80);
    Row(strokes, 5000, 1000, 0, 2, 100, 80);  // far to the right
    FoundLine line{{0, 1, 2, 3}, 950, 0, 100};
    const LineImage image = DrawLine(strokes, line, LineDrawing{});
    const LineDrawing d;
    EXPECT_LT(image.width, 200) << "a 5000-unit gap is drawn as " << d.maxGapToLetter << " letters";
    EXPECT_LT(image.pointColumns[1].front(), image.pointColumns[2].front());
}

TEST(ReaderDrawing, AVeryLongLineStaysWithinTheWidthLimit) {
    std::vector<EngineStroke> strokes;
    Row(strokes, 0, 1000, 0, 3000, 10, 20);
    FoundLine line;
    line.strokes.resize(3000);
    std::iota(line.strokes.begin(), line.strokes.end(), 0);
    line.middle = 995, line.letterHeight = 10;
    const LineImage image = DrawLine(strokes, line, LineDrawing{});
    EXPECT_LE(image.width, LineDrawing{}.maxWidth + 1);
}

TEST(ReaderDrawing, TheGridOfRoundedPointsIsFound) {
    const std::vector<EngineStroke> strokes = {{{0, 0}, {25, 50}, {75, 50}}, {{100, 100}, {150, 125}}};
    EXPECT_EQ(InkGrid(strokes, {0, 1}, 5), 25);
    EXPECT_EQ(InkGrid({{{0, 0}, {1, 3}}}, {0}, 5), 0);
}

// ---- The network's characters -------------------------------------------------------------

TEST(ReaderAlphabet, FullWidthAndTypesetFormsCountForPlainOnes) {
    Alphabet alphabet;
    const std::vector<std::string> characters = {"a", "\uFF21", "\uFF0C", "\u2019", "\u4E2D", "\u00A3"};
    const std::vector<int> index = AlphabetIndexOf(characters, alphabet);
    ASSERT_EQ(index.size(), characters.size() + 2);  // the blank first, the space last
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], alphabet.Find("a"));
    EXPECT_EQ(index[2], alphabet.Find("A"));
    EXPECT_EQ(index[3], alphabet.Find(","));
    EXPECT_EQ(index[4], alphabet.Find("'"));
    EXPECT_EQ(index[5], -1) << "characters no English hand writes are left out";
    EXPECT_EQ(index[6], alphabet.Find("\u00A3"));
    EXPECT_EQ(index.back(), alphabet.Find(" "));
}

// ---- CTC --------------------------------------------------------------------------------------

// Steps over the symbols blank, "a", "b", " " (indexes 0..3).
StepProbabilities Steps(const std::vector<std::vector<float>>& rows) {
    StepProbabilities s;
    s.steps = int(rows.size()), s.symbols = int(rows.front().size());
    for (const auto& r : rows) s.values.insert(s.values.end(), r.begin(), r.end());
    return s;
}

TEST(ReaderCtc, SpellingProbabilities) {
    const StepProbabilities steps = Steps({{0.1f, 0.9f, 0, 0}, {0.9f, 0.1f, 0, 0}, {0.1f, 0, 0.9f, 0}});
    const double ab = SpellingLogProbability(steps, 0, 3, SymbolText{char(1), char(2)});
    const double ba = SpellingLogProbability(steps, 0, 3, SymbolText{char(2), char(1)});
    EXPECT_GT(ab, std::log(0.7));
    EXPECT_LT(ba, ab - 5);
    // Two equal symbols need a blank between them: "aa" over two steps
    // cannot be spelled.
    EXPECT_LT(SpellingLogProbability(Steps({{0, 1, 0, 0}, {0, 1, 0, 0}}), 0, 2, SymbolText{char(1), char(1)}), -20);
}

TEST(ReaderCtc, AlignmentAndBestPath) {
    const StepProbabilities steps =
        Steps({{0.9f, 0.1f, 0, 0}, {0.1f, 0.9f, 0, 0}, {0.1f, 0.9f, 0, 0}, {0.9f, 0, 0.1f, 0}, {0.1f, 0, 0.9f, 0}});
    const auto spans = AlignSymbols(steps, SymbolText{char(1), char(2)});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], std::make_pair(1, 2));
    EXPECT_EQ(spans[1], std::make_pair(4, 4));
    EXPECT_EQ(BestPath(steps, 0, 5), (SymbolText{char(1), char(2)}));
}

// ---- Lexicon and token weights ----------------------------------------------------------------

Lexicon SmallLexicon() {
    Lexicon lexicon;
    lexicon.LoadText("the\t2\nthy\t1\ncat\t2\ncot\t1\nmum's\t1\n");
    return lexicon;
}

TEST(ReaderLexicon, TiersAndPrefixes) {
    const Lexicon lexicon = SmallLexicon();
    EXPECT_EQ(lexicon.Tier("the"), WordTier::Common);
    EXPECT_EQ(lexicon.Tier("thy"), WordTier::Known);
    EXPECT_EQ(lexicon.Tier("tha"), WordTier::Unknown);
    EXPECT_TRUE(lexicon.IsPrefix("th"));
    EXPECT_FALSE(lexicon.IsPrefix("tx"));
    EXPECT_EQ(CommonWordRank("the"), 0);
}

TEST(ReaderTokens, WeightsOfTokens) {
    const Lexicon lexicon = SmallLexicon();
    const TokenScorer scorer(&lexicon, {});
    EXPECT_GT(scorer.Finished("the"), scorer.Finished("thy"));
    EXPECT_GT(scorer.Finished("thy"), scorer.Finished("thq"));
    EXPECT_EQ(scorer.Finished("The,"), scorer.Finished("the")) << "a capital first and a comma after are as written";
    EXPECT_LT(scorer.Finished("tHe"), scorer.Finished("the"));
    EXPECT_EQ(scorer.Finished("Mum's"), scorer.Finished("mum's"));
    for (const char* number : {"12:40", "$1,980.50", "21st", "14B", "B14", "(2025)", "5.6", "8%"})
        EXPECT_GT(scorer.Finished(number), scorer.Finished("l2:4O")) << number;
    EXPECT_LT(scorer.WhileReading("thq"), 0) << "letters that begin no word are charged while read";
    EXPECT_EQ(scorer.WhileReading("th"), 0);
}

TEST(ReaderTokens, RestrictionsNarrowWhatMayBeRead) {
    const Lexicon lexicon = SmallLexicon();
    EngineRestriction digits;
    digits.whitelist = "0123456789";
    digits.patterns = {"[0-9]+"};
    const TokenScorer restricted(&lexicon, digits);
    EXPECT_TRUE(restricted.Allows("7"));
    EXPECT_FALSE(restricted.Allows("a"));
    EXPECT_GT(restricted.Finished("10"), restricted.Finished("lo"));

    EngineRestriction listOnly;
    listOnly.userWords = {"Zorblat"};
    listOnly.userWordsOnly = true;
    const TokenScorer onlyList(&lexicon, listOnly);
    EXPECT_GT(onlyList.Finished("zorblat"), onlyList.Finished("the"));

    EngineRestriction none;
    none.noLexicon = true;
    const TokenScorer free(&lexicon, none);
    EXPECT_EQ(free.Finished("thq"), free.Finished("the"));
}

// ---- Beam search and word choice --------------------------------------------------------------

// An alphabet of blank, space and a few letters, and steps that spell
// "tbe": the network's best guess at each step.
struct SmallReading {
    Alphabet alphabet{{"", " ", "t", "h", "b", "e"}};
    StepProbabilities steps = Steps({{0.1f, 0, 0.9f, 0, 0, 0},
                                     {0.9f, 0, 0.1f, 0, 0, 0},
                                     {0.1f, 0, 0, 0.4f, 0.5f, 0},
                                     {0.9f, 0, 0, 0.05f, 0.05f, 0},
                                     {0.1f, 0, 0, 0, 0, 0.9f}});
};

TEST(ReaderBeam, TheLexiconTurnsAMisreadIntoAWord) {
    const Lexicon lexicon = SmallLexicon();
    const SmallReading r;
    EXPECT_EQ(TextOf(DecodeLine(r.steps, r.alphabet, TokenScorer(&lexicon, {})), r.alphabet), "the");
    EngineRestriction none;
    none.noLexicon = true;
    EXPECT_EQ(TextOf(DecodeLine(r.steps, r.alphabet, TokenScorer(&lexicon, none)), r.alphabet), "tbe");
}

TEST(ReaderWords, AlternatesAreWeighedAndOrdered) {
    const Lexicon lexicon = SmallLexicon();
    const SmallReading r;
    const TokenScorer scorer(&lexicon, {});
    const std::vector<ReadWord> words = ChooseWords(r.steps, r.alphabet, scorer, &lexicon, SymbolsOf("tbe", r.alphabet));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "the");
    ASSERT_GE(words[0].alternates.size(), 2u);
    double total = 0;
    for (size_t k = 0; k < words[0].alternates.size(); ++k) {
        total += words[0].alternates[k].probability;
        if (k) {
            EXPECT_LE(words[0].alternates[k].probability, words[0].alternates[k - 1].probability);
        }
    }
    EXPECT_LE(total, 1.0 + 1e-9);
    EXPECT_EQ(words[0].confidence, words[0].alternates[0].probability);
    EXPECT_EQ(words[0].firstStep, 0);
    EXPECT_EQ(words[0].lastStep, 4);
}

TEST(ReaderWords, OneLetterAway) {
    const std::vector<std::string> near = OneLetterAway("cat");
    for (const char* w : {"at", "cot", "cart", "bat", "cats"})
        EXPECT_NE(std::find(near.begin(), near.end(), w), near.end()) << w;
    EXPECT_EQ(std::find(near.begin(), near.end(), "cat"), near.end());
}

// ---- Words and strokes -------------------------------------------------------------------------

TEST(ReaderStrokes, EachStrokeGoesToTheWordOverMostOfIt) {
    std::vector<PlacedWord> words = {{{"one", {}, {{"one", 0.9}}, 0.9}, 0, 100},
                                     {{"two", {}, {{"two", 0.8}}, 0.8}, 120, 200},
                                     {{"x", {}, {{"x", 0.5}}, 0.5}, 400, 410}};
    // Strokes 7, 8, 9: the first in word one, the second mostly in two, the
    // third between two and three but nearer two; nothing in "x".
    const std::vector<EngineWord> tied =
        TieWordsToStrokes(words, {7, 8, 9}, {{10, 50, 90}, {95, 130, 150, 170}, {220, 230}});
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0].strokes, std::vector<int>{7});
    EXPECT_EQ(tied[1].strokes, (std::vector<int>{8, 9}));
    EXPECT_EQ(tied[1].text, "two x") << "a word with no ink joins its neighbour";
}

// ---- Case by size ------------------------------------------------------------------------------

TEST(ReaderCase, OnlySizeTellsTheCaseOfSomeLetters) {
    EXPECT_TRUE(OnlySizeTellsCase("sow"));
    EXPECT_TRUE(OnlySizeTellsCase("OX."));
    EXPECT_FALSE(OnlySizeTellsCase("sat"));
    EXPECT_FALSE(OnlySizeTellsCase("0"));
    EXPECT_EQ(CaseBySize("Sow", 2.0), "sow");
    EXPECT_EQ(CaseBySize("sow", 3.5), "SOW");
}

}  // namespace
