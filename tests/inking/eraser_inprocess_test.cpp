// The eraser and Erase All Ink in real document views of the host: ink
// written through stroke conversion, erased along trails given in window
// pixels, saved and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "conversion_support.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/inking_commands.h"
#include "plugin/inking/eraser.h"
#include "plugin/inking/path_objects.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/settings/settings.h"
#include "view_session.h"

using namespace scribova;
using namespace scribova::test;

namespace {

// Fixture opened by every Eraser test; SetUp records its page-1 annotation subtypes so
// SaveAndReadAdded can skip them.
constexpr const char* kFixture = "040_annotation.pdf";

// Inclusive of `to`: the 1e-9 slack keeps the last point when repeated addition of step lands just
// above it, so (500, 100, 300, 20) gives 11 points, x = 100, 120, ..., 300. step must be positive
// or the loop never ends.
std::vector<CPoint2D> HorizontalLine(double y, double from, double to, double step) {
    std::vector<CPoint2D> points;
    for (double x = from; x <= to + 1e-9; x += step) points.push_back({x, y});
    return points;
}

// Tests run on page index 1 at zoom 1; settings are reset before and after each test so flags such
// as saveLinesAsPath set by one test do not reach the next.
class Eraser : public ::testing::Test {
protected:
    void SetUp() override {
        ResetToInitialSettings();
        Settings().useInkPooling = false;
        CreateCaptureMutexOnce();
        view.Open(kFixture);
        view.Show(1, 1.0);
        for (const SavedAnnot& a : ReadAnnots(probe, FixturePath(kFixture), 1)) fixtureSubtypes.push_back(a.subtype);
    }
    void TearDown() override { ResetToInitialSettings(); }

    // Page points go through view.ToWindow, so the converter receives window pixels at the current
    // zoom; every stroke lands on page index 1.
    void Draw(ASInt32 pen, const std::vector<CPoint2D>& page) {
        ASSERT_TRUE(ConvertStroke(view.pageView(), 1, pen, view.ToWindow(page)));
    }
    // The reach is half the pixel width in page units, so the default 20 gives r = 10 at zoom 1
    // and 7.5 at zoom 4/3.
    void Erase(const std::vector<CPoint2D>& page, ASInt32 widthPixels = 20) {
        EraseAlongTrail(view.pageView(), view.ToWindow(page), widthPixels);
    }
    // The annotations the test added, read back from the saved file.
    std::vector<SavedAnnot> SaveAndReadAdded() {
        saved = view.SaveAndClose("out.pdf");
        EXPECT_TRUE(QpdfCheckPasses(saved));
        std::vector<SavedAnnot> all = ReadAnnots(probe, saved, 1);
        // Added annotations are taken to follow the fixture's in the annotation list; std::min
        // keeps the start in range when the saved page has fewer annotations than the fixture had,
        // giving an empty result.
        return std::vector<SavedAnnot>(all.begin() + std::min(fixtureSubtypes.size(), all.size()), all.end());
    }
    // A Highlight annotation with two quadrilaterals, side by side.
    void AddTwoQuadHighlight() {
        CAcrobatDoc doc(view.docView());
        CAcrobatPage page;
        ASSERT_TRUE(doc.AcquirePage(page, 1));
        std::vector<ASFixed> quads;
        // Two 100 by 20 boxes, x 100 to 200 and 300 to 400, both spanning y 290 to 310; each quad
        // lists upper left, upper right, lower left, lower right, and the rect covers both.
        for (double v : {100.0, 310.0, 200.0, 310.0, 100.0, 290.0, 200.0, 290.0,
                         300.0, 310.0, 400.0, 310.0, 300.0, 290.0, 400.0, 290.0})
            quads.push_back(FloatToFixed(v));
        ASSERT_TRUE(page.CreateAnnot(ASAtomFromString("Highlight"), L"", L"", L"", ColorValueFromWindowsColor(0xFFFF),
                                     1.0, ASFixedRect{FloatToFixed(100), FloatToFixed(310), FloatToFixed(400),
                                                      FloatToFixed(290)},
                                     quads));
    }

    ViewSession view;
    HostSession probe;
    std::vector<std::string> fixtureSubtypes;
    std::filesystem::path saved;
};

}  // namespace

TEST_F(Eraser, ErasingTheMiddleOfAStrokeLeavesTwoStrokes) {
    Draw(kRedPen, HorizontalLine(500, 100, 300, 20));
    Erase({{200, 520}, {200, 480}});   // r = 10: cuts from 190 to 210
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    const SavedAnnot& ink = added[0];
    ASSERT_EQ(ink.inkList.size(), 2u);
    // Each piece keeps its points and ends where the cut is.
    ASSERT_EQ(ink.inkList[0].size(), 6u);
    EXPECT_NEAR(ink.inkList[0].front().x, 100, 1.0);
    EXPECT_NEAR(ink.inkList[0][4].x, 180, 1.0);
    EXPECT_NEAR(ink.inkList[0].back().x, 190, 1.0);
    ASSERT_EQ(ink.inkList[1].size(), 6u);
    EXPECT_NEAR(ink.inkList[1].front().x, 210, 1.0);
    EXPECT_NEAR(ink.inkList[1][1].x, 220, 1.0);
    EXPECT_NEAR(ink.inkList[1].back().x, 300, 1.0);
    EXPECT_TRUE(ink.hasAppearance);   // drawn anew by the host
    const auto ppm = probe.scratch() / "page.ppm";
    const auto before = probe.scratch() / "before.ppm";
    // Both renders are at 72 pixels per inch, one pixel per page unit, so page x serves as the
    // pixel column once PixelAt flips y with the saved page's height.
    ASSERT_TRUE(RenderPage(saved, 1, ppm));
    ASSERT_TRUE(RenderPage(FixturePath(kFixture), 1, before));
    const double height = PageHeight(probe, saved, 1);
    // The gap (less the pen's round caps) shows the page as it was: the line
    // crosses a line of text, with a glyph a few pixels from its middle.
    for (double x = 194; x <= 206; x += 2) {
        const Rgb now = PixelAt(ppm, x, 500, height), was = PixelAt(before, x, 500, height);
        EXPECT_NEAR(now.r, was.r, 8) << "x " << x;
        EXPECT_NEAR(now.g, was.g, 8) << "x " << x;
    }
    // On the kept stroke, including 186 and 214, which lie 4 units inside the cut ends, the red
    // ink pulls green below 120.
    for (double x : {140.0, 186.0, 214.0, 260.0}) EXPECT_LT(PixelAt(ppm, x, 500, height).g, 120) << "x " << x;
}

TEST_F(Eraser, ATapErasesWhatIsWithinReach) {
    Draw(kRedPen, HorizontalLine(500, 100, 300, 20));
    Erase({{150, 505}});   // r = 10, 5 above the line: cuts 150 -/+ sqrt(75)
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].inkList.size(), 2u);
    // A one-point trail is a tap: its radius-10 circle meets y = 500 where dx squared plus 5
    // squared is 100, so dx = sqrt(75), about 8.66, and the cut runs from about 141.3 to 158.7.
    EXPECT_NEAR(added[0].inkList[0].back().x, 150 - std::sqrt(75.0), 1.0);
    EXPECT_NEAR(added[0].inkList[1].front().x, 150 + std::sqrt(75.0), 1.0);
}

TEST_F(Eraser, RadiusFollowsTheZoomWithAFloorOfOne) {
    // 20 pixels at zoom 4/3 are 15 units: radius 7.5 (a trail point moves by
    // at most half a pixel, 0.375 units, on its way through the window).
    view.Show(1, 4.0 / 3.0);
    // Three points each, x = 100, 150, 200, as two separate Ink annotations; the trails run from
    // 95 to 205, past both ends, so a stroke in reach goes whole.
    Draw(kRedPen, HorizontalLine(500, 100, 200, 50));
    Draw(kRedPen, HorizontalLine(400, 100, 200, 50));
    Erase({{95, 507}, {205, 507}});   // 7 units from the first stroke
    Erase({{95, 409}, {205, 409}});   // 9 units from the second
    // A 1-pixel eraser at zoom 1 (half a unit) still reaches 1 unit.
    view.Show(1, 1.0);
    Draw(kRedPen, HorizontalLine(300, 100, 200, 50));
    Erase({{95, 301}, {205, 301}}, 1);
    // The strokes erased whole take their annotations with them.
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    // Only the y = 400 stroke survives: 9 units exceeds 7.5 even with half a pixel of rounding,
    // while 7 units stays within it.
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].inkList.size(), 1u);       // out of reach
    EXPECT_EQ(added[0].inkList[0].size(), 3u);
    EXPECT_NEAR(added[0].inkList[0][0].y, 400, 0.5);
}

TEST_F(Eraser, HighlightLosesOnlyTheCrossedQuad) {
    AddTwoQuadHighlight();
    Erase({{150, 330}, {150, 270}});
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].subtype, "Highlight");
    EXPECT_EQ(added[0].quadPoints, (std::vector<double>{300, 310, 400, 310, 300, 290, 400, 290}));
}

TEST_F(Eraser, CrossingEveryQuadDeletesTheHighlight) {
    AddTwoQuadHighlight();
    Erase({{150, 330}, {150, 270}, {350, 270}, {350, 330}});
    EXPECT_TRUE(SaveAndReadAdded().empty());
}

TEST_F(Eraser, CrossedLineGraphicsLeaveThePage) {
    // Each stroke becomes a pen-ink container tagged with its pen; the red one is crossed and
    // removed whole, and the blue one at y = 400 is out of reach.
    Settings().saveLinesAsPath = true;
    Draw(kRedPen, HorizontalLine(500, 100, 300, 20));
    Draw(kBluePen, HorizontalLine(400, 100, 300, 20));
    Erase({{200, 520}, {200, 480}});
    SaveAndReadAdded();
    const std::vector<SavedContainer> left = ReadPenContainers(probe, saved, 1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].tag, kBluePen);
}

TEST_F(Eraser, CirclesAndOtherAnnotationsAreLeftAlone) {
    // A one-point draw with the black pen at width 6 yields a Circle that the trail leaves in
    // place; the total count shows the fixture's annotations survive too.
    Pens()[kBlackPen].width = 6;
    Draw(kBlackPen, {{200, 500}});
    Erase({{190, 500}, {210, 500}});
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].subtype, "Circle");
    EXPECT_EQ(ReadAnnots(probe, saved, 1).size(), fixtureSubtypes.size() + 1);
}

// Not an Eraser test: it needs page index 0 in the facing layout, where pages 0 and 1 show
// together, so it repeats the setup by hand and resets settings at its end.
TEST(EraseAllInk, ClearsBothVisiblePagesOfASpreadAndKeepsHighlights) {
    ResetToInitialSettings();
    Settings().useInkPooling = false;
    CreateCaptureMutexOnce();
    ViewSession view;
    HostSession probe;
    view.Open(kFixture);
    view.Show(0, 0.5, kAVLayoutFacing);
    ASSERT_EQ(AVPageViewGetFirstVisiblePageNum(view.pageView()), 0);
    ASSERT_EQ(AVPageViewGetLastVisiblePageNum(view.pageView()), 1);
    const std::size_t fixtureHighlights = [&] {
        std::size_t n = 0;
        for (int p = 0; p < 2; ++p)
            for (const SavedAnnot& a : ReadAnnots(probe, FixturePath(kFixture), p)) n += a.subtype == "Highlight";
        return n;
    }();
    // Each page is shown in turn so strokes map onto it: red Ink, a black dot, a yellow
    // highlighter stroke over the same points, and a blue stroke saved as a line graphic, with
    // saveLinesAsPath on for that stroke only.
    for (ASInt32 page : {0, 1}) {
        view.Show(page, 0.5, kAVLayoutFacing);
        const std::vector<CPoint2D> stroke{{100, 500}, {200, 520}};
        ASSERT_TRUE(ConvertStroke(view.pageView(), page, kRedPen, view.ToWindow(stroke)));
        ASSERT_TRUE(ConvertStroke(view.pageView(), page, kBlackPen, view.ToWindow({{300, 300}})));
        ASSERT_TRUE(ConvertStroke(view.pageView(), page, kYellowHighlighter, view.ToWindow(stroke)));
        Settings().saveLinesAsPath = true;
        ASSERT_TRUE(ConvertStroke(view.pageView(), page, kBluePen, view.ToWindow(stroke)));
        Settings().saveLinesAsPath = false;
    }
    view.Show(0, 0.5, kAVLayoutFacing);
    EraseAllInk(nullptr);
    const auto saved = view.SaveAndClose("cleared.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));
    std::size_t highlights = 0;
    for (int page = 0; page < 2; ++page) {
        for (const SavedAnnot& a : ReadAnnots(probe, saved, page)) {
            EXPECT_NE(a.subtype, "Ink");
            EXPECT_NE(a.subtype, "Circle");
            highlights += a.subtype == "Highlight";
        }
        EXPECT_TRUE(ReadPenContainers(probe, saved, page).empty()) << page;
    }
    EXPECT_EQ(highlights, fixtureHighlights + 2);
    ResetToInitialSettings();
}

namespace {

// A pen-ink container holding two stroke paths, y = 500 and y = 400.
void AddTwoPathContainer(AVDoc docView) {
    CAcrobatDoc doc(docView);
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    CPathContainer container;
    container.tagName = kPenInkTag;
    container.tagValue = kGreenPen;
    container.cosDoc = page.GetCosDoc();
    for (double y : {500.0, 400.0}) {
        auto path = std::make_unique<CPathPolyCurve>();
        path->lineWidth = 2;
        for (const CPoint2D& p : HorizontalLine(y, 100, 300, 20)) path->points.push_back({FloatToFixed(p.x), FloatToFixed(p.y)});
        container.paths.push_back(std::move(path));
    }
    // Content is acquired before the container is written and committed after, so the container is
    // in the page before any Erase.
    ASSERT_TRUE(page.AcquireContent());
    ASSERT_TRUE(container.Write(page.Content()));
    ASSERT_TRUE(page.CommitContent());
}

}  // namespace

TEST_F(Eraser, OnlyTheCrossedPathOfAContainerGoes) {
    AddTwoPathContainer(view.docView());
    // The trail at x = 200 from 420 to 380 reaches only the y = 400 path; the container stays,
    // holding the y = 500 path.
    Erase({{200, 420}, {200, 380}});
    SaveAndReadAdded();
    const std::vector<SavedContainer> left = ReadPenContainers(probe, saved, 1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].tag, kGreenPen);
    ASSERT_EQ(left[0].paths.size(), 1u);
    EXPECT_NEAR(left[0].paths[0].front().y, 500, 1e-3);
}

TEST_F(Eraser, PathsTouchingRectanglesAreRemovedAndCommitted) {
    AddTwoPathContainer(view.docView());
    {
        CAcrobatDoc doc(view.docView());
        CAcrobatPage page;
        ASSERT_TRUE(doc.AcquirePage(page, 1));
        // Touches the y = 400 path's segment boxes at their edge only.
        const std::vector<ASFixedRect> none{{FloatToFixed(150), FloatToFixed(450), FloatToFixed(160), FloatToFixed(401)}};
        // Nothing is removed, so the y = 400 path is still present for the next call.
        EXPECT_FALSE(RemoveInkPathsInRectangles(page, none));
        const std::vector<ASFixedRect> touching{
            {FloatToFixed(150), FloatToFixed(450), FloatToFixed(160), FloatToFixed(400)}};
        // Lowered to y = 400 the box reaches the path; this block calls no CommitContent, yet the
        // saved file read below lacks the path.
        EXPECT_TRUE(RemoveInkPathsInRectangles(page, touching));
    }
    SaveAndReadAdded();
    std::vector<SavedContainer> left = ReadPenContainers(probe, saved, 1);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(left[0].paths.size(), 1u);
    EXPECT_NEAR(left[0].paths[0].front().y, 500, 1e-3);
}

TEST_F(Eraser, ContainerWhosePathsAllTouchRectanglesGoes) {
    AddTwoPathContainer(view.docView());
    {
        CAcrobatDoc doc(view.docView());
        CAcrobatPage page;
        ASSERT_TRUE(doc.AcquirePage(page, 1));
        // The box, x 90 to 110 and y 600 down to 300, holds the first point of both paths, so
        // every path of the container goes.
        RectanglePathRemoval removal{{{FloatToFixed(90), FloatToFixed(600), FloatToFixed(110), FloatToFixed(300)}}};
        EXPECT_TRUE(page.RemoveFromTaggedContainers(ASAtomFromString(kPenInkTag), RemovePathsInRectangles, &removal));
        EXPECT_TRUE(removal.pathsRemoved);
        ASSERT_TRUE(page.CommitContent());
    }
    SaveAndReadAdded();
    EXPECT_TRUE(ReadPenContainers(probe, saved, 1).empty());
}
