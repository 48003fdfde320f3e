// Text drawn into real page content in the standard fonts, saved and read
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "host_session.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/text_drawing.h"

using namespace scribova;
using namespace scribova::test;

// Index 13 is the last entry checked as valid; 14 and -1 fall outside the tables and give nullptr.
TEST(PageTextFonts, TablesByIndex) {
    EXPECT_STREQ(FontDisplayName(0), "Times New Roman");
    EXPECT_STREQ(FontBaseName(6), "Helvetica-Oblique");
    EXPECT_STREQ(FontDisplayName(6), "Arial Italic");
    EXPECT_STREQ(FontBaseName(13), "ZapfDingbats");
    EXPECT_EQ(FontBaseName(14), nullptr);
    EXPECT_EQ(FontDisplayName(-1), nullptr);
}

TEST(PageTextFonts, MatrixUsesThreePointOneFour) {
    // The result matches size times the rotation terms. Using 3.14, 90 degrees becomes 1.57
    // radians; cos(1.57) is about 0.0008, so a and d come out near 0.02 rather than 0, while b and
    // c are ±26.
    const ASFixedMatrix m = TextStampMatrix(90, 26, Int32ToFixed(100), Int32ToFixed(200));
    EXPECT_NEAR(FixedToFloat(m.a), 0.0, 0.05);
    EXPECT_NE(m.a, 0);   // 3.14 is not pi
    EXPECT_NEAR(FixedToFloat(m.b), 26.0, 1e-3);
    EXPECT_NEAR(FixedToFloat(m.c), -26.0, 1e-3);
    EXPECT_NEAR(FixedToFloat(m.d), 0.0, 0.05);
    EXPECT_EQ(m.h, Int32ToFixed(100));
    EXPECT_EQ(m.v, Int32ToFixed(200));
}

TEST(PageText, StampWritesTextInTheChosenFontAngleAndOpacity) {
    HostSession session;
    CAcrobatDoc doc(session.OpenFixtureCopy("040_annotation.pdf"));
    CAcrobatPage page;
    ASSERT_TRUE(doc.AcquirePage(page, 1));
    ASSERT_TRUE(page.AcquireContent());
    const ASInt32 before = PDEContentGetNumElems(page.Content());

    // A stamp with no text still succeeds but adds no element.
    TextStamp empty;
    EXPECT_TRUE(AddTextToPage(empty, doc.GetPDDoc(), page.Content(), 0, 0));
    EXPECT_EQ(PDEContentGetNumElems(page.Content()), before);

    TextStamp stamp;
    stamp.SetText("Recognised text");
    EXPECT_EQ(stamp.GetText(), "Recognised text");
    stamp.fontIndex = 6;
    stamp.angle = 90;
    stamp.fontSize = 26;
    stamp.renderMode = 0;
    // This opacity is above the 0 to 1 range; the file check below confirms it is not written as
    // is.
    stamp.fillOpacity = 1.2;
    stamp.fillColour = ColorValueFromWindowsColor(0xFF0000);
    ASSERT_TRUE(AddTextToPage(stamp, doc.GetPDDoc(), page.Content(), Int32ToFixed(300), Int32ToFixed(400)));
    EXPECT_EQ(PDEContentGetNumElems(page.Content()), before + 1);
    // behindContent must put this stamp first in the content, at index 0. Font index 8 is expected
    // to show up as Courier.
    stamp.behindContent = true;
    stamp.fontIndex = 8;
    stamp.angle = 0;
    stamp.fillOpacity = 0.5;
    ASSERT_TRUE(AddTextToPage(stamp, doc.GetPDDoc(), page.Content(), Int32ToFixed(50), Int32ToFixed(50)));
    EXPECT_EQ(PDEObjectGetType(PDEContentGetElem(page.Content(), 0)), kPDEText);
    // Index 20 is past the font table, so the add fails.
    stamp.fontIndex = 20;
    EXPECT_FALSE(AddTextToPage(stamp, doc.GetPDDoc(), page.Content(), 0, 0));
    ASSERT_TRUE(page.CommitContent());
    // The content is committed and the page detached before the document is saved and closed.
    page.Attach(nullptr);

    const auto saved = session.SaveAndClose("text.pdf");
    EXPECT_TRUE(QpdfCheckPasses(saved));
    const std::string file = QpdfUncompressedText(saved);
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/BaseFont /Helvetica-Oblique)")));
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/BaseFont /Courier)")));
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/Encoding /WinAnsiEncoding)")));
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(\(Recognised text\)\s*Tj)")));
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/ca 0?\.5\b)")));
    // 1.2 is written as fully opaque; the rotated run carries [~0 26 -26 ~0 300 400].
    EXPECT_FALSE(std::regex_search(file, std::regex(R"(/ca 1\.2)")));
    // The rotated run's near-zero terms, about 0.02, are matched as a small decimal with an
    // optional sign.
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(-?0?\.0\d+ 26 -26 -?0?\.0\d+ 300 400 Tm)"))) << file.substr(0, 0);
}
