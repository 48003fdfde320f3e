// Line graphics written into real page content, saved and read back.
#include <gtest/gtest.h>

#include <regex>

#include "host_session.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/inking/path_objects.h"

using namespace scribova;
using namespace scribova::test;

namespace {

// Converts doubles to fixed point, so fractional coordinates such as 10.5 reach the writers.
ASFixedPoint P(double x, double y) { return {FloatToFixed(x), FloatToFixed(y)}; }

class PathWriting : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh copy of the two-page fixture and draws on its second page, index
        // 1.
        doc_ = std::make_unique<CAcrobatDoc>(session.OpenFixtureCopy("040_annotation.pdf"));
        ASSERT_TRUE(doc_->AcquirePage(page, 1));
    }

    // Saves, checks the file and answers the uncompressed file text.
    std::string SaveText(const std::string& name) {
        // The page wrapper lets go of its page before the document is saved and closed.
        page.Attach(nullptr);
        saved = session.SaveAndClose(name);
        EXPECT_TRUE(QpdfCheckPasses(saved));
        return QpdfUncompressedText(saved);
    }

    // Members are destroyed in reverse order, so page and doc_ go before session closes the
    // document.
    HostSession session;
    std::unique_ptr<CAcrobatDoc> doc_;
    CAcrobatPage page;
    std::filesystem::path saved;
};

bool Has(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

// The marked-content sequence of that tag in a file's text, BDC to EMC.
std::string TaggedBlock(const std::string& text, const std::string& tag) {
    // Only the first /tag and the first EMC after it are used, so a nested marked-content block
    // would cut the result short. A missing tag gives empty text; a missing EMC gives the rest of
    // the file.
    const std::size_t start = text.find("/" + tag);
    if (start == std::string::npos) return {};
    const std::size_t end = text.find("EMC", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 3 - start);
}

// The top-level containers tagged for pen ink on a page of a reopened file.
std::vector<PDEElement> PenContainers(CAcrobatPage& page) {
    // Only top-level elements are examined; pen containers nested inside other containers are not
    // collected.
    std::vector<PDEElement> out;
    EXPECT_TRUE(page.AcquireContent());
    for (ASInt32 i = 0; i < PDEContentGetNumElems(page.Content()); ++i) {
        PDEElement e = PDEContentGetElem(page.Content(), i);
        if (PDEObjectGetType(e) == kPDEContainer && PDEContainerGetMCTag(e) == ASAtomFromString(kPenInkTag))
            out.push_back(e);
    }
    return out;
}

}  // namespace

// Width 2.6 is expected as 3 w, tag value 3 in the BDC properties, and 0xFF (red in the low byte)
// as 1 0 0 RG. The two points become a move plus v and y curves that both end at 200 150.
TEST_F(PathWriting, TwoPointStrokeIsASmoothedPathInATaggedContainer) {
    ASSERT_TRUE(WriteStrokeGraphics(page, kPenInkTag, ColorValueFromWindowsColor(0xFF), 2.6,
                                    {P(100, 100), P(200, 150)}, 3, fixedOne));
    const std::string text = SaveText("stroke.pdf");
    EXPECT_TRUE(Has(text, R"(/TOVR:PenInking\s*<<\s*/Tag 3\s*>>\s*BDC)")) << text.substr(0, 4000);
    EXPECT_TRUE(Has(text, R"(100 100 m\s+100 100 200 150 v\s+100 100 200 150 y)"));
    EXPECT_TRUE(Has(text, R"(\b3 w\b)"));
    EXPECT_TRUE(Has(text, R"(\b6 M\b)"));
    EXPECT_TRUE(Has(text, R"(\b1 J\b)"));
    EXPECT_TRUE(Has(text, R"(\b1 j\b)"));
    EXPECT_TRUE(Has(text, R"(1 0 0 RG)"));
    EXPECT_TRUE(Has(text, R"(EMC)"));
    // The gs check is limited to the tagged block, since the rest of the fixture's page content is
    // not under test.
    EXPECT_FALSE(Has(TaggedBlock(text, kPenInkTag), R"(\bgs\b)"));

    // Read back through the host: the path's points and colour.
    CAcrobatDoc reopened(session.Reopen(saved));
    CAcrobatPage again;
    ASSERT_TRUE(reopened.AcquirePage(again, 1));
    const std::vector<PDEElement> containers = PenContainers(again);
    ASSERT_EQ(containers.size(), 1u);
    CosObj properties = nullptr;
    ASBool isInline = false;
    ASSERT_TRUE(PDEContainerGetDict(containers[0], &properties, &isInline));
    EXPECT_EQ(CosIntegerValue(CosDictGet(properties, ASAtomFromString("Tag"))), 3);
    PDEContent inner = PDEContainerGetContent(containers[0]);
    ASSERT_EQ(PDEContentGetNumElems(inner), 1);
    std::vector<CPathElement> segments;
    ColorValue colour;
    ASSERT_TRUE(ReadPath(PDEContentGetElem(inner, 0), segments, colour));
    EXPECT_EQ(colour, ColorValueFromWindowsColor(0xFF));
    // Two input points read back as three segments: the move and the two curves.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].type, kPathMoveTo);
    EXPECT_EQ(segments[1].type, kPathCurveToV);
    EXPECT_EQ(segments[2].type, kPathCurveToY);
    EXPECT_EQ(PathPoints(segments).back(), (CPoint2D{200, 150}));
}

// Width 0.4 is expected as 0 w and 1 M. Opacity 0.99995 counts as opaque, so no graphics state is
// written.
TEST_F(PathWriting, ThinWidthAndNearlyOpaqueStroke) {
    ASSERT_TRUE(WriteStrokeGraphics(page, kPenInkTag, ColorValue{}, 0.4, {P(10, 10), P(10.5, 10.5), P(60, 10)}, 0,
                                    FloatToFixed(0.99995)));
    const std::string file = SaveText("thin.pdf");
    const std::string text = TaggedBlock(file, kPenInkTag);
    EXPECT_TRUE(Has(text, R"(\b0 w\b)"));
    EXPECT_TRUE(Has(text, R"(\b1 M\b)"));
    EXPECT_FALSE(Has(text, R"(\bgs\b)"));
    // The interior point within 1.0 of the first is thinned away.
    EXPECT_TRUE(Has(text, R"(10 10 m\s+10 10 60 10 v\s+10 10 60 10 y)"));
}

TEST_F(PathWriting, TranslucentStrokeGetsAnOpacityState) {
    // Opacity 0.5 must appear as both the stroke (CA) and fill (ca) alpha of a graphics state;
    // each regex accepts .5 or 0.5.
    ASSERT_TRUE(WriteStrokeGraphics(page, kPenInkTag, ColorValue{}, 5, {P(10, 10), P(60, 10)}, 4, FloatToFixed(0.5)));
    const std::string text = SaveText("translucent.pdf");
    EXPECT_TRUE(Has(text, R"(/CA 0?\.5\b)"));
    EXPECT_TRUE(Has(text, R"(/ca 0?\.5\b)"));
    EXPECT_TRUE(Has(text, R"(\bgs\b)"));
}

TEST_F(PathWriting, DashedPolylineWithButtCapsAndNoRepeatedPoints) {
    // Both ends are doubled. The duplicates must collapse to one move and one line, with dash
    // array [3 2], phase 1 and butt caps (0 J).
    ASSERT_TRUE(WritePolylineGraphics(page, "TOVR:Ruling", ColorValueFromWindowsColor(0xFF0000), 1,
                                      {P(0, 50), P(0, 50), P(300, 50), P(300, 50)}, 0, fixedOne, {3, 2}, 1));
    const std::string text = TaggedBlock(SaveText("dashed.pdf"), "TOVR:Ruling");
    EXPECT_TRUE(Has(text, R"(\[\s*3 2\s*\]\s*1 d)"));
    EXPECT_TRUE(Has(text, R"(\b0 J\b)"));
    EXPECT_TRUE(Has(text, R"(0 50 m\s+300 50 l\s+S)"));
    // A repeated 0 50 written as a line-to would match here.
    EXPECT_FALSE(Has(text, R"((^|\s)0 50 l)"));
}

TEST_F(PathWriting, RectanglePathPaintOperations) {
    ASSERT_TRUE(page.AcquireContent());
    struct Case {
        bool stroke, fill;
    };
    // The four stroke/fill combinations must map to B (both), f (fill only), S (stroke only) and n
    // (neither).
    for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        PDEElement rect = MakeRectanglePath(Int32ToFixed(10), Int32ToFixed(20), Int32ToFixed(30), Int32ToFixed(40), 1,
                                            c.stroke, c.fill, ColorValue{}, ColorValueFromWindowsColor(0x00FFFF));
        PDEContentAddElem(page.Content(), kPDEAfterLast, rect);
        // The content keeps its own reference once the element is added, so the local one is
        // released.
        PDERelease(rect);
    }
    // Committed before SaveText so the rectangles are part of the saved page.
    ASSERT_TRUE(page.CommitContent());
    const std::string text = SaveText("rects.pdf");
    EXPECT_TRUE(Has(text, R"(10 20 30 40 re\s+B\b)"));
    EXPECT_TRUE(Has(text, R"(10 20 30 40 re\s+f\b)"));
    EXPECT_TRUE(Has(text, R"(10 20 30 40 re\s+S\b)"));
    EXPECT_TRUE(Has(text, R"(10 20 30 40 re\s+n\b)"));
}

TEST_F(PathWriting, NothingToWrite) {
    // An empty point list fails, and so does a single point on a wrapper that holds no page.
    EXPECT_FALSE(WriteStrokeGraphics(page, kPenInkTag, ColorValue{}, 1, {}, 0, fixedOne));
    CAcrobatPage empty;
    EXPECT_FALSE(WriteStrokeGraphics(empty, kPenInkTag, ColorValue{}, 1, {P(1, 1)}, 0, fixedOne));
}
