// Hiding, showing, locking and unlocking ink by colour on the pages in view,
// run in the real host on ink_colours.pdf and read back from the saved file.
//
// Annotations of the fixture (object number: what it is, flags):
//   page 1: 40 red Ink (4), 42 black-pen Ink (4), 44 the same colour in gray
//           (4), 46 red Ink already hidden (6), 48 Ink without colour (4),
//           50 blue Ink with NoView (36), 52 red Highlight (4)
//   page 2: 60 red Ink (4), 62 black-pen Ink (4)
//   page 3: 70 red Ink (4)
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "commands_support.h"

using namespace scribova::test;

namespace {

constexpr int kHidden = 2, kLocked = 128;

const std::map<int, int> kOriginal = {{40, 4}, {42, 4}, {44, 4}, {46, 6},  {48, 4},
                                      {50, 36}, {52, 4}, {60, 4}, {62, 4}, {70, 4}};

struct VisibilityCase {
    const char* name;
    const char* actions;             // what the user does after opening page 1
    std::map<int, int> changed;      // flags that differ from the original
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class InkVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(InkVisibility, ChangesOnlyInkOnThePagesInView) {
    const VisibilityCase& c = GetParam();
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const std::string script = "open " + FixturePath("ink_colours.pdf").string() + "\nview page=1 layout=single\n" +
                               c.actions + "\nsave " + out.string() + "\n";
    const HostRun run = RunScript(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::map<int, int> expected = kOriginal;
    for (const auto& [object, flags] : c.changed) expected[object] = flags;
    EXPECT_EQ(ReadAnnotFlags(out), expected) << run.out;
    EXPECT_TRUE(QpdfChecks(out));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InkVisibility,
    ::testing::Values(
        // Exact colour match only: the gray ink and the colourless ink count
        // as other colours; the Highlight and other pages stay as they were;
        // NoView (32) survives.
        VisibilityCase{"ShowRedOnly", "press TOVR:VellumixShowOnlyRedInk",
                       {{42, 4 | kHidden}, {44, 4 | kHidden}, {46, 4}, {48, 4 | kHidden}, {50, 36 | kHidden}}},
        VisibilityCase{"ShowRedThenAll", "press TOVR:VellumixShowOnlyRedInk\npress TOVR:VellumixShowAllInk",
                       {{46, 4}}},
        VisibilityCase{"HideAll", "press TOVR:VellumixHideAllInk",
                       {{40, 6}, {42, 6}, {44, 6}, {48, 6}, {50, 36 | kHidden}}},
        // Locking leaves the Hidden bit alone.
        VisibilityCase{"LockAll", "press TOVR:VellumixLockAll",
                       {{40, 4 | kLocked}, {42, 4 | kLocked}, {44, 4 | kLocked}, {46, 6 | kLocked},
                        {48, 4 | kLocked}, {50, 36 | kLocked}}},
        VisibilityCase{"LockThenUnlockBlackOnly", "press TOVR:VellumixLockAll\npress TOVR:VellumixUnLockBlack",
                       {{40, 4 | kLocked}, {44, 4 | kLocked}, {46, 6 | kLocked}, {48, 4 | kLocked},
                        {50, 36 | kLocked}}},
        VisibilityCase{"LockThenUnlockAll", "press TOVR:VellumixLockAll\npress TOVR:VellumixUnLockAll", {}},
        // The menu items run the same commands.
        VisibilityCase{"MenuShowBlackOnly", "press TOVR:VellumixShowBlack",
                       {{40, 4 | kHidden}, {44, 4 | kHidden}, {46, 6}, {48, 4 | kHidden}, {50, 36 | kHidden}}},
        VisibilityCase{"MenuLockAll", "press TOVR:VellumixLockAllCurrent",
                       {{40, 4 | kLocked}, {42, 4 | kLocked}, {44, 4 | kLocked}, {46, 6 | kLocked},
                        {48, 4 | kLocked}, {50, 36 | kLocked}}},
        // Only the page in view: page 2 is shown, page 1 and 3 stay.
        VisibilityCase{"SecondPageOnly", "view page=2\npress TOVR:VellumixShowOnlyRedInk", {{62, 4 | kHidden}}}),
    [](const ::testing::TestParamInfo<VisibilityCase>& info) { return std::string(info.param.name); });

// In a layout that shows two pages, both change and the third does not.
TEST(InkVisibilityLayouts, TwoPagesInViewBothChange) {
    for (const char* layout : {"facing", "continuous"}) {
        ScratchDir dir;
        const auto out = dir / "out.pdf";
        // A viewport as wide as two pages and as high as one, at 50 %.
        const std::string script = "open " + FixturePath("ink_colours.pdf").string() + "\nview page=1 layout=" + layout +
                                   " zoom=0.5 size=640x420\npress TOVR:VellumixHideAllInk\nsave " + out.string() + "\n";
        const HostRun run = RunScript(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const auto flags = ReadAnnotFlags(out);
        EXPECT_EQ(flags.at(60), 4 | kHidden) << layout << "\n" << run.out;
        EXPECT_EQ(flags.at(62), 4 | kHidden) << layout;
        EXPECT_EQ(flags.at(70), 4) << layout << ": the third page is out of view";
    }
}

// Hidden ink is gone from a render of the saved file; the Highlight stays.
TEST(InkVisibilityRender, HiddenInkIsNotDrawn) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const std::string script = "open " + FixturePath("ink_colours.pdf").string() +
                               "\nview page=1\npress TOVR:VellumixShowOnlyRedInk\nsave " + out.string() + "\n";
    ASSERT_EQ(RunScript(dir, script).exitCode, 0);
    const std::string ppm = (dir / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 36 -f 1 -l 1 -singlefile '" + out.string() + "' '" + ppm + "'").c_str()), 0);
    const std::string data = ReadFile(ppm + ".ppm");
    int width = 0, height = 0, maxval = 0, consumed = 0;
    ASSERT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed), 3);
    const std::string rgb = data.substr(size_t(consumed) + 1);
    // Pixel on the stroke at page height y (from the bottom), x = 250 points.
    auto pixelAt = [&](double y) {
        const int px = int(250 * 36 / 72.0), py = int((792 - y) * 36 / 72.0);
        const size_t i = (size_t(py) * width + px) * 3;
        return std::array<int, 3>{(unsigned char)rgb[i], (unsigned char)rgb[i + 1], (unsigned char)rgb[i + 2]};
    };
    EXPECT_EQ(pixelAt(700)[0], 255);             // red ink still drawn
    EXPECT_LT(pixelAt(700)[1], 80);
    EXPECT_GT(pixelAt(650)[0], 200);             // black ink hidden: paper
    EXPECT_GT(pixelAt(650)[1], 200);
    EXPECT_EQ(pixelAt(550)[0], 255);             // formerly hidden red now shown
    EXPECT_LT(pixelAt(550)[1], 80);
}

}  // namespace
