// Page content as top-level elements: lossless round trips on real files,
// written paths, containers and text read back from saved files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hostapp/pdf/content.h"
#include "hostapp/pdf/history.h"
#include "hostapp/pdf/inspect.h"
#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

// A fixture file and its password; nullptr marks one that opens without a password.
struct Fixture {
    const char* name;
    const char* password;
};
// The round-trip test goes through each of these files; one of them needs a password.
const Fixture kFixtures[] = {
    {"040_annotation.pdf", nullptr}, {"a-text-pass-peanuts.pdf", "peanuts"}, {"coollist.pdf", nullptr},
    {"elstest-5p.pdf", nullptr},     {"field.pdf", nullptr},                  {"pdfcomment-example.pdf", nullptr},
    {"poster2.pdf", nullptr},        {"popups.pdf", nullptr},
};

// Builds a path from op codes and fixed-point coordinates, sized in bytes, with one RGB colour for
// stroke and fill, round caps and joins, a miter limit of twice the width and unit flatness; gs
// may be null for no extended state. The path is set to stroke only, and the local colour-space
// reference is dropped once the state is set.
PDEElement MakePath(const std::vector<ASInt32>& data, double r, double g, double b, double width, PDEExtGState gs) {
    PDEElement path = hostimpl::PDEPathCreate();
    hostimpl::PDEPathSetData(path, data.data(), data.size() * sizeof(ASInt32));
    PDEGraphicStateRec state;
    PDEColorSpace rgb = hostimpl::PDEColorSpaceCreateFromName(Atom("DeviceRGB"));
    state.stroke.space = rgb;
    state.fill.space = rgb;
    state.stroke.value.color[0] = state.fill.value.color[0] = FloatToFixed(r);
    state.stroke.value.color[1] = state.fill.value.color[1] = FloatToFixed(g);
    state.stroke.value.color[2] = state.fill.value.color[2] = FloatToFixed(b);
    state.lineWidth = FloatToFixed(width);
    state.miterLimit = FloatToFixed(2 * width);
    state.flatness = fixedOne;
    state.lineCap = kPDERoundCap;
    state.lineJoin = kPDERoundJoin;
    state.extGState = gs;
    hostimpl::PDEElementSetGState(path, &state, sizeof state);
    hostimpl::PDEPathSetPaintOp(path, kPDEStroke);
    hostimpl::PDERelease(rgb);
    return path;
}

// Turns a coordinate into the fixed-point form the path data takes.
ASInt32 P(double v) { return FloatToFixed(v); }

}  // namespace

TEST(PageContent, CommittingUnchangedElementsRendersEveryFixturePageIdentically) {
    ScratchDir dir;
    for (const Fixture& f : kFixtures) {
        const fs::path out = dir / (std::string("rt-") + f.name);
        int pages = 0;
        try {
            OpenDoc doc(FixturePath(f.name), f.password);
            // At most the first three pages of each fixture are touched and compared.
            pages = std::min<int>(hostimpl::PDDocGetNumPages(doc), 3);
            for (int i = 0; i < pages; ++i) {
                PDPage page = hostimpl::PDDocAcquirePage(doc, i);
                PDEContent content = hostimpl::PDPageAcquirePDEContent(page, nullptr);
                // Add the first element once more and take it out again: the
                // content counts as changed, its elements are those it had.
                if (hostimpl::PDEContentGetNumElems(content) > 0) {
                    // After the add, the copy sits at index 0 and the original at 1; removing
                    // index 0 leaves the elements as they were, in order.
                    PDEElement first = hostimpl::PDEContentGetElem(content, 0);
                    hostimpl::PDEContentAddElem(content, kPDEBeforeFirst, first);
                    hostimpl::PDEContentRemoveElem(content, 0);
                }
                // The content is committed and the change announced though the elements are
                // unchanged; the render comparison then shows whether writing them back loses
                // anything.
                hostimpl::PDPageSetPDEContent(page, nullptr);
                hostimpl::PDPageNotifyContentsDidChange(page);
                hostimpl::PDPageReleasePDEContent(page, nullptr);
                hostimpl::PDPageRelease(page);
            }
            hostimpl::PDDocSave(doc, out.c_str());
        } catch (const sdk::HostError& e) {
            ADD_FAILURE() << f.name << ": host error " << e.code;
            continue;
        }
        // field.pdf has a key that is an empty name, which a full save cannot keep.
        if (std::string(f.name) != "field.pdf") {
            EXPECT_TRUE(QpdfCheckPasses(out, f.password)) << f.name;
        }
        if (f.password != nullptr) continue;   // the renderer below opens without a password
        for (int i = 0; i < pages; ++i) {
            const fs::path before = dir / ("before-" + std::to_string(i) + ".png");
            const fs::path after = dir / ("after-" + std::to_string(i) + ".png");
            // Both files are rendered at the same resolution, and the PNG files must match byte
            // for byte.
            hostapp::pdf::RenderPageToPng(FixturePath(f.name), i, 50, before);
            hostapp::pdf::RenderPageToPng(out, i, 50, after);
            EXPECT_EQ(ReadFile(before), ReadFile(after)) << f.name << " page " << i + 1;
        }
    }
}

TEST(PageContent, ATaggedStrokeIsWrittenAndReadBack) {
    ScratchDir dir;
    // A move, a curve whose first control point is the current point (100,600), a full curve, and
    // a curve ending at its last control point. The bounds the CLI reports include control points:
    // x from 100 to 300, y from 560 at (300,560) to 660 at the control point (160,660).
    const std::vector<ASInt32> stroke = {kPDEMoveTo,  P(100), P(600), kPDECurveToV, P(100), P(600), P(150), P(650),
                                         kPDECurveTo, P(160), P(660), P(200), P(640), P(250), P(600),
                                         kPDECurveToY, P(280), P(580), P(300), P(560)};
    {
        OpenDoc doc(FixturePath("elstest-5p.pdf"));
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        CosDoc cos = hostimpl::PDDocGetCosDoc(doc);
        PDEContent content = hostimpl::PDPageAcquirePDEContent(page, nullptr);
        const ASInt32 before = hostimpl::PDEContentGetNumElems(content);
        // A direct property dictionary holding Tag 3, which both the CLI listing and the read-back
        // expect.
        CosObj props = hostimpl::CosNewDict(cos, false, 1);
        hostimpl::CosDictPut(props, Atom("Tag"), hostimpl::CosNewInteger(cos, false, 3));
        PDEElement container = hostimpl::PDEContainerCreate(Atom("TOVR:PenInking"), props, true);
        PDEContent inner = hostimpl::PDEContentCreate();
        // Half opacity for stroke and fill; drawn over white, the red stroke comes out pink.
        PDEExtGState gs = hostimpl::PDEExtGStateCreate(cos);
        hostimpl::PDEExtGStateSetOpacityStroke(gs, FloatToFixed(0.5));
        hostimpl::PDEExtGStateSetOpacityFill(gs, FloatToFixed(0.5));
        PDEElement path = MakePath(stroke, 1, 0, 0, 6, gs);
        hostimpl::PDEContentAddElem(inner, kPDEAfterLast, path);
        hostimpl::PDEContainerSetContent(container, inner);
        hostimpl::PDEContentAddElem(content, kPDEAfterLast, container);
        // The local references are dropped once the container is in the page content; the saved
        // file still holds the path.
        for (void* obj : {(void*)path, (void*)inner, (void*)container, (void*)gs}) hostimpl::PDERelease(obj);
        // The container counts as one element of the page, whatever it holds.
        EXPECT_EQ(hostimpl::PDEContentGetNumElems(content), before + 1);
        hostimpl::PDPageSetPDEContent(page, nullptr);
        hostimpl::PDPageReleasePDEContent(page, nullptr);
        // The same content comes back, with the container at its end.
        PDEContent again = hostimpl::PDPageAcquirePDEContent(page, nullptr);
        // With the page's content still cached, acquiring it again gives back the very same
        // object.
        EXPECT_EQ(again, content);
        hostimpl::PDPageReleasePDEContent(page, nullptr);
        hostimpl::PDPageRelease(page);
        hostimpl::PDDocSave(doc, (dir / "stroke.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "stroke.pdf"));

    // The content command prints each top-level element; the container's line names its tag, its
    // Tag property and its bounds.
    const HostRun run = RunHost({"content", (dir / "stroke.pdf").string(), "--page", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("container tag=TOVR:PenInking Tag=3 bounds=[100,560,300,660]"), std::string::npos) << run.out;

    OpenDoc back(dir / "stroke.pdf");
    PDPage page = hostimpl::PDDocAcquirePage(back, 0);
    PDEContent content = hostimpl::PDPageAcquirePDEContent(page, nullptr);
    PDEElement last = hostimpl::PDEContentGetElem(content, hostimpl::PDEContentGetNumElems(content) - 1);
    ASSERT_EQ(hostimpl::PDEObjectGetType(last), kPDEContainer);
    EXPECT_EQ(hostimpl::PDEContainerGetMCTag(last), Atom("TOVR:PenInking"));
    CosObj dict = nullptr;
    ASBool isInline = false;
    ASSERT_TRUE(hostimpl::PDEContainerGetDict(last, &dict, &isInline));
    EXPECT_EQ(hostimpl::CosIntegerValue(hostimpl::CosDictGet(dict, Atom("Tag"))), 3);
    PDEContent inner = hostimpl::PDEContainerGetContent(last);
    ASSERT_EQ(hostimpl::PDEContentGetNumElems(inner), 1);
    PDEElement path = hostimpl::PDEContentGetElem(inner, 0);
    ASSERT_EQ(hostimpl::PDEObjectGetType(path), kPDEPath);
    // Called with no buffer, PDEPathGetData returns the size in bytes, which sets the vector's
    // length in ASInt32 entries.
    const ASUns32 size = hostimpl::PDEPathGetData(path, nullptr, 0);
    std::vector<ASInt32> data(size / sizeof(ASInt32));
    hostimpl::PDEPathGetData(path, data.data(), size);
    ASSERT_EQ(data.size(), stroke.size());
    // One fixed unit is 1/65536, so rounding to 4 decimals errs by at most 0.00005, about 3.3
    // units, well within 8.
    for (size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(data[i], stroke[i], 8) << i;   // 4 decimals in the file
    PDEGraphicStateRec state;
    hostimpl::PDEElementGetGState(path, &state, sizeof state);
    EXPECT_EQ(hostimpl::PDEColorSpaceGetNumComps(state.stroke.space), 3);
    EXPECT_EQ(state.stroke.value.color[0], fixedOne);
    EXPECT_EQ(state.stroke.value.color[1], 0);
    EXPECT_EQ(state.lineWidth, Int32ToFixed(6));
    EXPECT_EQ(state.lineCap, kPDERoundCap);
    EXPECT_EQ(hostimpl::PDEPathGetPaintOp(path), kPDEStroke);
    hostimpl::PDPageReleasePDEContent(page, nullptr);

    // Another viewer draws it: half-transparent red over white is pink.
    const PageImage px = RenderWithPdftoppm(dir / "stroke.pdf", 1, 72, dir.path());
    // (150,650) is where the first curve ends, so it lies on the stroke; red above 200 with green
    // below 200 is pink, not white.
    EXPECT_TRUE(px.Matches(150, 650, [](const unsigned char* p) { return p[0] > 200 && p[1] < 200; }))
        << "a point on the stroke";
}

TEST(PageContent, RectanglesPaintAsAskedAndTextUsesAStandardFont) {
    ScratchDir dir;
    // Each paint op and the operator it must write after re: stroke and fill B, fill f, stroke S,
    // invisible n.
    struct Case {
        ASUns32 op;
        const char* written;
    } cases[] = {{kPDEStroke | kPDEFill, "B\n"}, {kPDEFill, "f\n"}, {kPDEStroke, "S\n"}, {kPDEInvisible, "n\n"}};
    OpenDoc doc(FixturePath("poster2.pdf"));
    PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
    PDEContent content = hostimpl::PDPageAcquirePDEContent(page, nullptr);
    for (const Case& c : cases) {
        PDEElement rect = MakePath({kPDERect, P(10), P(10), P(50), P(20)}, 0, 0, 1, 1, nullptr);
        hostimpl::PDEPathSetPaintOp(rect, c.op);
        // The rectangle is serialized on its own, never added to the page, so only the paint
        // operator differs between cases.
        const std::string bytes = hostapp::pdf::SerializeElement(*hostimpl::PDDocGetCosDoc(doc)->doc, *rect, nullptr);
        EXPECT_NE(bytes.find("10 10 50 20 re\n" + std::string(c.written)), std::string::npos) << bytes;
        hostimpl::PDERelease(rect);
    }
    PDEFontAttrs attrs;
    attrs.name = Atom("Helvetica-Oblique");
    attrs.type = Atom("Type1");
    attrs.encoding = Atom("WinAnsiEncoding");
    // A standard Type 1 font with WinAnsi encoding over codes 0 to 255, with no font file given.
    PDEFont font = hostimpl::PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, "WinAnsiEncoding");
    PDEElement text = hostimpl::PDETextCreate();
    PDEGraphicStateRec gstate;
    PDETextStateRec tstate;
    tstate.fontSize = fixedOne;
    // With a font size of 1, the matrix scales the text to 26 and places it at (100,300).
    ASFixedMatrix m{Int32ToFixed(26), 0, 0, Int32ToFixed(26), Int32ToFixed(100), Int32ToFixed(300)};
    // 0xE9 is é in WinAnsi and stays, while 0x81 has no WinAnsi character and becomes '?'; six
    // bytes are translated and added, the terminator not among them.
    char bytes[] = "Caf\xE9 \x81";
    hostimpl::PDXlateToWinAnsiInPlace(bytes, 6);
    EXPECT_EQ(std::string(bytes), "Caf\xE9 ?");
    hostimpl::PDETextAdd(text, bytes, 6, font, &gstate, sizeof gstate, &tstate, sizeof tstate, &m);
    hostimpl::PDEContentAddElem(content, kPDEBeforeFirst, text);
    hostimpl::PDERelease(text);
    hostimpl::PDERelease(font);
    hostimpl::PDPageSetPDEContent(page, nullptr);
    hostimpl::PDPageReleasePDEContent(page, nullptr);
    // The page's resources name the font as written.
    CosObj fonts = hostimpl::CosDictGet(hostimpl::CosDictGet(hostimpl::PDPageGetCosObj(page), Atom("Resources")), Atom("Font"));
    ASSERT_NE(fonts, nullptr);
    bool found = false;
    // The fonts' resource names are not known, so every entry is searched for the BaseFont that
    // was written.
    for (ASInt32 i = 0; i < hostimpl::CosDictLength(fonts); ++i) {
        CosObj f = hostimpl::CosDictGet(fonts, hostimpl::CosDictKeyAt(fonts, i));
        if (hostimpl::CosNameValue(hostimpl::CosDictGet(f, Atom("BaseFont"))) != Atom("Helvetica-Oblique")) continue;
        found = true;
        EXPECT_EQ(hostimpl::CosNameValue(hostimpl::CosDictGet(f, Atom("Encoding"))), Atom("WinAnsiEncoding"));
    }
    EXPECT_TRUE(found);
    hostimpl::PDPageRelease(page);
    hostimpl::PDDocSave(doc, (dir / "text.pdf").c_str());
    EXPECT_TRUE(QpdfCheckPasses(dir / "text.pdf"));
    // pdftotext must find the text in the saved file.
    EXPECT_EQ(Shell("pdftotext '" + (dir / "text.pdf").string() + "' - | grep -q Caf"), 0);
    // A name that is not a standard font throws; the comma expression sets attrs.name before attrs
    // is passed.
    EXPECT_THROW(hostimpl::PDEFontCreate(&(attrs.name = Atom("Comic Sans"), attrs), sizeof attrs, 0, 255, nullptr, nullptr),
                 sdk::HostError);
}

// Parses content bytes directly and checks which runs become top-level elements and that their
// bytes, joined, give back the input.
TEST(PageContent, OnlyTopLevelContainersAreElementsAndInlineImagesStayWhole) {
    PDEContentRec_ content;
    const std::string bytes =
        "q /TOVR:PenInking <</Tag 1>> BDC 0 0 m 10 10 l S EMC Q\n"
        "/TOVR:PenInking <</Tag 2>> BDC 1 0 0 RG 0 0 m 5 5 l S EMC\n"
        "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x45\x49 EI\n"
        "/Span BMC BT /F1 1 Tf (x) Tj ET EMC\n"
        "q 1 0 0 1 5 5 cm /Im1 Do Q 0 0 10 10 re f";
    hostapp::pdf::ParseContent(content, bytes, nullptr);
    // Six elements: the q/Q group with its container, the tagged stroke, the inline image, the
    // Span container, the q/Q group drawing an image, and the filled rectangle.
    ASSERT_EQ(content.elements.size(), 6u);
    // A container inside a q/Q group is part of that group, not an element.
    const PDEType kinds[] = {kPDEOpaque, kPDEContainer, kPDEInlineImage, kPDEContainer, kPDEOpaque, kPDEPath};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(content.elements[i]->kind, kinds[i]) << i;
    EXPECT_EQ(content.elements[1]->tag, Atom("TOVR:PenInking"));
    EXPECT_EQ(content.elements[3]->tag, Atom("Span"));
    std::string joined;
    for (PDEElement e : content.elements) joined += e->bytes;
    // The joined bytes equal the input, whitespace included, so the split loses nothing.
    EXPECT_EQ(joined, bytes);
    // A container's own content is split when first asked for.
    PDEContentRec_* inner = hostapp::pdf::ContainerContent(*content.elements[1]);
    ASSERT_EQ(inner->elements.size(), 1u);
    EXPECT_EQ(inner->elements[0]->kind, kPDEPath);
}

TEST(PageContent, ReleasingAnObjectThatIsNotLiveIsAFault) {
    // Checked builds stop at the first stray release; release builds leave the
    // pointer alone (it is never followed).
    PDEElement released = hostimpl::PDEPathCreate();
    // This release frees the path, so releasing it again below meets an object that is no longer
    // live.
    hostapp::pdf::Release(released);
    PDEColorSpaceRec_ neverMade;
    struct Case {
        const char* what;
        PDEObjectRec_* object;
    } const cases[] = {{"released already", released}, {"never made here", &neverMade}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(hostapp::pdf::IsLive(c.object));
        if (hostapp::pdf::kStrayReleaseAborts)
            EXPECT_DEATH(hostapp::pdf::Release(c.object), "page-content object that is not live");
        else
            hostapp::pdf::Release(c.object);
    }
    // The stray release leaves the never-made object's count at 1.
    EXPECT_EQ(neverMade.refs, 1);
}

namespace {

// What a page's content says: each element's kind and bytes.
std::vector<std::string> ElementsOf(PDEContent content) {
    // The kind number and bytes of each element give a value that can be compared after the
    // content is parsed again.
    std::vector<std::string> out;
    for (PDEElement e : content->elements) out.push_back(std::to_string(e->kind) + ":" + e->bytes);
    return out;
}

// Acquires and releases the page and its content in pairs, so nothing stays held; number counts
// from 0.
std::vector<std::string> ReadPage(PDDoc doc, int number) {
    PDPage page = hostimpl::PDDocAcquirePage(doc, number);
    const std::vector<std::string> elements = ElementsOf(hostimpl::PDPageAcquirePDEContent(page, nullptr));
    hostimpl::PDPageReleasePDEContent(page, nullptr);
    hostimpl::PDPageRelease(page);
    return elements;
}

}  // namespace

// Going through a long document keeps only the newest few pages' content
// parsed; a page let go reads the same when asked again, content still held
// or changed and not yet written is kept, and undo and redo still move the
// page's content after it was let go.
TEST(PageContent, ContentNobodyHoldsIsLetGoAndReadAgainTheSame) {
    OpenDoc doc(FixturePath("coollist.pdf"));
    PDDocRec_& rec = *doc.get();
    const int pages = hostimpl::PDDocGetNumPages(doc);
    // The document needs more pages than are kept idle, or no content would ever be let go.
    ASSERT_GT(pages, static_cast<int>(hostapp::pdf::kIdleContentsKept));
    std::vector<std::vector<std::string>> first;
    for (int i = 0; i < pages; ++i) first.push_back(ReadPage(doc, i));
    // After every page has been read, no more than kIdleContentsKept are still parsed.
    EXPECT_LE(rec.contents.size(), hostapp::pdf::kIdleContentsKept);
    for (int i = 0; i < pages; ++i) EXPECT_EQ(ReadPage(doc, i), first[i]) << "page " << i + 1;

    // Held content stays the same content, however many pages are read meanwhile.
    PDPage page0 = hostimpl::PDDocAcquirePage(doc, 0);
    // While held, page 0's content must survive two rounds of reading every other page.
    PDEContent held = hostimpl::PDPageAcquirePDEContent(page0, nullptr);
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i < pages; ++i) ReadPage(doc, i);
    EXPECT_EQ(hostimpl::PDPageAcquirePDEContent(page0, nullptr), held);
    hostimpl::PDPageReleasePDEContent(page0, nullptr);

    // A change released before it is written survives reading the other pages.
    PDEElement rect = MakePath({kPDERect, P(10), P(10), P(50), P(20)}, 0, 0, 1, 1, nullptr);
    // The rectangle is added and the content released before any commit, so the change lives only
    // in the cached content.
    hostimpl::PDEContentAddElem(held, kPDEAfterLast, rect);
    hostimpl::PDERelease(rect);
    hostimpl::PDPageReleasePDEContent(page0, nullptr);
    for (int i = 1; i < pages; ++i) ReadPage(doc, i);
    PDEContent again = hostimpl::PDPageAcquirePDEContent(page0, nullptr);
    ASSERT_EQ(again, held);
    ASSERT_EQ(again->elements.size(), first[0].size() + 1);
    // The commit is wrapped as one undo step named Rectangle, which Undo and Redo move below.
    hostapp::pdf::BeginSteps({"Rectangle", hostapp::pdf::StepKind::Command, hostapp::pdf::NewActionId()});
    hostimpl::PDPageSetPDEContent(page0, nullptr);
    hostapp::pdf::EndSteps();
    hostimpl::PDPageReleasePDEContent(page0, nullptr);
    hostimpl::PDPageRelease(page0);

    // Written, let go and read again from the page: the rectangle is there;
    // undone, the page reads as it first did; redone, the rectangle is back.
    for (int i = 1; i < pages; ++i) ReadPage(doc, i);
    // The other pages were read just before, so page 0 is parsed again from what was written.
    const std::vector<std::string> written = ReadPage(doc, 0);
    ASSERT_EQ(written.size(), first[0].size() + 1);
    EXPECT_NE(written.back().find("10 10 50 20 re"), std::string::npos) << written.back();
    std::string step;
    // Undo takes back the commit, and page 0 reads as its first read did, though its content had
    // been let go.
    ASSERT_EQ(hostapp::pdf::Undo(rec, step), hostapp::pdf::MoveResult::Moved);
    EXPECT_EQ(ReadPage(doc, 0), first[0]);
    for (int i = 1; i < pages; ++i) ReadPage(doc, i);
    // Redo brings the rectangle back, again after the other pages were read in between.
    ASSERT_EQ(hostapp::pdf::Redo(rec, step), hostapp::pdf::MoveResult::Moved);
    EXPECT_EQ(ReadPage(doc, 0), written);
}
