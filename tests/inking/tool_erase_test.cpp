// The eraser in the real host: with a writing pen selected, its eraser end
// (or the Ink Eraser) cuts the strokes it crosses, and the saved file holds
// the pieces, as qpdf reads them and poppler draws them.
#include <gtest/gtest.h>

#include <string>

#include "rendered_page.h"
#include "qpdf_check.h"
#include "run_host.h"

using namespace scribova::test;

namespace {

HostRun RunEraseScript(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

TEST(PenTurnedOver, EraserEndSplitsTheStrokeItCrosses) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const std::string script = "open " + (std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf").string() +
                               "\npress TOVR:VellumixRedInk\n"
                               "stroke 80,160 520,160\n"
                               "erase 300,175 300,145\n"
                               "ink\n"
                               "save " + out.string() + "\n";
    const HostRun run = RunEraseScript(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The eraser's live line is gone once the trail is applied.
    EXPECT_NE(run.out.find("live 0"), std::string::npos) << run.out;

    const HostRun annots = RunHost({"annots", out.string(), "--page", "1"});
    ASSERT_EQ(annots.exitCode, 0) << annots.err;
    // One red Ink annotation, now holding the two pieces either side of the cut.
    EXPECT_NE(annots.out.find("Ink"), std::string::npos) << annots.out;
    EXPECT_NE(annots.out.find("color=[1,0,0]"), std::string::npos) << annots.out;
    EXPECT_NE(annots.out.find("inkPaths=2"), std::string::npos) << annots.out;
    EXPECT_EQ(annots.out.find("annot 1 "), std::string::npos) << "no second annotation\n" << annots.out;
}

// The Ink annotations of page 1.
std::vector<QpdfInk> InkOnFirstPage(const std::filesystem::path& pdf) {
    std::vector<QpdfInk> out;
    for (QpdfInk& ink : InkReadByQpdf(pdf))
        if (ink.page == 1) out.push_back(std::move(ink));
    return out;
}

// Strokes in window pixels of a new view (zoom 1: a pixel is a unit), erased
// with the pen's eraser end however sparse the points of either are: the
// stroke points 100 pixels apart (a quick stroke in a browser), the eraser
// a swipe of two points, or both.
TEST(EraserInTheHost, CutsSparseStrokesWithSparseTrailsAndKeepsEveryPiece) {
    const struct {
        const char* name;
        std::string stroke;
        std::vector<std::string> erases;
        std::vector<double> cuts;          // window x where the trail crossed: nothing drawn there
        std::vector<double> kept;          // window x where the stroke must still be drawn
    } cases[] = {
        {"points 100 apart, dense trails", "100,250 200,250 300,250",
         {"150,230 150,240 150,250 150,260 150,270", "250,230 250,240 250,250 250,260 250,270"},
         {150, 250},
         {110, 130, 170, 200, 230, 270, 290}},
        {"dense points, a two-point swipe", "", {"155,200 155,300"}, {155}, {110, 140, 170, 290}},
        {"points 100 apart, two-point swipes", "100,250 200,250 300,250", {"150,200 150,300", "250,300 250,200"},
         {150, 250}, {110, 130, 170, 200, 230, 270, 290}},
        {"points 100 apart, a swipe ending near the middle", "100,250 200,250 300,250", {"150,200 150,255"}, {150},
         {110, 130, 170, 290}},
    };
    std::string dense;
    for (int x = 100; x <= 300; x += 4) dense += std::to_string(x) + ",250 ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto out = dir / "out.pdf";
        std::string script = "open " + FixturePath("blank_pages.pdf").string() +
                             "\npress TOVR:VellumixBlackInk\nstroke window " +
                             (c.stroke.empty() ? dense : c.stroke) + "\n";
        for (const std::string& e : c.erases) script += "erase window " + e + "\n";
        script += "save " + out.string() + "\n";
        const HostRun run = RunEraseScript(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ASSERT_TRUE(QpdfCheckPasses(out));

        const std::vector<QpdfInk> inks = InkOnFirstPage(out);
        ASSERT_EQ(inks.size(), 1u);
        const QpdfInk& ink = inks[0];
        // One piece either side of every cut; no path is empty or a lone point.
        ASSERT_EQ(ink.paths.size(), c.cuts.size() + 1);
        for (const std::vector<double>& path : ink.paths) EXPECT_GE(path.size(), 4u);
        // The box and the appearance's box hold the pieces, not sentinels.
        ASSERT_EQ(ink.rect.size(), 4u);
        ASSERT_EQ(ink.bbox.size(), 4u);
        for (double v : ink.rect) EXPECT_LT(std::abs(v), 2000) << "a sentinel in /Rect";
        for (double v : ink.bbox) EXPECT_LT(std::abs(v), 2000) << "a sentinel in /BBox";

        // Window x to page x: the stroke's first point is window x 100.
        const double shift = ink.paths.front()[0] - 100, y = ink.paths.front()[1];
        const PageImage image = RenderWithPdftoppm(out, 1, 144, dir.path());
        ASSERT_TRUE(image.Loaded());
        for (double x : c.kept) EXPECT_TRUE(image.Matches(x + shift, y, IsDark)) << "no ink at window x " << x;
        // The eraser is 20 pixels wide: 10 either side of the trail are clear
        // (less the pen's round cap, one unit).
        for (double x : c.cuts)
            for (double dx = -8; dx <= 8; dx += 1)
                EXPECT_TRUE(image.Matches(x + dx + shift, y, IsBlank)) << "ink left at window x " << x + dx;
    }
}

// A stroke erased whole leaves no Ink annotation behind, rather than one
// with an empty path list and no box of its own.
TEST(EraserInTheHost, AStrokeErasedWholeTakesItsAnnotationWithIt) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const std::string script = "open " + FixturePath("blank_pages.pdf").string() +
                               "\npress TOVR:VellumixBlackInk\n"
                               "stroke window 100,250 200,250 300,250\n"
                               "stroke window 100,400 300,400\n"
                               "erase window 90,250 310,250\n"
                               "save " + out.string() + "\n";
    const HostRun run = RunEraseScript(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(QpdfCheckPasses(out));
    const std::vector<QpdfInk> inks = InkOnFirstPage(out);
    ASSERT_EQ(inks.size(), 1u) << "only the stroke the eraser did not reach";
    ASSERT_EQ(inks[0].paths.size(), 1u);
    EXPECT_EQ(inks[0].paths[0].size(), 4u);
    const PageImage image = RenderWithPdftoppm(out, 1, 144, dir.path());
    ASSERT_TRUE(image.Loaded());
    const double shift = inks[0].paths[0][0] - 100, y250 = inks[0].paths[0][1] + 150;
    for (double x = 100; x <= 300; x += 10) EXPECT_TRUE(image.Matches(x + shift, y250, IsBlank)) << "x " << x;
}

}  // namespace
