// Stroke conversion in real document views of the host: window pixels in,
// annotations or line graphics out, saved and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "conversion_support.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/text_string.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/ink_pool.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/settings/settings.h"
#include "view_session.h"

using namespace scribova;
using namespace scribova::test;

namespace {

constexpr const char* kFixture = "040_annotation.pdf";   // page 1 (index 1): letter size, upright

// Opens the fixture in a host view at page index 1 and zoom 1, then counts the annotations already
// there. Tests can then look only at the annotations they added.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        ResetToInitialSettings();
        // Pooling off, so each accepted stroke is written at once; the pooling tests turn it back
        // on.
        Settings().useInkPooling = false;
        CreateCaptureMutexOnce();
        view.Open(kFixture);
        view.Show(1, 1.0);
        // Counted from the untouched fixture file through the probe session, not from the open
        // view.
        annotsBefore = static_cast<int>(ReadAnnots(probe, FixturePath(kFixture), 1).size());
    }
    void TearDown() override { ResetToInitialSettings(); }

    // Maps page-space points to window pixels through the view's current zoom, so strokes reach
    // ConvertStroke as a capture would hand them over. Returns whether the stroke was accepted.
    bool Stroke(ASInt32 pen, const std::vector<CPoint2D>& page) {
        return ConvertStroke(view.pageView(), 1, pen, view.ToWindow(page));
    }

    // Saves and closes the view, requires the qpdf check to pass, and reads page index 1 back. It
    // skips the first annotsBefore entries, clamped with min so a shorter list gives an empty
    // result rather than a begin past the end.
    std::vector<SavedAnnot> SaveAndReadAdded() {
        saved = view.SaveAndClose("out.pdf");
        EXPECT_TRUE(QpdfCheckPasses(saved));
        std::vector<SavedAnnot> all = ReadAnnots(probe, saved, 1);
        return std::vector<SavedAnnot>(all.begin() + std::min<std::size_t>(annotsBefore, all.size()), all.end());
    }

    ViewSession view;
    HostSession probe;   // reads saved files back
    int annotsBefore = 0;
    std::filesystem::path saved;
};

// The default tolerance of one unit absorbs rounding in the page-to-pixel mapping.
void ExpectNear(CPoint2D got, CPoint2D want, double tolerance = 1.0) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

}  // namespace

TEST_F(Conversion, RedPenStrokeBecomesAnInkAnnotation) {
    ASSERT_TRUE(Stroke(kRedPen, {{100, 600}, {150, 640}, {200, 600}, {250, 640}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    const SavedAnnot& ink = added[0];
    EXPECT_EQ(ink.subtype, "Ink");
    EXPECT_EQ(ink.title, PdfTextString(L"Ink"));
    // The undo tag is the pen's number; the highlighter and pooled cases below check the same
    // thing.
    EXPECT_EQ(ink.undoTag, 1);
    EXPECT_DOUBLE_EQ(ink.opacity, 1.0);
    EXPECT_EQ(ink.colour, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(ink.borderWidth, 2);
    ASSERT_EQ(ink.inkList.size(), 1u);
    ASSERT_EQ(ink.inkList[0].size(), 4u);
    ExpectNear(ink.inkList[0][0], {100, 600});
    ExpectNear(ink.inkList[0][3], {250, 640});
    // The points' box grown by half the 2-unit line width.
    ASSERT_EQ(ink.rect.size(), 4u);
    // The rectangle's corners may come in either order, so min and max are compared.
    EXPECT_NEAR(std::min(ink.rect[0], ink.rect[2]), ink.inkList[0][0].x - 1, 1e-3);
    EXPECT_NEAR(std::max(ink.rect[0], ink.rect[2]), ink.inkList[0][3].x + 1, 1e-3);
    EXPECT_NEAR(std::max(ink.rect[1], ink.rect[3]), ink.inkList[0][3].y + 1, 1e-3);

    const auto ppm = probe.scratch() / "page.ppm";
    ASSERT_TRUE(RenderPage(saved, 1, ppm));
    // (125, 620) is the midpoint of the first leg from (100, 600) to (150, 640), so it must render
    // mostly red.
    const Rgb onStroke = PixelAt(ppm, 125, 620, PageHeight(probe, saved, 1));
    EXPECT_GT(onStroke.r, 150);
    EXPECT_LT(onStroke.g, 120);
    EXPECT_LT(onStroke.b, 120);
}

TEST_F(Conversion, PenWidthFollowsTheZoom) {
    // At zoom 4/3, 4 pixels span 3 units: 2 pixels are 1.5 units, border 2.
    view.Show(1, 4.0 / 3.0);
    ASSERT_TRUE(Stroke(kBlackPen, {{100, 600}, {200, 650}}));
    // Changed after the first stroke, so only the blue stroke uses 5 pixels; the width is read per
    // stroke.
    Pens()[kBluePen].width = 5;   // 3.75 units, border 4
    ASSERT_TRUE(Stroke(kBluePen, {{100, 500}, {200, 550}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].borderWidth, 2);
    EXPECT_EQ(added[1].borderWidth, 4);
    // At this zoom one pixel is 0.75 unit, so the tolerance is widened to 1.5.
    ExpectNear(added[0].inkList[0][1], {200, 650}, 1.5);
}

TEST_F(Conversion, RepeatedPointsAppearOnceInTheInkList) {
    // Consecutive duplicates collapse, leaving three points: (200,200), (240,220), (280,200).
    // These window points are passed raw, without page mapping.
    const WindowPoints window{{200, 200}, {200, 200}, {240, 220}, {240, 220}, {280, 200}};
    ASSERT_TRUE(ConvertStroke(view.pageView(), 1, kBluePen, window));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].inkList.size(), 1u);
    EXPECT_EQ(added[0].inkList[0].size(), 3u);
}

TEST_F(Conversion, SinglePointOfAnOpaquePenIsADot) {
    Pens()[kBlackPen].width = 5;   // 5 units: radius 2.5, border 3
    ASSERT_TRUE(Stroke(kBlackPen, {{300, 300}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    const SavedAnnot& dot = added[0];
    // A single point of an opaque pen becomes a Circle whose diameter is the pen width. Unlike
    // Ink, it has no undo tag or title.
    EXPECT_EQ(dot.subtype, "Circle");
    EXPECT_FALSE(dot.hasUndoTag);
    EXPECT_TRUE(dot.title.empty());
    EXPECT_DOUBLE_EQ(dot.opacity, 1.0);
    EXPECT_EQ(dot.borderWidth, 3);
    ASSERT_EQ(dot.rect.size(), 4u);
    EXPECT_NEAR(std::fabs(dot.rect[2] - dot.rect[0]), 5.0, 1e-3);
}

TEST_F(Conversion, ThinPenDotKeepsARadiusOfOne) {
    Pens()[kBlackPen].width = 1;
    ASSERT_TRUE(Stroke(kBlackPen, {{300, 300}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].borderWidth, 1);
    // A 1-unit pen would give radius 0.5, but the radius is kept at 1, so the rectangle is 2 wide
    // and the border 1.
    EXPECT_NEAR(std::fabs(added[0].rect[2] - added[0].rect[0]), 2.0, 1e-3);
}

TEST_F(Conversion, HighlighterStrokeWithACornerGivesTwoHighlightsSharingIt) {
    ASSERT_TRUE(Stroke(kYellowHighlighter,
                       {{100, 400}, {150, 400}, {200, 400}, {250, 400}, {250, 350}, {250, 300}, {250, 250}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 2u);
    for (const SavedAnnot& h : added) {
        EXPECT_EQ(h.subtype, "Highlight");
        EXPECT_TRUE(h.title.empty());
        // Eight numbers: x and y for each of four corners.
        ASSERT_EQ(h.quadPoints.size(), 8u);
        EXPECT_EQ(h.colour, (std::vector<double>{1, 1, 0}));
    }
    // Width 20: half width 10, each run lengthened by 5 at both ends.
    const std::vector<double>& first = added[0].quadPoints;
    EXPECT_NEAR(first[0], 95, 1.0);    // upper left x
    EXPECT_NEAR(first[1], 410, 1.0);   // upper left y
    EXPECT_NEAR(first[2], 255, 1.0);   // upper right x: the corner plus the overhang
    const std::vector<double>& second = added[1].quadPoints;
    // The vertical run's corner order is not fixed here, so its top is the largest y.
    double topY = std::max({second[1], second[3], second[5], second[7]});
    EXPECT_NEAR(topY, 405, 1.0);       // starts at the corner, lengthened by 5
}

TEST_F(Conversion, HighlighterAsInkWhenHighlightAnnotsAreOff) {
    Settings().useHighlightAnnots = false;
    // With highlight annotations off, the highlighter becomes Ink at opacity 0.5, tagged with its
    // pen number.
    ASSERT_TRUE(Stroke(kYellowHighlighter, {{100, 400}, {200, 400}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].subtype, "Ink");
    EXPECT_DOUBLE_EQ(added[0].opacity, 0.5);
    EXPECT_EQ(added[0].undoTag, kYellowHighlighter);
}

TEST_F(Conversion, TranslucentSinglePoint) {
    // With highlight annotations on, one point makes no run: nothing at all.
    ASSERT_TRUE(Stroke(kCyanHighlighter, {{300, 300}}));
    Settings().useHighlightAnnots = false;
    // Off: an Ink annotation holding that one point.
    ASSERT_TRUE(Stroke(kCyanHighlighter, {{320, 300}}));
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].subtype, "Ink");
    ASSERT_EQ(added[0].inkList.size(), 1u);
    EXPECT_EQ(added[0].inkList[0].size(), 1u);
}

TEST_F(Conversion, LinesAsPathBecomeTaggedContainers) {
    // Writes no annotation; the stroke goes into a pen container tagged with pen number 1 that
    // holds the path.
    Settings().saveLinesAsPath = true;
    ASSERT_TRUE(Stroke(kRedPen, {{100, 600}, {150, 640}, {200, 600}}));
    EXPECT_TRUE(SaveAndReadAdded().empty());
    const std::vector<SavedContainer> containers = ReadPenContainers(probe, saved, 1);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0].tag, 1);
    ASSERT_EQ(containers[0].paths.size(), 1u);
    ExpectNear(containers[0].paths[0].front(), {100, 600});
    ExpectNear(containers[0].paths[0].back(), {200, 600});
    const auto ppm = probe.scratch() / "page.ppm";
    ASSERT_TRUE(RenderPage(saved, 1, ppm));
    // The pixel centre at the stroke's first point.
    const Rgb start = PixelAt(ppm, 100.5, 600.5, PageHeight(probe, saved, 1));
    EXPECT_GT(start.r, 150);
    EXPECT_LT(start.g, 120);
}

TEST_F(Conversion, RefusedStrokes) {
    // Refused in turn: no page view, a negative page, the eraser pen, and pen number 42.
    EXPECT_FALSE(ConvertStroke(nullptr, 1, kRedPen, {{10, 10}}));
    EXPECT_FALSE(ConvertStroke(view.pageView(), -1, kRedPen, {{10, 10}}));
    EXPECT_FALSE(ConvertStroke(view.pageView(), 1, kEraserPen, {{10, 10}, {20, 20}}));
    EXPECT_FALSE(ConvertStroke(view.pageView(), 1, 42, {{10, 10}, {20, 20}}));
    // A page the document does not have: dropped.
    EXPECT_TRUE(ConvertStroke(view.pageView(), 7, kRedPen, {{10, 10}, {20, 20}}));
    EXPECT_TRUE(SaveAndReadAdded().empty());
}

TEST_F(Conversion, PooledStrokesWaitForTheFlush) {
    Settings().useInkPooling = true;
    // With pooling on, accepted strokes are held in the pool rather than written to the page.
    ASSERT_TRUE(Stroke(kRedPen, {{100, 600}, {200, 600}}));
    ASSERT_TRUE(Stroke(kGreenPen, {{100, 500}, {200, 500}}));
    EXPECT_EQ(PooledStrokeCount(), 2u);
    {
        // Scoped so the document and page wrappers end before the flush and the save.
        CAcrobatDoc doc(view.docView());
        CAcrobatPage page;
        ASSERT_TRUE(doc.AcquirePage(page, 1));
        EXPECT_EQ(page.GetAnnotCount(), annotsBefore);   // nothing written yet
        // The document is already marked as needing a save, though no annotation has been written
        // yet.
        EXPECT_TRUE(PDDocGetFlags(doc.GetPDDoc()) & PDDocNeedsSave);
    }
    // The flush writes the pooled strokes in arrival order: red, then green.
    FlushInkPool();
    EXPECT_EQ(PooledStrokeCount(), 0u);
    const std::vector<SavedAnnot> added = SaveAndReadAdded();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].undoTag, kRedPen);
    ExpectNear(added[0].inkList[0][0], {100, 600});
    EXPECT_EQ(added[1].undoTag, kGreenPen);
}

TEST_F(Conversion, HighlighterStrokesNeverWaitInThePool) {
    Settings().useInkPooling = true;
    ASSERT_TRUE(Stroke(kYellowHighlighter, {{100, 400}, {200, 400}}));
    // Highlighter strokes are written at once even with pooling on, so the pool stays empty.
    EXPECT_EQ(PooledStrokeCount(), 0u);
    EXPECT_EQ(SaveAndReadAdded().size(), 1u);
}
