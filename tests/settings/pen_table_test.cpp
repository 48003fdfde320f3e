// The pen table and its accessors, on their own.
#include <gtest/gtest.h>

#include "plugin/settings/settings.h"

using namespace scribova;

namespace {

// Pens() and Settings() return shared state that these tests change, so the initial settings are
// restored before and after each test.
class PenTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetToInitialSettings(); }
    void TearDown() override { ResetToInitialSettings(); }
};

TEST_F(PenTableTest, InitialTableHoldsElevenPensInOrder) {
    struct Row {
        ASInt32 id;
        ASUns32 color;
        bool highlighter, eraser;
        ASInt32 width;
        double opacity;
        ASInt32 mode;
    };
    // Row positions equal pen ids; ids 4 to 7 and 10 are highlighters at width 20 and half
    // opacity, and id 8 is the only eraser.
    const Row expected[] = {
        {0, MakeColor(8, 8, 8), false, false, 2, 1.0, 2},      {1, MakeColor(255, 0, 0), false, false, 2, 1.0, 2},
        {2, MakeColor(0, 0, 255), false, false, 2, 1.0, 2},    {3, MakeColor(0, 128, 0), false, false, 2, 1.0, 2},
        {4, MakeColor(255, 255, 0), true, false, 20, 0.5, 4},  {5, MakeColor(255, 0, 255), true, false, 20, 0.5, 4},
        {6, MakeColor(0, 255, 45), true, false, 20, 0.5, 4},   {7, MakeColor(0, 255, 255), true, false, 20, 0.5, 4},
        {8, MakeColor(200, 200, 200), false, true, 20, 1.0, 4}, {9, MakeColor(255, 255, 255), false, false, 2, 1.0, 4},
        {10, MakeColor(255, 0, 0), true, false, 20, 0.5, 4},
    };
    // ASSERT rather than EXPECT, so a shorter table stops the test before the loop indexes past
    // its end.
    ASSERT_EQ(std::size(expected), Pens().size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const PenRecord& pen = Pens()[i];
        EXPECT_EQ(pen.penId, expected[i].id);
        EXPECT_EQ(pen.color, expected[i].color);
        EXPECT_EQ(pen.isHighlighter, expected[i].highlighter);
        EXPECT_EQ(pen.isEraser, expected[i].eraser);
        EXPECT_EQ(pen.width, expected[i].width);
        EXPECT_EQ(pen.opacity, expected[i].opacity);
        EXPECT_EQ(pen.mode, expected[i].mode);
    }
}

TEST_F(PenTableTest, ColoursAreWindowsValuesWithRedInTheLowByte) {
    // MakeColor packs red into the low byte, so the red pen reads 0x000000FF and the blue pen
    // 0x00FF0000.
    EXPECT_EQ(GetPenColor(kRedPen), 0x000000FFu);
    EXPECT_EQ(GetPenColor(kBluePen), 0x00FF0000u);
    EXPECT_EQ(GetPenColor(kBlackPen), 0x00080808u);
}

TEST_F(PenTableTest, PureBlackIsStoredOneStepAboveZero) {
    // Setting colour 0 stores kNearestToBlack, equal to MakeColor(1, 1, 1); any other colour, as
    // the next set shows, is stored as given.
    ASSERT_TRUE(SetPenColor(kBlackPen, 0));
    EXPECT_EQ(GetPenColor(kBlackPen), kNearestToBlack);
    EXPECT_EQ(GetPenColor(kBlackPen), MakeColor(1, 1, 1));
    ASSERT_TRUE(SetPenColor(kBlackPen, MakeColor(10, 20, 30)));
    EXPECT_EQ(GetPenColor(kBlackPen), MakeColor(10, 20, 30));
}

TEST_F(PenTableTest, WidthIsClampedToOneToHundred) {
    // Width is clamped to 1..100 when set: -5 and 0 become 1, 101 and 1 << 30 become 100.
    const std::pair<ASInt32, ASInt32> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {37, 37}, {100, 100}, {101, 100}, {1 << 30, 100}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        ASSERT_TRUE(SetPenWidth(kRedPen, given));
        EXPECT_EQ(FindPen(kRedPen)->width, stored);
    }
}

TEST_F(PenTableTest, OpacityIsClampedToZeroToOne) {
    // Opacity is clamped when set: -0.5 becomes 0 and 7 becomes 1.
    const std::pair<double, double> cases[] = {{-0.5, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {7.0, 1.0}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        ASSERT_TRUE(SetPenOpacity(kYellowHighlighter, given));
        EXPECT_EQ(FindPen(kYellowHighlighter)->opacity, stored);
    }
}

TEST_F(PenTableTest, ModeIsStoredUnchanged) {
    // Unlike width and opacity, mode has no range check in the setter, so 77 is kept.
    ASSERT_TRUE(SetPenMode(kBluePen, 1));
    EXPECT_EQ(FindPen(kBluePen)->mode, 1);
    ASSERT_TRUE(SetPenMode(kBluePen, 77));
    EXPECT_EQ(FindPen(kBluePen)->mode, 77);
}

TEST_F(PenTableTest, UnknownPenIdChangesNothingAndReadsAsZero) {
    // A full copy of the table, compared afterwards to show that calls with unknown ids wrote
    // nothing.
    const PenTable before = Pens();
    // -1 and 11 lie just outside the eleven ids and 1000 far outside; each lookup gives nullptr,
    // colour 0 or a zeroed record, and every setter returns false.
    for (ASInt32 id : {-1, 11, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindPen(id), nullptr);
        EXPECT_EQ(GetPenColor(id), 0u);
        EXPECT_FALSE(SetPenColor(id, 0x123456));
        EXPECT_FALSE(SetPenWidth(id, 5));
        EXPECT_FALSE(SetPenMode(id, 2));
        EXPECT_FALSE(SetPenOpacity(id, 0.3));
        const PenRecord zero = PenOrZero(id);
        EXPECT_EQ(zero.color, 0u);
        EXPECT_EQ(zero.width, 0);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Pens()[i].color, before[i].color);
        EXPECT_EQ(Pens()[i].width, before[i].width);
    }
}

TEST_F(PenTableTest, RowsAreFoundByIdFromTheFirstRow) {
    // Two rows claiming one id: the first wins.
    Pens()[2].penId = kRedPen;
    // Lookup walks the rows from the first, so after row 2 takes the red pen's id the width goes
    // to row 1 and row 2 keeps its 2.
    ASSERT_TRUE(SetPenWidth(kRedPen, 9));
    EXPECT_EQ(Pens()[1].width, 9);
    EXPECT_EQ(Pens()[2].width, 2);
}

TEST_F(PenTableTest, InitialSettingsDifferFromLoadDefaultsWhereTheyShould) {
    // Settings starts from one set of values, while load_default holds those used when a key is
    // missing from a stored file; font size, text case and ink pooling differ between the two.
    const InkingSettings& s = Settings();
    EXPECT_EQ(s.fontSize, 10);
    EXPECT_EQ(load_default::kFontSize, 12);
    EXPECT_EQ(s.textCase, kCaseTitle);
    EXPECT_EQ(load_default::kTextCase, kCaseAsRecognized);
    EXPECT_TRUE(s.useInkPooling);
    EXPECT_FALSE(load_default::kUseInkPooling);
    EXPECT_EQ(s.factoid, "DEFAULT");
    EXPECT_TRUE(s.wordList.empty());
    EXPECT_FALSE(s.outputTypeLocked);
}

}  // namespace
