// Document and page wrappers against the real host: neutral values without
// a document, page acquisition, tagged-container walks and removal.
#include <gtest/gtest.h>

#include "host_session.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/inking/path_objects.h"

using namespace scribova;
using namespace scribova::test;

namespace {

ASAtom A(const char* name) { return ASAtomFromString(name); }

// Three points, the middle one 40 along and 5 higher, so each stroke is a shallow arc 80 wide that
// starts at x, y.
std::vector<ASFixedPoint> Stroke(double x, double y) {
    return {{FloatToFixed(x), FloatToFixed(y)}, {FloatToFixed(x + 40), FloatToFixed(y + 5)},
            {FloatToFixed(x + 80), FloatToFixed(y)}};
}

// indices collects what the walk hands to Record. removeAll is Record's answer: when true, it asks
// for each visited container to be removed.
struct Visits {
    std::vector<ASInt32> indices;
    bool removeAll = false;
};

// Checks that each container arrives at the index it is reported at, with a matrix whose a is 1
// and h is 0. It then records the index and answers removeAll.
bool Record(const ElementLocation& location, PDEElement container, ASInt32 index, void* user) {
    auto& visits = *static_cast<Visits*>(user);
    EXPECT_EQ(location.index, index);
    EXPECT_EQ(location.matrix.a, fixedOne);
    EXPECT_EQ(location.matrix.h, 0);
    EXPECT_EQ(PDEContentGetElem(location.content, index), container);
    visits.indices.push_back(index);
    return visits.removeAll;
}

// Puts a container tagged tag holding one container tagged nestedTag at the
// end of the page content, and commits it.
void AddNestedContainer(CAcrobatPage& page, const char* tag, const char* nestedTag) {
    ASSERT_TRUE(page.AcquireContent());
    // Builds outer (tag), holding inner content, holding nested (nestedTag), holding empty
    // innermost content.
    PDEContent innermost = PDEContentCreate();
    PDEElement nested = PDEContainerCreate(A(nestedTag), nullptr, true);
    PDEContainerSetContent(nested, innermost);
    PDEContent inner = PDEContentCreate();
    PDEContentAddElem(inner, kPDEAfterLast, nested);
    PDEElement outer = PDEContainerCreate(A(tag), nullptr, true);
    PDEContainerSetContent(outer, inner);
    PDEContentAddElem(page.Content(), kPDEAfterLast, outer);
    // Each piece is released once it sits in its parent; the page content keeps the tree.
    for (void* object : {static_cast<void*>(innermost), static_cast<void*>(nested), static_cast<void*>(inner),
                         static_cast<void*>(outer)})
        PDERelease(object);
    ASSERT_TRUE(page.CommitContent());
}

// Counts only direct children of content; a tagged container inside another container is not seen.
int CountTagged(PDEContent content, ASAtom tag) {
    int count = 0;
    for (ASInt32 i = 0; i < PDEContentGetNumElems(content); ++i) {
        PDEElement e = PDEContentGetElem(content, i);
        if (PDEObjectGetType(e) == kPDEContainer && PDEContainerGetMCTag(e) == tag) ++count;
    }
    return count;
}

}  // namespace

TEST(DocumentWrappers, WithoutADocumentEverythingIsNeutral) {
    // The session is still needed so the tables are bound before any wrapper call.
    HostSession session;
    // The cast picks the constructor taking a PDDoc, given no document.
    CAcrobatDoc doc(static_cast<PDDoc>(nullptr));
    CAcrobatPage page;
    EXPECT_FALSE(doc.IsValid());
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_FALSE(doc.AcquirePage(page, 0));
    EXPECT_FALSE(doc.CreatePage(page, 0, ASFixedRect{0, Int32ToFixed(792), Int32ToFixed(612), 0}));
    // Without a document the permission checks answer -1; with one open, further down, the
    // annotation check answers 0.
    EXPECT_EQ(doc.CheckAnnotPermission(2), -1);
    EXPECT_EQ(doc.CheckFormPermission(4), -1);
    EXPECT_EQ(doc.GetCosDoc(), nullptr);
    EXPECT_EQ(doc.GetCatalog(), nullptr);
    EXPECT_FALSE(doc.IsFormDocument());
    EXPECT_FALSE(doc.HasXFAForm());
    EXPECT_FALSE(page.IsValid());
    EXPECT_EQ(page.GetNumber(), -1);
    EXPECT_EQ(page.GetAnnotCount(), -1);
    EXPECT_EQ(page.GetDoc(), nullptr);
    EXPECT_EQ(page.GetCosDoc(), nullptr);
    ASFixedRect box;
    EXPECT_FALSE(page.GetCropBox(box));
    EXPECT_FALSE(page.AcquireContent());
    EXPECT_FALSE(page.CommitContent());
    EXPECT_FALSE(page.RemoveAnnot(0));
    EXPECT_FALSE(page.CreateAnnot(A("Ink"), L"Ink", L"", L"", ColorValue{}, 1, box));
    EXPECT_FALSE(page.RemoveFromTaggedContainers(A(kPenInkTag), Record, nullptr));
    // The document of the active view: none is open here.
    EXPECT_FALSE(CAcrobatDoc().IsValid());
}

TEST(DocumentWrappers, AcquirePagePastTheEndLeavesThePageAlone) {
    HostSession session;
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    // Page numbers are zero-based, so with two pages both 2 and -1 are out of range.
    ASSERT_EQ(doc.GetPageCount(), 2);
    CAcrobatPage page;
    EXPECT_FALSE(doc.AcquirePage(page, 2));
    EXPECT_FALSE(page.IsValid());
    EXPECT_FALSE(doc.AcquirePage(page, -1));
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    EXPECT_EQ(page.GetNumber(), 1);
    // A failed acquisition keeps the page the wrapper already holds.
    EXPECT_FALSE(doc.AcquirePage(page, 7));
    EXPECT_EQ(page.GetNumber(), 1);
    // A second acquisition into the same wrapper replaces the first page.
    ASSERT_TRUE(doc.AcquirePage(page, 0));
    EXPECT_EQ(page.GetNumber(), 0);
    EXPECT_EQ(doc.CheckAnnotPermission(2), 0);
    EXPECT_NE(doc.GetCatalog(), nullptr);
    EXPECT_FALSE(doc.IsFormDocument());
}

TEST(DocumentWrappers, FormAndXfaTestsFollowTheCatalog) {
    HostSession session;
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    EXPECT_FALSE(doc.IsFormDocument());
    CosDoc cos = doc.GetCosDoc();
    CosObj form = CosNewDict(cos, true, 2);
    // The catalog is edited in memory only; this test never saves.
    CosDictPut(doc.GetCatalog(), A("AcroForm"), form);
    CosDictPut(form, A("Fields"), CosNewArray(cos, false, 0));
    // Only once Fields holds an entry does the document count as a form.
    EXPECT_FALSE(doc.IsFormDocument());   // a form without fields is no form
    CosObj fields = CosNewArray(cos, false, 1);
    CosArrayPut(fields, 0, CosNewDict(cos, true, 1));
    CosDictPut(form, A("Fields"), fields);
    EXPECT_TRUE(doc.IsFormDocument());
    EXPECT_FALSE(doc.HasXFAForm());
    // An XFA entry makes HasXFAForm true even when it is an empty array.
    CosDictPut(form, A("XFA"), CosNewArray(cos, false, 0));
    EXPECT_TRUE(doc.HasXFAForm());
}

TEST(DocumentWrappers, TaggedContainerWalkSkipsNestedContainers) {
    HostSession session;
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 0));
    const ColorValue red = ColorValueFromWindowsColor(0xFF);
    // The content ends as: an ink container, Other holding a nested ink container, then another
    // ink container. Only the two top-level ink containers should be visited.
    ASSERT_TRUE(WriteStrokeGraphics(page, kPenInkTag, red, 2, Stroke(100, 100), 1, fixedOne));
    AddNestedContainer(page, "Other", kPenInkTag);
    ASSERT_TRUE(WriteStrokeGraphics(page, kPenInkTag, red, 2, Stroke(100, 200), 2, fixedOne));

    Visits visits;
    EXPECT_TRUE(page.ForEachTaggedContainer(A(kPenInkTag), Record, &visits));
    ASSERT_EQ(visits.indices.size(), 2u);
    EXPECT_LT(visits.indices[0], visits.indices[1]);

    Visits backwards;
    // With removeAll false nothing is removed, so the call answers false. Visiting in descending
    // index order means that removing one container never shifts an index still to be visited.
    EXPECT_FALSE(page.RemoveFromTaggedContainers(A(kPenInkTag), Record, &backwards));
    EXPECT_EQ(backwards.indices, (std::vector<ASInt32>{visits.indices[1], visits.indices[0]}));

    Visits removing{{}, true};
    // Record now asks for removal on every visit, and the call answers true.
    EXPECT_TRUE(page.RemoveFromTaggedContainers(A(kPenInkTag), Record, &removing));
    ASSERT_TRUE(page.CommitContent());
    ASSERT_TRUE(page.AcquireContent());
    // Top-level ink is gone, while Other and the ink nested inside it remain.
    EXPECT_EQ(CountTagged(page.Content(), A(kPenInkTag)), 0);
    EXPECT_EQ(CountTagged(page.Content(), A("Other")), 1);   // with the nested one inside
    // Content and page are released before the document is saved and closed.
    page.ReleaseContent();
    page.Attach(nullptr);
    const auto saved = session.SaveAndClose("walk.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));

    // Read back from the saved file: the nested container survives.
    CAcrobatDoc reopened(session.Reopen(saved));
    CAcrobatPage again;
    ASSERT_TRUE(reopened.AcquirePage(again, 0));
    Visits afterSave;
    // The walk's return value is ignored; only the recorded visits matter.
    again.ForEachTaggedContainer(A(kPenInkTag), Record, &afterSave);
    EXPECT_TRUE(afterSave.indices.empty());
    ASSERT_TRUE(again.AcquireContent());
    ASSERT_EQ(CountTagged(again.Content(), A("Other")), 1);
    // After the round trip, the nested ink container is still found inside Other.
    for (ASInt32 i = 0; i < PDEContentGetNumElems(again.Content()); ++i) {
        PDEElement e = PDEContentGetElem(again.Content(), i);
        if (PDEObjectGetType(e) == kPDEContainer && PDEContainerGetMCTag(e) == A("Other")) {
            EXPECT_EQ(CountTagged(PDEContainerGetContent(e), A(kPenInkTag)), 1);
        }
    }
}
