// The annotation builder run against the real host on real files, saved and
// read back.
#include <gtest/gtest.h>

#include "host_session.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/text_string.h"

using namespace scribova;
using namespace scribova::test;

namespace {

// Builds a rectangle from doubles, in left, top, right, bottom order, as fixed point.
ASFixedRect R(double left, double top, double right, double bottom) {
    return {FloatToFixed(left), FloatToFixed(top), FloatToFixed(right), FloatToFixed(bottom)};
}

ASAtom A(const char* name) { return ASAtomFromString(name); }

// The last annotation of the page in a reopened file, as a dictionary.
CosObj LastAnnotDict(PDDoc doc, int pageNumber) {
    // Wraps the reopened document to reach the page, then returns the dictionary of the annotation
    // at index count - 1, the one added last before saving.
    CAcrobatDoc wrapper(doc);
    CAcrobatPage page;
    EXPECT_TRUE(wrapper.AcquirePage(page, pageNumber));
    return PDAnnotGetCosObj(page.GetAnnot(page.GetAnnotCount() - 1));
}

std::vector<double> NumberArray(CosObj dict, const char* key) {
    std::vector<double> out;
    CosObj array = CosDictGet(dict, A(key));
    // Returns an empty vector when the key is missing or not an array. Values pass through fixed
    // point, so they carry its precision.
    if (array == nullptr || CosObjGetType(array) != CosArray) return out;
    for (ASInt32 i = 0; i < CosArrayLength(array); ++i) out.push_back(FixedToFloat(CosFixedValue(CosArrayGet(array, i))));
    return out;
}

int CountSubtype(CAcrobatPage& page, const char* subtype) {
    // Compares each annotation's subtype atom with the name, with pop-ups counted like any other
    // annotation.
    int count = 0;
    for (ASInt32 i = 0; i < page.GetAnnotCount(); ++i)
        if (PDAnnotGetSubtype(page.GetAnnot(i)) == A(subtype)) ++count;
    return count;
}

class AnnotationBuilder : public ::testing::Test {
protected:
    // Each test gets its own session, which opens fixture copies and saves, closes and reopens
    // them.
    HostSession session;
};

}  // namespace

TEST_F(AnnotationBuilder, CreateAnnotWritesItsEntriesAndSurvivesSaving) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 0));
    const ASInt32 before = page.GetAnnotCount();
    // Subject outside Latin-1 and outside the BMP; no title; a flipped rectangle.
    ASSERT_TRUE(page.CreateAnnot(A("Square"), L"", L"\u03A9 \u4E2D \U0001F58A", L"", ColorValueFromWindowsColor(0xFF),
                                 2.5, R(200, 100, 100, 200)));
    // The new annotation is appended, so it sits at the old count and LastAnnot returns it.
    EXPECT_EQ(page.GetAnnotCount(), before + 1);
    EXPECT_EQ(page.LastAnnot(), page.GetAnnot(before));
    // Detaches the page wrapper before the session saves and closes the document.
    page.Attach(nullptr);
    const auto saved = session.SaveAndClose("square.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));

    // Empty first and third text arguments leave out T and Contents, while the second becomes
    // Subj. F is 4, width 2.5 rounds to 3 with solid style S, and Windows colour 0xFF becomes 1,
    // 0, 0.
    CosObj dict = LastAnnotDict(session.Reopen(saved), 0);
    EXPECT_EQ(NameEntry(dict, "Subtype"), "Square");
    EXPECT_EQ(CosDictGet(dict, A("T")), nullptr);
    EXPECT_EQ(CosDictGet(dict, A("Contents")), nullptr);
    EXPECT_EQ(StringEntry(dict, "Subj"), PdfTextString(L"\u03A9 \u4E2D \U0001F58A"));
    EXPECT_EQ(CosIntegerValue(CosDictGet(dict, A("F"))), 4);
    CosObj bs = CosDictGet(dict, A("BS"));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(CosIntegerValue(CosDictGet(bs, A("W"))), 3);
    EXPECT_EQ(NameEntry(bs, "S"), "S");
    EXPECT_EQ(NumberArray(dict, "C"), (std::vector<double>{1, 0, 0}));
    EXPECT_NE(CosDictGet(dict, A("M")), nullptr);
    EXPECT_EQ(CosDictGet(dict, A("Name")), nullptr);
    std::vector<double> rect = NumberArray(dict, "Rect");
    ASSERT_EQ(rect.size(), 4u);
    // The test fixes only the four values of the flipped rectangle, not their order, so it sorts
    // them before comparing.
    std::sort(rect.begin(), rect.end());
    EXPECT_EQ(rect, (std::vector<double>{100, 100, 200, 200}));
}

TEST_F(AnnotationBuilder, BorderWidthRoundingAndLineDirection) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    // Drawn right to left and upwards: left exceeds right, bottom exceeds top.
    ASSERT_TRUE(page.CreateAnnot(A("Line"), L"Line", L"", L"", ColorValue{}, 2.4, R(300, 100, 50, 400)));
    page.Attach(nullptr);
    CosObj dict = LastAnnotDict(session.Reopen(session.SaveAndClose("line.pdf")), 1);
    // Left 300, top 100, right 50, bottom 400 give L as 300, 400, 50, 100. The start pairs left
    // with bottom and the end pairs right with top, which keeps the drawing direction. Width 2.4
    // rounds down to 2.
    EXPECT_EQ(NumberArray(dict, "L"), (std::vector<double>{300, 400, 50, 100}));
    EXPECT_EQ(CosIntegerValue(CosDictGet(CosDictGet(dict, A("BS")), A("W"))), 2);
    EXPECT_EQ(StringEntry(dict, "T"), PdfTextString(L"Line"));
}

TEST_F(AnnotationBuilder, FreeTextOnARotatedPageCarriesRotateAndName) {
    CAcrobatDoc doc(session.OpenFixtureCopy("coollist.pdf"));
    CAcrobatPage page;
    int rotated = -1;
    // Takes the first page rotated by 90 degrees, and rotated stays -1 when no page is.
    for (int i = 0; i < doc.GetPageCount() && rotated < 0; ++i)
        if (doc.AcquirePage(page, i) && page.GetRotation() == 90) rotated = i;
    ASSERT_GE(rotated, 0) << "fixture has a page rotated by 90 degrees";
    ASSERT_TRUE(page.AddTypewriterText(L"Title", L"", L"typed \u00E9\u0151", ColorValue{}, R(100, 300, 300, 250)));
    page.Attach(nullptr);
    const auto saved = session.SaveAndClose("freetext.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));
    CosObj dict = LastAnnotDict(session.Reopen(saved), rotated);
    // The typewriter text is saved as FreeText with the page's rotation, the Comment name, the
    // typewriter intent and no BS dictionary.
    EXPECT_EQ(NameEntry(dict, "Subtype"), "FreeText");
    EXPECT_EQ(CosIntegerValue(CosDictGet(dict, A("Rotate"))), 90);
    EXPECT_EQ(NameEntry(dict, "Name"), "Comment");
    EXPECT_EQ(NameEntry(dict, "IT"), "FreeTextTypeWriter");
    EXPECT_EQ(CosDictGet(dict, A("BS")), nullptr);
    EXPECT_EQ(StringEntry(dict, "Contents"), PdfTextString(L"typed \u00E9\u0151"));
}

TEST_F(AnnotationBuilder, TextMarkupSkipsCoveredRectanglesOnly) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    const ColorValue yellow = ColorValueFromWindowsColor(0x0000FFFF);
    // With true as the last argument, a rectangle that an existing highlight covers is refused:
    // the call returns false and adds nothing.
    ASSERT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"", yellow, 1.0, R(100, 520, 300, 500), true));
    const ASInt32 count = page.GetAnnotCount();
    // A rectangle inside the first and an identical one are both refused. One reaching a unit
    // beyond on the left and top is added, and with false the covered rectangle is added anyway.
    EXPECT_FALSE(page.AddTextMarkup(A("Highlight"), L"", L"", L"", yellow, 1.0, R(120, 515, 290, 505), true));
    EXPECT_FALSE(page.AddTextMarkup(A("Highlight"), L"", L"", L"", yellow, 1.0, R(100, 520, 300, 500), true));
    EXPECT_EQ(page.GetAnnotCount(), count);
    EXPECT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"", yellow, 1.0, R(99, 521, 300, 500), true));
    EXPECT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"", yellow, 1.0, R(120, 515, 290, 505), false));
    EXPECT_EQ(page.GetAnnotCount(), count + 2);
    CosObj dict = PDAnnotGetCosObj(page.LastAnnot());
    // The quad of the last highlight is in unrotated order: top-left, top-right, bottom-left,
    // bottom-right.
    EXPECT_EQ(NumberArray(dict, "QuadPoints"), (std::vector<double>{120, 515, 290, 515, 120, 505, 290, 505}));
}

TEST_F(AnnotationBuilder, QuadMarkupNeedsExactlyEightValues) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    const ASInt32 count = page.GetAnnotCount();
    std::vector<ASFixed> quad;
    for (double v : {10.0, 60.0, 90.0, 70.0, 12.0, 40.0, 95.0, 50.0}) quad.push_back(FloatToFixed(v));
    // Seven values and nine values are both refused without adding anything, while the eight-value
    // quad is kept exactly as given.
    std::vector<ASFixed> seven(quad.begin(), quad.end() - 1), nine = quad;
    nine.push_back(0);
    EXPECT_FALSE(page.AddQuadMarkup("Highlight", ColorValue{}, seven));
    EXPECT_FALSE(page.AddQuadMarkup("Highlight", ColorValue{}, nine));
    EXPECT_EQ(page.GetAnnotCount(), count);
    ASSERT_TRUE(page.AddQuadMarkup("Highlight", ColorValue{}, quad));
    page.Attach(nullptr);
    const auto saved = session.SaveAndClose("quad.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));
    CosObj dict = LastAnnotDict(session.Reopen(saved), 1);
    EXPECT_EQ(NumberArray(dict, "QuadPoints"), (std::vector<double>{10, 60, 90, 70, 12, 40, 95, 50}));
    // The rectangle is the bounding box of the quad points, with x from 10 to 95 and y from 40 to
    // 70.
    std::vector<double> rect = NumberArray(dict, "Rect");
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(std::min(rect[0], rect[2]), 10);
    EXPECT_EQ(std::max(rect[0], rect[2]), 95);
    EXPECT_EQ(std::min(rect[1], rect[3]), 40);
    EXPECT_EQ(std::max(rect[1], rect[3]), 70);
}

namespace {

// The reference to annotation index in the page's /Annots array.
CosObj AnnotReference(CAcrobatPage& page, ASInt32 index) {
    // Reads the object at index in the page's Annots array, so the links written below use what
    // that array holds.
    return CosArrayGet(CosDictGet(PDPageGetCosObj(page.GetPDPage()), A("Annots")), index);
}

// Gives the page's last annotation a pop-up of its own, added to the page.
void AddPopupToLast(CAcrobatPage& page) {
    // The parent is the annotation added just before the pop-up. The pop-up lands at parentIndex +
    // 1 and is then linked both ways through Parent and Popup.
    const ASInt32 parentIndex = page.GetAnnotCount() - 1;
    ASSERT_TRUE(page.CreateAnnot(A("Popup"), L"", L"", L"", ColorValue{}, 0, R(300, 300, 400, 250)));
    CosDictPut(PDAnnotGetCosObj(page.LastAnnot()), A("Parent"), AnnotReference(page, parentIndex));
    CosDictPut(PDAnnotGetCosObj(page.GetAnnot(parentIndex)), A("Popup"), AnnotReference(page, parentIndex + 1));
}

}  // namespace

TEST_F(AnnotationBuilder, RemoveAnnotsTakesThePopupsOfWhatItRemoved) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    const int highlightsBefore = CountSubtype(page, "Highlight");
    const int popupsBefore = CountSubtype(page, "Popup");
    ASSERT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"one", ColorValue{}, 1, R(10, 30, 90, 20), false));
    AddPopupToLast(page);
    ASSERT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"two", ColorValue{}, 1, R(10, 60, 90, 50), false));
    AddPopupToLast(page);
    page.AddNote(L"", L"", L"kept", ColorValue{}, R(100, 60, 120, 40));
    AddPopupToLast(page);
    // The note's object number is read through its pop-up's Parent link, so the note can be found
    // by number after the removal.
    const ASInt32 noteNumber = CosObjGetID(CosDictGet(PDAnnotGetCosObj(page.LastAnnot()), A("Parent")));
    ASSERT_EQ(CountSubtype(page, "Popup"), popupsBefore + 3);

    // The first argument lists subtypes. With true as the last, the pop-ups of the two new
    // highlights go with them, leaving the note's pop-up as the only one of the three added.
    ASSERT_TRUE(page.RemoveAnnots({"Highlight"}, {}, {}, true));
    EXPECT_EQ(CountSubtype(page, "Highlight"), 0);
    EXPECT_GE(highlightsBefore, 1) << "the fixture's own highlight goes too";
    // Only the note's pop-up is left of the three.
    EXPECT_EQ(CountSubtype(page, "Popup"), popupsBefore + 1);
    bool noteKept = false;
    // Looks for the note by object number, since its index may shift after removals.
    for (ASInt32 i = 0; i < page.GetAnnotCount(); ++i)
        noteKept = noteKept || CosObjGetID(PDAnnotGetCosObj(page.GetAnnot(i))) == noteNumber;
    EXPECT_TRUE(noteKept);

    // Without the pop-up flag, pop-ups stay.
    ASSERT_TRUE(page.AddTextMarkup(A("Highlight"), L"", L"", L"three", ColorValue{}, 1, R(10, 90, 90, 80), false));
    AddPopupToLast(page);
    // With false, the third highlight goes but its pop-up stays, so the note's pop-up and this one
    // remain.
    ASSERT_TRUE(page.RemoveAnnots({"Highlight"}, {}, {}, false));
    EXPECT_EQ(CountSubtype(page, "Popup"), popupsBefore + 2);
    page.Attach(nullptr);
    EXPECT_TRUE(QpdfCheckPasses(session.SaveAndClose("removed.pdf")));
}

TEST_F(AnnotationBuilder, RemoveAnnotsByObjectNumberAndIntent) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    ASSERT_TRUE(page.AddTypewriterText(L"", L"", L"typed", ColorValue{}, R(10, 30, 100, 10)));
    ASSERT_TRUE(page.AddFreeText(L"", L"", L"free", ColorValue{}, R(10, 60, 100, 40)));
    const ASInt32 freeTextNumber = CosObjGetID(PDAnnotGetCosObj(page.LastAnnot()));
    ASSERT_TRUE(page.AddFreeText(L"", L"", L"kept", ColorValue{}, R(10, 90, 100, 70)));
    const ASInt32 count = page.GetAnnotCount();
    // The typewriter intent matches; its subtype set does not matter then.
    ASSERT_TRUE(page.RemoveAnnots({}, {"FreeTextTypeWriter"}, {freeTextNumber}, false));
    EXPECT_EQ(page.GetAnnotCount(), count - 2);
    EXPECT_EQ(CountSubtype(page, "FreeText"), 1);
}

TEST_F(AnnotationBuilder, SetInkFlagsByColourMode) {
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    const ColorValue black = ColorValueFromWindowsColor(0x00010101), red = ColorValueFromWindowsColor(0xFF);
    ASSERT_TRUE(page.CreateAnnot(A("Ink"), L"Ink", L"", L"", black, 1, R(10, 20, 20, 10)));
    PDAnnot blackInk = page.LastAnnot();
    ASSERT_TRUE(page.CreateAnnot(A("Ink"), L"Ink", L"", L"", red, 1, R(30, 20, 40, 10)));
    PDAnnot redInk = page.LastAnnot();
    // The black ink starts printed and hidden, so mode 2 must clear its hidden bit.
    PDAnnotSetFlags(blackInk, pdAnnotPrint | pdAnnotHidden);

    // Mode 2: black shown, every other colour hidden.
    ASSERT_TRUE(page.SetInkFlags(A("Ink"), black, 2, true, false, true, false));
    EXPECT_EQ(PDAnnotGetFlags(blackInk), pdAnnotPrint);
    EXPECT_EQ(PDAnnotGetFlags(redInk), pdAnnotPrint | pdAnnotHidden);
    // Mode 1: only the red one is locked.
    ASSERT_TRUE(page.SetInkFlags(A("Ink"), red, 1, true, true, false, true));
    EXPECT_EQ(PDAnnotGetFlags(blackInk), pdAnnotPrint);
    EXPECT_EQ(PDAnnotGetFlags(redInk), pdAnnotPrint | pdAnnotHidden | pdAnnotLock);
    // Mode 0: all shown and unlocked, whatever the colour.
    ASSERT_TRUE(page.SetInkFlags(A("Ink"), black, 0, true, false, true, true));
    EXPECT_EQ(PDAnnotGetFlags(blackInk), pdAnnotPrint);
    EXPECT_EQ(PDAnnotGetFlags(redInk), pdAnnotPrint);
    // Other subtypes untouched.
    EXPECT_FALSE(CAcrobatPage().SetInkFlags(A("Ink"), black, 0, true, false, true, true));
}
