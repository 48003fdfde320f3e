// The whole road of a pen stroke, as a user takes it: the real host runs a
// script (open, view, press a pen, draw, erase, save), the plug-in converts
// the collector's strokes, and the saved file is read back and rendered.
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion_support.h"

using namespace scribova::test;

namespace {

constexpr const char* kFixture = "040_annotation.pdf";

class PenRoad : public ::testing::Test {
protected:
    std::filesystem::path Run(const std::map<std::string, bool>& settings, const std::vector<std::string>& lines) {
        WriteInkingSettings(data.path(), settings);
        const auto in = data / "in.pdf";
        std::filesystem::copy_file(FixturePath(kFixture), in, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(in, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        const auto out = data / "out.pdf";
        std::vector<std::string> script{"open " + in.string()};
        script.insert(script.end(), lines.begin(), lines.end());
        script.push_back("save " + out.string());
        const HostRun run = RunScript(data.path(), script);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(QpdfCheckPasses(out));
        return out;
    }

    std::vector<SavedAnnot> OfSubtype(const std::filesystem::path& pdf, int page, const std::string& subtype) {
        std::vector<SavedAnnot> out;
        for (const SavedAnnot& a : ReadAnnots(probe, pdf, page))
            if (a.subtype == subtype) out.push_back(a);
        return out;
    }

    ScratchDir data;
    HostSession probe;
};

}  // namespace

TEST_F(PenRoad, StrokesLandWhereTheyWereDrawnAtAnyZoomAndRotation) {
    struct Case {
        const char* zoom;
        const char* rotate;
    };
    for (Case c : {Case{"1", "0"}, Case{"1.5", "90"}, Case{"2", "180"}, Case{"1", "270"}}) {
        SCOPED_TRACE(std::string("zoom ") + c.zoom + " rotate " + c.rotate);
        const auto out = Run({{"UseInkPooling", true}},
                             {std::string("view page=2 layout=single size=1400x1800 zoom=") + c.zoom + " rotate=" + c.rotate,
                              "press TOVR:VellumixRedInk", "stroke 150,450 200,480 250,450"});
        const std::vector<SavedAnnot> inks = OfSubtype(out, 1, "Ink");
        ASSERT_EQ(inks.size(), 1u);
        ASSERT_EQ(inks[0].inkList.size(), 1u);
        ASSERT_GE(inks[0].inkList[0].size(), 2u);
        EXPECT_NEAR(inks[0].inkList[0].front().x, 150, 1.5);
        EXPECT_NEAR(inks[0].inkList[0].front().y, 450, 1.5);
        EXPECT_NEAR(inks[0].inkList[0].back().x, 250, 1.5);
        EXPECT_EQ(inks[0].undoTag, 1);
        EXPECT_EQ(inks[0].colour, (std::vector<double>{1, 0, 0}));
        const auto ppm = data / "page.ppm";
        ASSERT_TRUE(RenderPage(out, 1, ppm));
        // The pixel whose centre the stroke's first leg passes through (at
        // x 175.5 the leg is at y 465.3; a 1-unit stroke at zoom 2 only
        // half covers the pixel row below).
        const Rgb onStroke = PixelAt(ppm, 175, 465.5, PageHeight(probe, out, 1));
        EXPECT_GT(onStroke.r, 150);
        EXPECT_LT(onStroke.g, 120);
    }
}

TEST_F(PenRoad, TheEraserSplitsAStrokeInTheMiddle) {
    const auto out = Run({{"UseInkPooling", false}},
                         {"view page=2 zoom=1 layout=single", "press TOVR:VellumixBlueInk",
                          "stroke 100,450 140,450 180,450 220,450 260,450 300,450", "erase 200,480 200,420"});
    const std::vector<SavedAnnot> inks = OfSubtype(out, 1, "Ink");
    ASSERT_EQ(inks.size(), 1u);
    // The trail is erased as it grows, so pieces may be cut again and
    // re-appended: look at them in page order.
    std::vector<std::vector<scribova::CPoint2D>> pieces = inks[0].inkList;
    ASSERT_EQ(pieces.size(), 2u);
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.front().x < b.front().x; });
    EXPECT_NEAR(pieces[0].front().x, 100, 1.0);
    EXPECT_LT(pieces[0].back().x, 195);
    EXPECT_GT(pieces[1].front().x, 205);
    EXPECT_NEAR(pieces[1].back().x, 300, 1.0);
}

TEST_F(PenRoad, LineGraphicsAndEraseAllInkOnASpread) {
    const auto out =
        Run({{"UseInkPooling", false}, {"SaveLinesAsPath", true}},
            {"view page=1 zoom=0.5 layout=facing", "press TOVR:VellumixGreenInk", "stroke 100,300 200,320 300,300",
             "press TOVR:VellumixYellowInk", "stroke 100,200 300,200", "press TOVR:VellumixEraseAll"});
    for (int page : {0, 1}) {
        EXPECT_TRUE(ReadPenContainers(probe, out, page).empty()) << page;
        EXPECT_TRUE(OfSubtype(out, page, "Ink").empty()) << page;
    }
    EXPECT_FALSE(OfSubtype(out, 0, "Highlight").empty());   // highlights stay
}

TEST_F(PenRoad, PooledStrokesStayLiveInkUntilSavingWritesThem) {
    WriteInkingSettings(data.path(), {{"UseInkPooling", true}});
    const auto in = data / "in.pdf";
    std::filesystem::copy_file(FixturePath(kFixture), in);
    std::filesystem::permissions(in, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const auto out = data / "out.pdf";
    const HostRun run = RunScript(data.path(), {"open " + in.string(), "view page=2 zoom=1 layout=single",
                                                "press TOVR:VellumixRedInk", "stroke 100,450 200,480",
                                                "stroke 100,400 200,380", "ink", "save " + out.string(), "ink"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t before = run.out.find("live 2");
    const std::size_t saved = run.out.find("save:");
    const std::size_t after = run.out.find("live 0");
    ASSERT_NE(before, std::string::npos) << run.out;
    ASSERT_NE(after, std::string::npos) << run.out;
    EXPECT_LT(before, saved);
    EXPECT_GT(after, saved);
    EXPECT_EQ(OfSubtype(out, 1, "Ink").size(), 2u);
    // The input file itself never changed: nothing was written before the save.
    EXPECT_EQ(OfSubtype(in, 1, "Ink").size(), 0u);
}
