// Interactive forms: fields by name, values with appearances, flags, and
// flattening pages through a document script.
#include <gtest/gtest.h>

#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

TEST(Forms, FindsFieldsByNameWithTheirKindAndFlags) {
    OpenDoc form(FixturePath("popups.pdf"));
    OpenDoc plain(FixturePath("poster2.pdf"));
    OpenDoc widgetsOnly(FixturePath("field.pdf"));   // widgets on pages, no AcroForm in the catalog
    // Only popups.pdf counts as a form. Widgets on pages without an AcroForm entry in the catalog
    // do not.
    EXPECT_TRUE(hostimpl::FormsIsPDDocAcroForm(form));
    EXPECT_FALSE(hostimpl::FormsIsPDDocAcroForm(plain));
    EXPECT_FALSE(hostimpl::FormsIsPDDocAcroForm(widgetsOnly));
    CosObj field = hostimpl::FormsGetFieldByName(form, "name");
    ASSERT_NE(field, nullptr);
    FormFieldInfoRec info;
    ASSERT_TRUE(hostimpl::FormsGetFieldInfo(field, &info));
    EXPECT_EQ(info.kind, kFormFieldText);
    EXPECT_TRUE(info.terminal);
    // Lookup returns null for an unknown name, and also in a document that has no form.
    EXPECT_EQ(hostimpl::FormsGetFieldByName(form, "no such field"), nullptr);
    EXPECT_EQ(hostimpl::FormsGetFieldByName(plain, "name"), nullptr);
    hostimpl::FormsSetFieldFlags(field, kFormFieldReadOnly);
    EXPECT_EQ(hostimpl::FormsGetFieldFlags(field), kFormFieldReadOnly);
    FormFieldInfoRec bogus;
    // An integer is not a field dictionary, so FormsGetFieldInfo throws HostError here instead of
    // returning false.
    EXPECT_THROW(hostimpl::FormsGetFieldInfo(hostimpl::CosNewInteger(hostimpl::PDDocGetCosDoc(form), false, 1), &bogus),
                 sdk::HostError);
}

TEST(Forms, ANewValueIsSavedAndShown) {
    ScratchDir dir;
    {
        OpenDoc doc(FixturePath("popups.pdf"));
        CosObj field = hostimpl::FormsGetFieldByName(doc, "name");
        ASSERT_NE(field, nullptr);
        const char text[] = "Recognised";
        // The length of 10 covers the ten letters and leaves out the array's terminating NUL.
        hostimpl::FormsSetFieldValue(field, hostimpl::CosNewString(hostimpl::PDDocGetCosDoc(doc), false, text, 10));
        hostimpl::FormsFieldChangeFailed(field);   // draws the widget from the value it holds
        // The save happens inside the block, so the document is closed before the file is opened
        // again.
        hostimpl::PDDocSave(doc, (dir / "filled.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "filled.pdf"));
    OpenDoc back(dir / "filled.pdf");
    CosObj field = hostimpl::FormsGetFieldByName(back, "name");
    ASInt32 length = 0;
    // length receives the byte count, since the string value is read with an explicit length and
    // not up to a NUL.
    const char* value = hostimpl::CosStringValue(hostimpl::CosDictGet(field, Atom("V")), &length);
    EXPECT_EQ(std::string(value, length), "Recognised");
    // An AP entry shows an appearance was built. pdftotext finding the word shows it is drawn on
    // the page.
    EXPECT_NE(hostimpl::CosDictGet(field, Atom("AP")), nullptr);
    EXPECT_EQ(Shell("pdftotext '" + (dir / "filled.pdf").string() + "' - | grep -q Recognised"), 0);
}

TEST(Forms, FlattenPagesTurnsAnnotationsIntoPageContent) {
    ScratchDir dir;
    fs::create_directory(dir / "before");
    // Page 1 is rendered at 72 dpi before flattening, as a baseline for the pixel counts below.
    const PageImage before = RenderWithPdftoppm(FixturePath("popups.pdf"), 1, 72, dir / "before");
    {
        OpenDoc doc(FixturePath("popups.pdf"));
        // Each bad script makes FormsExecuteDocScript return false and change nothing, so the
        // later flatten still starts from the whole document.
        EXPECT_FALSE(hostimpl::FormsExecuteDocScript(doc, "this.flattenPages(5,9);", false)) << "no such pages";
        EXPECT_FALSE(hostimpl::FormsExecuteDocScript(doc, "this.flattenPages(0,", false)) << "a syntax error";
        EXPECT_FALSE(hostimpl::FormsExecuteDocScript(doc, "require('fs')", false)) << "nothing outside the document";
        // The form-script form: without XFA the guarded block does nothing.
        EXPECT_TRUE(hostimpl::FormsExecuteDocScript(doc, "if (typeof xfa == \"object\"){\ntry { f = xfa.form.resolveNode(\"a\"); } catch(e){ }\n }", false));
        // Both bounds are inclusive page indices from 0, so this flattens only the first page.
        EXPECT_TRUE(hostimpl::FormsExecuteDocScript(doc, "this.flattenPages(0,0);", false));
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        EXPECT_EQ(hostimpl::PDPageGetNumAnnots(page), 0);
        hostimpl::PDPageRelease(page);
        EXPECT_FALSE(hostimpl::FormsIsPDDocAcroForm(doc)) << "its only field was flattened";
        hostimpl::PDDocSave(doc, (dir / "flat.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "flat.pdf"));
    const PageImage after = RenderWithPdftoppm(dir / "flat.pdf", 1, 72, dir.path());
    // The widths must match for the same regions of the two images to be compared.
    ASSERT_EQ(after.width, before.width);
    // The ink (100..200 x 300..400) and the highlight are still drawn, now as content.
    EXPECT_GT(after.CountIn(100, 300, 200, 400, IsDark), 20);
    // After flattening, the ink region must hold within 40 dark pixels of what it held before.
    EXPECT_NEAR(after.CountIn(100, 300, 200, 400, IsDark), before.CountIn(100, 300, 200, 400, IsDark), 40);
    // The highlight strip must keep more than half of its dark pixels.
    EXPECT_GT(after.CountIn(72, 695, 300, 715, IsDark), before.CountIn(72, 695, 300, 715, IsDark) / 2);
}

TEST(Forms, AFieldWhoseWidgetsAreAllFlattenedLeavesTheForm) {
    // One radio field with a widget on each of two pages.
    const std::string on = StreamObject("0 0 0 rg 2 2 16 16 re f", "/Type/XObject/Subtype/Form/BBox[0 0 20 20]");
    const std::string off = StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 20 20]");
    // This prefix is left open, so each widget appends its own /P, /AS and /AP and then closes.
    const std::string widget = "<</Type/Annot/Subtype/Widget/Parent 5 0 R/Rect[100 600 120 620]/F 4";
    ScratchDir dir;
    WriteFile(dir / "radio.pdf",
              MakePdf({"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]>>>>", "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[6 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[7 0 R]>>",
                       "<</FT/Btn/Ff 49152/T(choice)/V/a/Kids[6 0 R 7 0 R]>>",
                       widget + "/P 3 0 R/AS/a/AP<</N<</a 8 0 R/Off 9 0 R>>>>>>",
                       widget + "/P 4 0 R/AS/Off/AP<</N<</a 8 0 R/Off 9 0 R>>>>>>", on, off}));
    {
        OpenDoc doc(dir / "radio.pdf");
        ASSERT_TRUE(hostimpl::FormsExecuteDocScript(doc, "this.flattenPages(0,0);", false));
        CosObj field = hostimpl::FormsGetFieldByName(doc, "choice");
        ASSERT_NE(field, nullptr) << "its widget on page 2 is still there";
        // Flattening page 1 takes that page's widget out of the field's Kids and leaves one.
        EXPECT_EQ(hostimpl::CosArrayLength(hostimpl::CosDictGet(field, Atom("Kids"))), 1);
        // half.pdf is saved in the middle, so the state in between is checked by qpdf too.
        hostimpl::PDDocSave(doc, (dir / "half.pdf").c_str());
        ASSERT_TRUE(hostimpl::FormsExecuteDocScript(doc, "this.flattenPages(1,1);", false));
        // Once the field's last widget is gone, lookup finds no field and the document is no
        // longer a form.
        EXPECT_EQ(hostimpl::FormsGetFieldByName(doc, "choice"), nullptr);
        EXPECT_FALSE(hostimpl::FormsIsPDDocAcroForm(doc));
        hostimpl::PDDocSave(doc, (dir / "flat.pdf").c_str());
    }
    for (const char* saved : {"half.pdf", "flat.pdf"}) EXPECT_TRUE(QpdfCheckPasses(dir / saved)) << saved;
    const PageImage page = RenderWithPdftoppm(dir / "flat.pdf", 1, 72, dir.path());
    // The page-1 widget showed appearance a, which fills a 16 by 16 square. More than 150 dark
    // pixels in its rectangle means that square became page content.
    EXPECT_GT(page.CountIn(100, 600, 120, 620, IsDark), 150) << "the chosen button is drawn as content";
}
