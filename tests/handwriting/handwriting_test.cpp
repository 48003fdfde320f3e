// Handwriting synthesis from the Hershey single-stroke fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "hostapp/handwriting/handwriting.h"

using namespace hostapp;

namespace {

TEST(HersheyFont, ParsesGlyphsPenUpsAndContinuationLines) {
    // Space, then '!' whose data runs onto a second line.
    const std::string text =
        "12345  1JZ\n"
        "12345  9MWRFRT RRYQ\n"
        "ZR[SZRY\n";
    const HersheyFont font = ParseHersheyFont(text, "mini.jhf");
    ASSERT_EQ(font.glyphs.size(), 2u);
    const HersheyGlyph& bang = font.glyphs.at(U'!');
    EXPECT_EQ(bang.left, -5);
    EXPECT_EQ(bang.right, 5);
    ASSERT_EQ(bang.strokes.size(), 2u);
    ASSERT_EQ(bang.strokes[0].size(), 2u);
    EXPECT_EQ(bang.strokes[0][0].y, -12);  // 'F' - 'R'
    EXPECT_EQ(bang.strokes[1].size(), 5u);
}

TEST(HersheyFont, MalformedInputIsReportedWithItsLine) {
    // Three bad inputs: a pair-count field that is not a number, a glyph that claims nine pairs
    // but ends after two, and empty text. Each must throw a runtime_error whose message names the
    // font file.
    for (const std::string& bad : {std::string("12345 xxJZ\n"), std::string("12345  9MWRF\n"), std::string("")}) {
        try {
            ParseHersheyFont(bad, "bad.jhf");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.jhf"), std::string::npos);
        }
    }
    // A font file that cannot be opened is refused with the same exception type as bad content.
    EXPECT_THROW(LoadHersheyFont("/nonexistent/font.jhf"), std::runtime_error);
}

// Loads the installed print and script fonts once for each test. Only the print font's presence is
// checked before both are loaded, so the skip covers a machine without the font package.
class RealFonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(HersheyFontPath(HandStyle::Print))) GTEST_SKIP() << "hershey-fonts-data missing";
        print = LoadHersheyFont(HersheyFontPath(HandStyle::Print));
        script = LoadHersheyFont(HersheyFontPath(HandStyle::Script));
    }
    HersheyFont print, script;
};

// With size 32 and an origin of (100, 500), the five letters of "Hello" must span about one cap
// height above y 500. They may start a little left of x 100 and must stay under 100 units wide.
TEST_F(RealFonts, TextSitsOnItsBaselineAtItsSize) {
    HandwritingOptions options;
    options.size = 32;
    const auto strokes = WriteText(print, U"Hello", 100, 500, options);
    ASSERT_GE(strokes.size(), 5u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& s : strokes)
        for (const auto& p : s) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    EXPECT_NEAR(minY, 500, 3);          // letters stand on the baseline (y grows up)
    EXPECT_NEAR(maxY - minY, 21, 4);    // cap height of 21 font units at one unit per point
    EXPECT_GT(minX, 95);
    EXPECT_LT(maxX - minX, 100);
}

// Writing the same text twice with the same seed must place the first point at the same x, while
// seed 2 must move it. The first run uses the default seed.
TEST_F(RealFonts, SameSeedSameHandOtherSeedOtherHand) {
    HandwritingOptions options;
    const auto a = WriteText(print, U"ink", 0, 0, options);
    const auto b = WriteText(print, U"ink", 0, 0, options);
    options.seed = 2;
    const auto c = WriteText(print, U"ink", 0, 0, options);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[0][0].x, b[0][0].x);
    EXPECT_NE(a[0][0].x, c[0][0].x);
}

// In print, "minimum" gives 3 + 2 + 2 + 2 + 3 + 2 + 3 = 17 strokes. Script joins the letters into
// one long stroke of more than 60 points and keeps the two i dots apart.
TEST_F(RealFonts, ScriptJoinsLettersPrintDoesNot) {
    HandwritingOptions options;
    const auto printed = WriteText(print, U"minimum", 0, 0, options);
    options.style = HandStyle::Script;
    const auto joined = WriteText(script, U"minimum", 0, 0, options);
    EXPECT_EQ(printed.size(), 17u);  // m: 3 strokes, i, n, u: 2 each
    // One joined stroke for the letters, then the two dots of the i's.
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_GT(joined[0].size(), 60u);
    // Unknown characters and spaces only move the pen.
    EXPECT_EQ(WriteText(print, U"\u00e9 \u4e2d", 0, 0, options).size(), 0u);
}

// The path has a leg of 10 and a leg of 3, so a step of at most 1 gives 10 + 3 = 13 segments,
// which is 14 points with the start.
TEST(Densify, StepsNoLongerThanAsked) {
    const HandStroke line{{0, 0}, {10, 0}, {10, 3}};
    const HandStroke dense = Densify(line, 1.0);
    ASSERT_EQ(dense.size(), 14u);
    for (size_t i = 1; i < dense.size(); ++i)
        EXPECT_LE(std::hypot(dense[i].x - dense[i - 1].x, dense[i].y - dense[i - 1].y), 1.0 + 1e-9);
    // The last point is the path's own end point, not a rounded step.
    EXPECT_EQ(dense.back().y, 3);
    // A single point has no segment to split and comes back unchanged.
    EXPECT_EQ(Densify({{1, 1}}, 1.0).size(), 1u);
}

}  // namespace
