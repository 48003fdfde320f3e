// Handwriting written with the pen in the real host, converted with "Convert
// Ink To Text" (or the all-pages command, or the ink2text batch command), and
// the saved file read back with PyMuPDF and poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "hostapp/text/edit_distance.h"
#include "platform/ui/json.h"
#include "rendered_page.h"
#include "pdf_bytes.h"
#include "recognition_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNoInk =
    "alert: Current page(s) does not contain any inking.\nUse inking tools to write anywhere on the page before "
    "using this function.";
constexpr const char* kNoText = "alert: No text can be created from inking on the current page.";
constexpr const char* kNoComponents =
    "alert: Ink to text conversion failed. Some ink processing components are not available on this computer.";

std::vector<std::vector<std::string>> OnPage(const std::vector<std::vector<std::string>>& records, int page) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : records)
        if (r.size() > 1 && r[1] == std::to_string(page)) out.push_back(r);
    return out;
}

// Whether the content streams of a page (from 1) draw any text, as qpdf
// writes them out.
bool PageContentHasText(const std::filesystem::path& file, int page) {
    const std::string qdf = Capture({"qpdf", "--qdf", "--object-streams=disable", file.string(), "-"});
    const std::string label = "%% Contents for page " + std::to_string(page) + "\n";
    for (size_t at = qdf.find(label); at != std::string::npos; at = qdf.find(label, at + 1)) {
        const size_t end = qdf.find("endstream", at);
        if (qdf.substr(at, end - at).find("BT") != std::string::npos) return true;
    }
    return false;
}

std::vector<double> NumbersIn(const std::string& text) {
    std::vector<double> out;
    std::string cleaned = text;
    std::replace_if(cleaned.begin(), cleaned.end(), [](char c) { return c == '[' || c == ']'; }, ' ');
    std::stringstream in(cleaned);
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// ---- Page text -------------------------------------------------------------------

// The black pen set to page text: the words become page text in the chosen
// standard font where the ink was, the ink goes, and the red ink of a pen
// set to "Do Not Convert" stays.
TEST(InkToText, PageTextReplacesTheInkItCameFrom) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.setup = {"setting Pen0.Mode 0", "setting Pen1.Mode 4", "setting TextCase 0", "setting DeleteInk 1",
               "setting FontName 4", "press TOVR:VellumixRedInk", "write \"keep me\" at 300,200 size 24 hand print"};
    s.lines = {{"Meet me at 7:30 pm.", 72, 600, 24}, {"Buy milk and eggs", 72, 540, 24}};
    const HostRun run = RunScript(dir, s.Build(saved));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("alert:"), std::string::npos) << run.out;
    EXPECT_TRUE(QpdfCheckPasses(saved));

    EXPECT_EQ(PopplerText(saved, 1), "Meet me at 7:30 pm. Buy milk and eggs");
    const auto spans = OnPage(Readback(saved, "span"), 1);
    ASSERT_EQ(spans.size(), 2u);
    for (const auto& span : spans) {
        EXPECT_EQ(span[3], "Helvetica") << span[2];   // FontName 4: "Arial", the standard Helvetica
        // Left edge where the ink began; the baseline of the first line near
        // y 600 (MuPDF measures from the top: 792 - 600 = 192).
        EXPECT_NEAR(std::stod(span[5]), 72, 4) << span[2];
    }
    // The first line's text stands on its ink's baseline (y 600 is 192 from the top).
    EXPECT_LT(std::stod(spans[0][6]), 792 - 600);
    EXPECT_GT(std::stod(spans[0][8]), 792 - 600);
    // Only the red ink is left: the black ink was recognised and deleted.
    const auto annots = Readback(saved, "annot");
    ASSERT_FALSE(annots.empty());
    for (const auto& a : annots) {
        EXPECT_EQ(a[2], "Ink");
        EXPECT_EQ(a[5], "[1 0 0]");
    }
}

// With "DeleteInk" off, the ink stays beside its text.
TEST(InkToText, KeepsTheInkWhenAskedTo) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.setup = {"setting Pen0.Mode 0", "setting DeleteInk 0"};
    s.lines = {{"hello", 72, 600, 24}};
    ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
    EXPECT_FALSE(Readback(saved, "annot").empty());
    EXPECT_EQ(PopplerText(saved, 1), "Hello");   // the initial case is title case
    EXPECT_TRUE(PageContentHasText(saved, 1));    // in the page itself
}

// ---- Output modes ---------------------------------------------------------------------

struct ModeCase {
    const char* name;
    int mode;
    const char* subtype;   // the annotation made, "" for none
    const char* intent;
    const char* colour;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class OutputModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OutputModes, EachModeMakesItsOwnKindOfText) {
    const ModeCase& c = GetParam();
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.setup = {"setting Pen2.Mode " + std::to_string(c.mode), "setting TextCase 0"};
    s.pen = "TOVR:VellumixBlueInk";
    s.lines = {{"Call Anna", 100, 500, 24}};
    const HostRun run = RunScript(dir, s.Build(saved));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(QpdfCheckPasses(saved));
    const auto annots = Readback(saved, "annot");
    // None of these modes writes into the page itself (readers show the
    // annotations' text with the page's, so the content is looked at).
    EXPECT_FALSE(PageContentHasText(saved, 1)) << run.out;
    if (std::string(c.subtype).empty()) {
        // "Do Not Convert": the ink is untouched and nothing is made.
        ASSERT_FALSE(annots.empty());
        for (const auto& a : annots) EXPECT_EQ(a[2], "Ink");
        EXPECT_NE(run.out.find(kNoInk), std::string::npos) << run.out;
        return;
    }
    ASSERT_EQ(annots.size(), 1u) << run.out;
    const auto& a = annots[0];
    EXPECT_EQ(a[2], c.subtype);
    EXPECT_EQ(a[3], "Call Anna");
    EXPECT_EQ(a[4], c.intent);
    if (c.colour[0] != '\0') {
        EXPECT_EQ(a[5], c.colour);
    }
    const auto rect = NumbersIn(a[6]);
    ASSERT_EQ(rect.size(), 4u);
    if (c.mode == 3) {
        // A note 18 x 20 hanging from the top-left corner of the writing.
        EXPECT_NEAR(rect[0], 100, 4);
        EXPECT_DOUBLE_EQ(rect[2] - rect[0], 18);
        EXPECT_DOUBLE_EQ(rect[3] - rect[1], 20);
        EXPECT_NEAR(rect[3], 500 + 20, 6);
    } else {
        EXPECT_NEAR(rect[0], 100, 4);
        EXPECT_NEAR(rect[1], 500 - 8, 8);   // the box reaches the descenders
        // Another renderer takes the annotation as it is and shows its text.
        EXPECT_EQ(PopplerComplaints(saved), "");
        const PageImage image = RenderWithPdftoppm(saved, 1, 144, dir.path());
        ASSERT_TRUE(image.Loaded());
        EXPECT_GT(image.CountIn(rect[0] + 2, rect[1] + 2, rect[2] - 2, rect[3] - 2, IsDark), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recognition, OutputModes,
    ::testing::Values(ModeCase{"Typewriter", 1, "FreeText", "FreeTextTypeWriter", "[0 0 1]"},
                      ModeCase{"TextAnnotation", 2, "FreeText", "null", "[1 1 .6000061]"},
                      ModeCase{"StickyNote", 3, "Text", "null", "[1 1 .6000061]"},
                      ModeCase{"DoNotConvert", 4, "", "", ""}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// ---- Text case, font size and grouping -------------------------------------------------------

TEST(InkToText, TextCaseModes) {
    const struct {
        int mode;
        const char* expected;
    } cases[] = {{0, "Meet me at noon"}, {1, "meet me at noon"}, {2, "MEET ME AT NOON"}, {3, "Meet Me At Noon"}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.setup = {"setting TextCase " + std::to_string(c.mode)};
        s.lines = {{"Meet me at noon", 72, 600, 24}};
        ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
        const auto annots = Readback(saved, "annot");
        ASSERT_EQ(annots.size(), 1u) << c.mode;
        EXPECT_EQ(annots[0][3], c.expected) << "TextCase " << c.mode;
    }
}

TEST(InkToText, FixedFontSizesHaveAFloorOfFour) {
    const struct {
        const char* fixed;
        int size;
        double expected;
    } cases[] = {{"1", 2, 4}, {"1", 18, 18}, {"1", 120, 120}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.setup = {"setting Pen0.Mode 0", std::string("setting UseFixedSizeFont ") + c.fixed,
                   "setting FontSize " + std::to_string(c.size)};
        s.lines = {{"note", 72, 300, 24}};
        ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
        const auto spans = Readback(saved, "span");
        ASSERT_EQ(spans.size(), 1u) << c.size;
        EXPECT_DOUBLE_EQ(std::stod(spans[0][4]), c.expected) << "FontSize " << c.size;
    }
}

// Automatic size: the recognised box's height in whole points plus one, and
// a quarter more; writing twice as large gives text about twice as large.
TEST(InkToText, AutomaticFontSizeFollowsTheInk) {
    double sizes[2] = {0, 0};
    const double written[2] = {20, 40};
    for (int k = 0; k < 2; ++k) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.setup = {"setting Pen0.Mode 0", "setting UseFixedSizeFont 0"};
        s.lines = {{"Hello", 72, 500, written[k]}};
        ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
        const auto spans = Readback(saved, "span");
        ASSERT_EQ(spans.size(), 1u);
        sizes[k] = std::stod(spans[0][4]);
    }
    EXPECT_GT(sizes[0], 10);
    EXPECT_NEAR(sizes[1] / sizes[0], 2.0, 0.35) << sizes[0] << " " << sizes[1];
}

// Words make one text each; lines and paragraphs one text per line.
TEST(InkToText, TextGroupingDividesByWordsOrLines) {
    const struct {
        int grouping;
        size_t texts;
    } cases[] = {{0, 5}, {1, 2}, {2, 2}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.setup = {"setting TextGrouping " + std::to_string(c.grouping), "setting TextCase 0"};
        s.lines = {{"green apples", 72, 600, 24}, {"and ripe pears", 72, 540, 24}};
        ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
        const auto annots = Readback(saved, "annot");
        EXPECT_EQ(annots.size(), c.texts) << "TextGrouping " << c.grouping;
        std::string all;
        for (const auto& a : annots) all += (all.empty() ? "" : " ") + a[3];
        EXPECT_EQ(all, "green apples and ripe pears") << "TextGrouping " << c.grouping;
    }
}

// ---- Pages --------------------------------------------------------------------------

// "Convert Ink To Text" converts the pages in view; the all-pages command
// every page.
TEST(InkToText, PagesInViewOrAllPages) {
    const struct {
        const char* command;
        bool secondConverted;
    } cases[] = {{"TOVR:VellumixInk2Text", false}, {"TOVR:VellumixInk2TextPlus", true}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.setup = {"setting TextCase 0", "press TOVR:VellumixBlackInk",
                   "write \"second page\" at 72,600 size 24 hand print", "view page=1"};
        s.page = 2;
        s.lines = {{"first page", 72, 600, 24}};
        s.command = c.command;
        ASSERT_EQ(RunScript(dir, s.Build(saved)).exitCode, 0);
        const auto annots = Readback(saved, "annot");
        const auto page1 = OnPage(annots, 1), page2 = OnPage(annots, 2);
        ASSERT_EQ(page1.size(), 1u) << c.command;
        EXPECT_EQ(page1[0][3], "first page");
        ASSERT_FALSE(page2.empty()) << c.command;
        // Unconverted, the page keeps its Ink annotations (one a stroke).
        for (const auto& a : page2) EXPECT_EQ(a[2], c.secondConverted ? "FreeText" : "Ink") << c.command;
        if (c.secondConverted) {
            ASSERT_EQ(page2.size(), 1u);
            EXPECT_EQ(page2[0][3], "second page");
        }
    }
}

// Ctrl-C during "Convert Ink To Text On All Pages" (here sent by the script
// at a known page, through the host's own interrupt handling) stops before the
// next page: the pages done keep their text, later pages their ink exactly as
// it was, the saved file is sound, and the host says where it stopped.
TEST(InkToText, CancelStopsBetweenPagesAndKeepsWhatWasPlaced) {
    const char* const words[] = {"first page", "second page", "third page"};
    for (int steps = 0; steps <= 2; ++steps) {
        SCOPED_TRACE("interrupt after " + std::to_string(steps) + " page(s)");
        ScratchDir dir;
        const auto before = dir / "before.pdf", saved = dir / "out.pdf";
        std::string script = "open " + FixturePath("blank_pages.pdf").string() +
                             "\nview page=1 size=1400x1400 zoom=1\nsetting TextCase 0\npress TOVR:VellumixBlackInk\n";
        for (int page = 1; page <= 3; ++page)
            script += "view page=" + std::to_string(page) + "\nwrite \"" + words[page - 1] +
                      "\" at 72,600 size 24 hand print\n";
        script += "save " + before.string() + "\ninterrupt " + std::to_string(steps) +
                  "\npress TOVR:VellumixInk2TextPlus\nsave " + saved.string() + "\n";
        const HostRun run = RunScript(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("cancelled: Converting ink to text: page " + std::to_string(steps + 1) + " of 3\n"),
                  std::string::npos)
            << run.out;
        // Pages left unread say nothing about missing ink.
        EXPECT_EQ(run.out.find("alert:"), std::string::npos) << run.out;
        EXPECT_TRUE(QpdfCheckPasses(saved));

        const auto annots = Readback(saved, "annot"), inkBefore = Readback(before, "annot");
        for (int page = 1; page <= 3; ++page) {
            const auto now = OnPage(annots, page);
            if (page <= steps) {
                ASSERT_EQ(now.size(), 1u) << "page " << page;
                EXPECT_EQ(now[0][2], "FreeText");
                EXPECT_EQ(now[0][3], words[page - 1]);
                continue;
            }
            EXPECT_EQ(now, OnPage(inkBefore, page)) << "page " << page;
            const PageImage was = RenderWithPdftoppm(before, page, 50, dir.path());
            const PageImage is = RenderWithPdftoppm(saved, page, 50, dir.path());
            ASSERT_TRUE(was.Loaded() && is.Loaded());
            EXPECT_GT(was.Count(IsDark), 0) << "page " << page;
            EXPECT_EQ(DifferingPixels(was, is, 0), 0) << "page " << page;
        }
    }
}

// On a page turned by 90 degrees, page text starts at the right edge of the
// writing and runs up the page; poppler still reads it.
TEST(InkToText, RotatedPageText) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.page = 3;
    s.setup = {"setting Pen0.Mode 0", "setting TextCase 0"};
    s.lines = {{"turn", 200, 400, 24}};
    const HostRun run = RunScript(dir, s.Build(saved));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(PopplerText(saved, 3), "turn");
    EXPECT_TRUE(QpdfCheckPasses(saved));
}

// ---- Alerts ----------------------------------------------------------------------------

TEST(InkToText, AlertsSayWhyNothingWasPlaced) {
    const struct {
        const char* name;
        std::vector<std::string> actions;
        const char* readerDir;  // SCRIBOVA_READER_DIR for the host, null to keep it
        const char* alert;
    } cases[] = {
        {"HighlighterOnly", {"press TOVR:VellumixYellowInk", "stroke 100,600 400,600"}, nullptr, kNoInk},
        {"EmptyPage", {}, nullptr, kNoInk},
        {"ADrawingNotText", {"press TOVR:VellumixBlackInk", "stroke 300,200 300,700"}, nullptr, kNoText},
        {"NoRecogniserData", {"press TOVR:VellumixBlackInk", "write \"words\" at 72,600 size 24 hand print"},
         "/nonexistent-reader", kNoComponents},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string script = "open " + FixturePath("blank_pages.pdf").string() + "\nview page=1 size=1400x1400\n";
        for (const auto& a : c.actions) script += a + "\n";
        script += "press TOVR:VellumixInk2Text\nsave " + (dir / "out.pdf").string() + "\n";
        if (c.readerDir) setenv("SCRIBOVA_READER_DIR", c.readerDir, 1);
        const HostRun run = RunScript(dir, script);
        if (c.readerDir) unsetenv("SCRIBOVA_READER_DIR");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.out << run.err;
        EXPECT_NE(run.out.find(c.alert), std::string::npos) << c.name << "\n" << run.out;
    }
}

// ---- Form fields ------------------------------------------------------------------------

std::string FieldValue(const std::filesystem::path& file, const std::string& name) {
    for (const auto& f : Readback(file, "field"))
        if (f.size() >= 2 && f[1] == name) return f.size() > 2 ? f[2] : "";
    return "<none>";
}

// Writing over a text field of a real form fills it; the value shows in
// poppler's render and no annotation is made.
TEST(InkToTextForms, FillsTheFieldUnderTheInk) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.fixture = "form_english.pdf";
    s.setup = {"setting TextCase 0"};
    s.lines = {{"Alice", 270, 618, 24}};
    const HostRun run = RunScript(dir, s.Build(saved));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(QpdfCheckPasses(saved));
    EXPECT_EQ(FieldValue(saved, "user"), "Alice");
    EXPECT_EQ(FieldValue(saved, "job-title"), "");
    EXPECT_TRUE(Readback(saved, "annot").empty()) << "no FreeText, and the ink is gone";
    // poppler draws the field's new appearance: dark pixels inside the field.
    const std::string ppm = (dir / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + saved.string() + "' '" + ppm + "'").c_str()), 0);
    const std::string data = ReadFile(ppm + ".ppm");
    int width = 0, height = 0, maxval = 0, consumed = 0;
    ASSERT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed), 3);
    int dark = 0;
    for (int y = 792 - 640; y < 792 - 612; ++y)
        for (int x = 253; x < 536; ++x)
            dark += static_cast<unsigned char>(data[size_t(consumed) + 1 + (size_t(y) * width + x) * 3]) < 100;
    EXPECT_GT(dark, 20);
}

TEST(InkToTextForms, MaxLenReadOnlyAndUtf16Names) {
    const struct {
        const char* name;
        double y;          // baseline of the writing, inside the field
        const char* text;
        const char* field;
        const char* value; // the field's value after conversion
        bool annotation;   // the text went to the pen instead
    } cases[] = {
        {"Plain", 658, "Hello", "plain", "Hello", false},
        {"MaxLenCuts", 558, "Wonderful", "short", "Wonde", false},
        {"ReadOnlyLeftAlone", 458, "Hello", "locked", "<none>", true},
        {"Utf16Name", 358, "Hello", "\xFE\xFF", "<none>", false},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.fixture = "text_fields.pdf";
        s.setup = {"setting TextCase 0"};
        s.lines = {{c.text, 170, c.y, 20}};
        const HostRun run = RunScript(dir, s.Build(saved));
        ASSERT_EQ(run.exitCode, 0) << c.name << run.out << run.err;
        EXPECT_TRUE(QpdfCheckPasses(saved)) << c.name;
        const auto annots = Readback(saved, "annot");
        EXPECT_EQ(annots.size(), c.annotation ? 1u : 0u) << c.name;
        if (std::string(c.name) == "Utf16Name") {
            // The field's name was decoded: the value landed in "Größe".
            bool found = false;
            for (const auto& f : Readback(saved, "field")) found |= f.size() > 2 && f[2] == "Hello";
            EXPECT_TRUE(found) << c.name;
            continue;
        }
        EXPECT_EQ(FieldValue(saved, c.field), c.value) << c.name;
    }
}

// Fields are found by their names as text, whatever encoding the file keeps
// them in: plain ASCII, PDFDocEncoding (an accented letter is one byte), and
// UTF-16 with its byte-order mark, each the whole name or a parent's part.
TEST(InkToTextForms, FieldsAreFoundByTheirDecodedNames) {
    const std::string widget = "/Type/Annot/Subtype/Widget/FT/Tx/F 4/P 3 0 R/DA(/Helv 12 Tf 0 g)";
    const std::string pdf = MakePdf({
        "<</Type/Catalog/Pages 2 0 R/AcroForm 5 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Annots[6 0 R 7 0 R 8 0 R 11 0 R]>>",
        StreamObject(""),
        "<</Fields[6 0 R 7 0 R 8 0 R 10 0 R]/DA(/Helv 12 Tf 0 g)/DR<</Font<</Helv 9 0 R>>>>>>",
        "<<" + widget + "/T(Name)/Rect[150 650 450 680]>>",
        "<<" + widget + "/T(Pr\351nom)/Rect[150 550 450 580]>>",
        "<<" + widget + "/T<FEFF0047007200F600DF0065>/Rect[150 450 450 480]>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        "<</FT/Tx/T(Soci\351t\351)/Kids[11 0 R]>>",
        "<</Type/Annot/Subtype/Widget/F 4/P 3 0 R/DA(/Helv 12 Tf 0 g)/Parent 10 0 R/T(ville)/Rect[150 350 450 380]>>",
    });
    const struct {
        const char* name;
        double y;                 // baseline of the writing, inside the field
        const char* field;        // the field's full name, as PyMuPDF decodes it
    } cases[] = {
        {"ascii", 658, "Name"},
        {"PDFDocEncoding", 558, "Pr\xC3\xA9nom"},
        {"UTF-16", 458, "Gr\xC3\xB6\xC3\x9F" "e"},
        {"PDFDocEncoding parent", 358, "ville"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteFile(dir / "form.pdf", pdf);
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.fixture = (dir / "form.pdf").string();
        s.setup = {"setting TextCase 0"};
        s.lines = {{"Hello", 170, c.y, 20}};
        const HostRun run = RunScript(dir, s.Build(saved));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_TRUE(QpdfCheckPasses(saved));
        EXPECT_TRUE(Readback(saved, "annot").empty()) << "the text went to an annotation instead\n" << run.out;
        EXPECT_EQ(FieldValue(saved, c.field), "Hello");
    }
}

// ---- Batch command ------------------------------------------------------------------------

TEST(Ink2TextCommand, ConvertsInkInAFileAndSkipsInkOfOtherPrograms) {
    ScratchDir dir;
    const auto inked = dir / "inked.pdf";
    InkScript s;
    s.page = 2;
    s.command.clear();
    s.lines = {{"batch words", 72, 600, 24}};
    ASSERT_EQ(RunScript(dir, s.Build(inked)).exitCode, 0);

    const auto out = dir / "out.pdf";
    HostRun run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", inked.string(), "--pages", "2-3", "-o",
                           out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("ink2text: 2 page(s), 1 unit(s) recognised, 1 text(s) placed"), std::string::npos)
        << run.out;
    EXPECT_TRUE(QpdfCheckPasses(out));
    const auto annots = Readback(out, "annot");
    ASSERT_EQ(annots.size(), 1u);
    EXPECT_EQ(annots[0][2], "FreeText");

    // Pages outside the range are not touched.
    run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", inked.string(), "--pages", "1", "-o",
                   (dir / "none.pdf").string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("0 unit(s)"), std::string::npos) << run.out;

    // Ink annotations another program made have no pen behind them.
    run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", FixturePath("popups.pdf").string(), "-o",
                   (dir / "other.pdf").string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("0 text(s) placed"), std::string::npos) << run.out;
}

// An encrypted file opens with --password, as with every other file
// command; the command says which file it wrote, in place or with -o.
TEST(Ink2TextCommand, OpensEncryptedFilesAndSaysWhichFileItWrote) {
    ScratchDir dir;
    const auto locked = dir / "locked.pdf";
    fs::copy_file(FixturePath("a-text-pass-peanuts.pdf"), locked);
    const std::string script = "open " + locked.string() + " password=peanuts\npress TOVR:VellumixBlackInk\n"
                               "write \"hello\" at 100,400 size 24 hand print\nsave\n";
    ASSERT_EQ(RunScript(dir, script).exitCode, 0);
    const std::string inked = ReadFile(locked);

    HostRun run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", locked.string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("password"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(locked), inked);

    const auto copy = dir / "copy.pdf";
    run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", locked.string(), "--password", "peanuts", "-o",
                   copy.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("1 text(s) placed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ink2text: saved " + copy.string() + "\n"), std::string::npos) << run.out;
    EXPECT_TRUE(QpdfCheckPasses(copy, "peanuts"));

    run = RunHost({"--data-dir", (dir / "data").string(), "ink2text", locked.string(), "--password", "peanuts"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("ink2text: saved " + locked.string() + "\n"), std::string::npos) << run.out;
    EXPECT_NE(ReadFile(locked), inked);
    EXPECT_TRUE(QpdfCheckPasses(locked, "peanuts"));
    // Still encrypted with the same password, and still its two pages.
    EXPECT_NE(RunCommand({"qpdf", "--show-npages", locked.string()}).exitCode, 0);
    EXPECT_EQ(Capture({"qpdf", "--password=peanuts", "--show-npages", locked.string()}), "2\n");
}

// Handwriting written in the browser front end with a pen (real pointer
// events drawing a script hand, tests/fixtures/recorded_ink): the batch
// command reads each line back close to what was written (it reads 17 % of
// the characters wrong when this was written). The bound is loose: what
// matters here is the way from a browser's pen to placed text.
TEST(Ink2TextCommand, ReadsHandwritingRecordedInTheBrowser) {
    ScratchDir dir;
    const std::string data = (dir / "data").string();
    ASSERT_EQ(RunHost({"--data-dir", data, "run", "-"}, "setting TextCase 0\n").exitCode, 0);
    const auto out = dir / "out.pdf";
    const HostRun run =
        RunHost({"--data-dir", data, "ink2text", FixturePath("recorded_ink/pen-script.pdf").string(), "-o", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(QpdfCheckPasses(out));

    std::vector<std::string> written;
    std::ifstream sidecar(FixturePath("recorded_ink/pen-script.txt"));
    for (std::string line; std::getline(sidecar, line);)
        if (!line.empty()) written.push_back(line);
    ASSERT_FALSE(written.empty());
    EXPECT_NE(run.out.find("ink2text: 1 page(s), " + std::to_string(written.size()) + " unit(s) recognised"),
              std::string::npos)
        << "one unit a line\n" << run.out;

    // The text placed for each line, the top one first; the ink it came
    // from is gone (a stroke the reader tied to no word may stay).
    const auto inkCount = [](const std::string& listing) {
        int n = 0;
        for (const auto& a : ui::Json::parse(listing)) n += a["subtype"] == "Ink" ? 1 : 0;
        return n;
    };
    const HostRun listed = RunHost({"annots", out.string(), "--json"});
    const HostRun original = RunHost({"annots", FixturePath("recorded_ink/pen-script.pdf").string(), "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_EQ(original.exitCode, 0) << original.err;
    EXPECT_GT(inkCount(original.out), 100);
    EXPECT_LT(inkCount(listed.out), inkCount(original.out) / 20);
    std::vector<std::pair<double, std::string>> placed;
    for (const auto& a : ui::Json::parse(listed.out))
        if (a["subtype"] == "FreeText") placed.push_back({-a["rect"][3].get<double>(), a["contents"].get<std::string>()});
    std::sort(placed.begin(), placed.end());
    std::string wrote, read;
    for (const auto& line : written) wrote += (wrote.empty() ? "" : " ") + line;
    for (const auto& [top, text] : placed) read += (read.empty() ? "" : " ") + text;
    const double cer = double(hostapp::text::EditDistance(wrote, read)) / double(wrote.size());
    EXPECT_LT(cer, 0.30) << "wrote: " << wrote << "\nread:  " << read;
}

TEST(Ink2TextCommand, RejectsBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"ink2text"}, {"ink2text", "a.pdf", "--pages"}, {"ink2text", "a.pdf", "--pages", "3-2"},
        {"ink2text", "a.pdf", "--pages", "0"}, {"ink2text", "a.pdf", "--bogus"}, {"ink2text", "a.pdf", "b.pdf"}};
    for (const auto& args : cases) {
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 2) << args.size() << run.err;
    }
}

// ---- The setting action -----------------------------------------------------------------------

TEST(SettingAction, RefusesWhatTheSettingsModelRefuses) {
    const std::vector<std::string> refused = {"setting TextCase 7",    "setting FontSize 1",  "setting Pen4.Mode x",
                                              "setting Pen99.Mode 0",  "setting Nonsense 1",  "setting DeleteInk maybe",
                                              "setting Pen0.Color 0x1000000", "setting TextCase"};
    for (const std::string& line : refused) {
        ScratchDir dir;
        const HostRun run = RunScript(dir, line + "\n");
        EXPECT_NE(run.exitCode, 0) << line << "\n" << run.out << run.err;
    }
    ScratchDir dir;
    const HostRun run = RunScript(dir, "setting WordList \"alpha|beta\"\nsetting Factoid WORDLIST\nsetting Pen0.Color 0xFF0000\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// A setting line with a word too few or too many is found when the script is
// checked, before anything runs: the save on the line before it never happens.
TEST(SettingAction, WrongWordCountStopsTheScriptBeforeItRuns) {
    for (const std::string line : {"setting TextCase", "setting TextCase 1 2", "setting"}) {
        ScratchDir dir;
        const auto out = dir / "out.pdf";
        const HostRun run = RunScript(dir, "open " + FixturePath("blank_pages.pdf").string() + "\nsave " +
                                               out.string() + "\n" + line + "\n");
        EXPECT_EQ(run.exitCode, 2) << line << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find("setting: want 'setting NAME VALUE'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was run"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << line;
    }
}

}  // namespace

namespace {

// An Ink annotation whose "InkList" has two paths (the bar and the stem of a
// "T") is one stroke: recognised as one unit and deleted as a whole.
TEST(InkToText, TwoPathInkListIsOneStroke) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const HostRun run = RunScript(dir, "open " + FixturePath("two_path_ink.pdf").string() +
                                           "\nview page=1\nsetting Pen0.Mode 0\nsetting TextCase 0\n"
                                           "press TOVR:VellumixInk2Text\nsave " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(PopplerText(out, 1), "T");
    EXPECT_TRUE(Readback(out, "annot").empty());
    EXPECT_TRUE(QpdfCheckPasses(out));
}

// The pen that places the text is the first in table order whose colour is
// within 14 of the ink's: blue ink recoloured to the black pen's colour
// follows the black pen's mode, and ink whose pen changed colour since it
// was written is near no pen and places nothing (the ink still goes, as it
// was recognised).
TEST(InkToText, PenChoiceByColourTakesTheFirstInTableOrder) {
    const struct {
        const char* name;
        std::vector<std::string> setup, afterWriting;
        const char* subtype;   // "" for nothing placed
    } cases[] = {
        {"SameColourAsBlack", {"setting Pen2.Color 0x0A0808", "setting Pen2.Mode 3", "setting Pen0.Mode 2"}, {},
         "FreeText"},
        {"NoPenNearby", {"setting Pen2.Color 0x204060"}, {"setting Pen2.Color 0x808080"}, ""},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto saved = dir / "out.pdf";
        InkScript s;
        s.pen = "TOVR:VellumixBlueInk";
        s.setup = c.setup;
        s.afterWriting = c.afterWriting;
        s.lines = {{"Bonjour", 72, 600, 24}};
        const HostRun run = RunScript(dir, s.Build(saved));
        ASSERT_EQ(run.exitCode, 0) << c.name << run.out << run.err;
        const auto annots = Readback(saved, "annot");
        if (c.subtype[0] == '\0') {
            EXPECT_TRUE(annots.empty()) << c.name;
            EXPECT_TRUE(Readback(saved, "span").empty()) << c.name;
            continue;
        }
        ASSERT_EQ(annots.size(), 1u) << c.name;
        EXPECT_EQ(annots[0][2], c.subtype) << c.name;
    }
}

}  // namespace

namespace {

// Pens that write line graphics (tagged containers in the page content) are
// read as well; the recognised containers leave the content.
TEST(InkToText, LineGraphicsInkIsConvertedAndRemoved) {
    ScratchDir dir;
    const auto saved = dir / "out.pdf";
    InkScript s;
    s.setup = {"setting SaveLinesAsPath 1", "setting Pen0.Mode 0", "setting TextCase 0"};
    s.lines = {{"Graphics ink", 72, 600, 24}};
    const HostRun run = RunScript(dir, s.Build(saved));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(QpdfCheckPasses(saved));
    EXPECT_EQ(PopplerText(saved, 1), "Graphics ink");
    const HostRun content = RunHost({"content", saved.string(), "--page", "1"});
    ASSERT_EQ(content.exitCode, 0) << content.err;
    EXPECT_EQ(content.out.find("TOVR:PenInking"), std::string::npos) << content.out;
    EXPECT_TRUE(Readback(saved, "annot").empty());
}

}  // namespace

namespace {

}  // namespace

// A document long enough for the host to let go of parsed objects while it
// converts (the pages left, their annotations read again when the new text's
// appearances are drawn): every page comes out as it does when converted in
// parts too short for that, and the file is sound.
TEST(Ink2TextCommand, ALongDocumentConvertsPageByPageAsItsShortPartsDo) {
    ScratchDir dir;
    const fs::path pages = dir / "pages.pdf", inked = dir / "inked.pdf";
    const std::string coollist = FixturePath("coollist.pdf").string();
    ASSERT_EQ(std::system(("qpdf --empty --pages " + coollist + " " + FixturePath("elstest-5p.pdf").string() + " " + coollist +
                    " -- " + pages.string()).c_str()),
              0);
    constexpr int kInked = 21;
    std::string script = "open " + pages.string() + "\nview page=1 size=1400x1400 zoom=1\npress TOVR:VellumixBlackInk\n";
    for (int page = 1; page <= kInked; ++page)
        script += "view page=" + std::to_string(page) + "\nwrite \"note " + std::to_string(page) +
                  " here\" at 72,700 size 24 hand print\n";
    script += "save " + inked.string() + "\n";
    ASSERT_EQ(RunScript(dir, script).exitCode, 0);

    const auto convert = [&](const std::string& range, const fs::path& out) {
        std::vector<std::string> args = {"--data-dir", (dir / "data").string(), "ink2text", inked.string()};
        if (!range.empty()) args.insert(args.end(), {"--pages", range});
        args.insert(args.end(), {"-o", out.string()});
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    };
    const fs::path whole = dir / "whole.pdf";
    convert("", whole);
    ASSERT_TRUE(QpdfCheckPasses(whole));
    const auto annots = Readback(whole, "annot");
    int placed = 0;
    for (const char* range : {"1-7", "8-14", "15-21"}) {
        const fs::path part = dir / (std::string("part") + range + ".pdf");
        convert(range, part);
        const auto partAnnots = Readback(part, "annot");
        const int first = std::atoi(range), last = std::atoi(std::strchr(range, '-') + 1);
        for (int page = first; page <= last; ++page) {
            const auto now = OnPage(annots, page);
            EXPECT_EQ(now, OnPage(partAnnots, page)) << "page " << page;
            placed += static_cast<int>(std::count_if(now.begin(), now.end(), [](const auto& a) { return a[2] == "FreeText"; }));
        }
    }
    EXPECT_EQ(placed, kInked);
    const auto before = Readback(inked, "annot");
    for (int page = kInked + 1; page <= 32; ++page) EXPECT_EQ(OnPage(annots, page), OnPage(before, page)) << "page " << page;
}
