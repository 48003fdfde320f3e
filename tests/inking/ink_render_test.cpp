// What a reader of the saved file sees of pen ink, in the real host: poppler
// draws each stroke at its line width, after erasing only what is left is
// drawn, strokes land on the page they were drawn on in every layout, and
// the erasers leave alone what the user locked or hid and what other people
// wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "conversion_support.h"
#include "rendered_page.h"
#include "pdf_bytes.h"
#include "run_host.h"

using namespace scribova::test;

namespace {

HostRun Script(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

std::string Open(const std::filesystem::path& file) { return "open " + file.string() + "\n"; }
std::filesystem::path Sample() { return std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf"; }

// The annotation lines of "annots FILE --page N".
std::vector<std::string> AnnotLines(const std::filesystem::path& pdf, int page) {
    const HostRun run = RunHost({"annots", pdf.string(), "--page", std::to_string(page)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    const std::regex line("^page \\d+ annot .*$", std::regex::multiline);
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

bool StronglyRed(const unsigned char* p) { return p[0] > 200 && p[1] < 150 && p[2] < 150; }
bool Yellowish(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] < 200; }

// ---- Rectangle and appearance agree: strokes are drawn at their width ----------------------------

TEST(InkRendering, StrokesAreDrawnAtTheirBorderWidth) {
    // At 288 dpi one point is 4 pixels: a width of 2 is 8 rows, 20 is 80
    // (poppler's anti-aliasing may add a row at either edge).
    struct Case {
        const char* name;
        std::map<std::string, bool> settings;
        std::string pen;
        double width;
        bool (*inked)(const unsigned char*);
    };
    const Case cases[] = {
        {"red pen", {}, "TOVR:VellumixRedInk", 2, StronglyRed},
        {"highlighter saved as Ink", {{"UseHighlightAnnots", false}}, "TOVR:VellumixYellowInk", 20, Yellowish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (!c.settings.empty()) WriteInkingSettings(dir / "data", c.settings);
        const auto out = dir / "out.pdf";
        // The second stroke is shortened by the eraser: its appearance is drawn
        // anew. (Both lie in blank parts of the page.)
        const HostRun run = Script(dir, Open(Sample()) + "press " + c.pen +
                                            "\nstroke 100,450 300,450\n"
                                            "stroke 100,200 300,200\n"
                                            "erase 290,220 290,180\n"
                                            "save " + out.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ASSERT_TRUE(QpdfCheckPasses(out));
        const auto lines = AnnotLines(out, 1);
        EXPECT_EQ(CountContaining(lines, " Ink "), 2) << run.out;
        const PageImage page = RenderWithPdftoppm(out, 1, 288, out.parent_path());
        ASSERT_GT(page.width, 0);
        const int expected = static_cast<int>(c.width * 4);
        for (double y : {450.0, 200.0}) {
            const int thickness = page.Thickness(200, y, c.inked);
            EXPECT_GE(thickness, expected - 1) << "at y " << y;
            EXPECT_LE(thickness, expected + 2) << "at y " << y;
        }
    }
}

// ---- After erasing, only what is left is drawn -------------------------------------------------

TEST(InkRendering, ErasingTheTopOfAnLLeavesOnlyTheRestDrawn) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const HostRun run = Script(dir, Open(Sample()) +
                                        "press TOVR:VellumixRedInk\n"
                                        "stroke 100,300 300,300 300,500\n"
                                        "erase 300,520 300,440\n"
                                        "save " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(QpdfCheckPasses(out));
    const PageImage page = RenderWithPdftoppm(out, 1, 72, out.parent_path());
    ASSERT_GT(page.width, 0);
    EXPECT_TRUE(page.Matches(200, 300, IsRed));   // the foot
    EXPECT_TRUE(page.Matches(300, 380, IsRed));   // the lower part of the upright
    for (double y : {460.0, 480.0, 498.0}) EXPECT_TRUE(page.Matches(300, y, IsBlank)) << "erased top at y " << y;
}

void WritePdf(const std::filesystem::path& path, const std::vector<std::string>& objects) {
    WriteFile(path, MakePdf(objects));
}

std::string Stream(const std::string& dict, const std::string& content) { return StreamObject(content, " " + dict); }

// A Highlight another program made over two lines, with its own appearance.
void WriteTwoLineHighlight(const std::filesystem::path& path) {
    WritePdf(path, {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Highlight /F 4 /Rect [100 590 300 660] /C [1 1 0] "
        "/QuadPoints [100 660 300 660 100 640 300 640 100 610 300 610 100 590 300 590] /AP << /N 5 0 R >> >>",
        Stream("/Type /XObject /Subtype /Form /BBox [100 590 300 660]",
               "1 1 0 rg 100 640 200 20 re f 100 590 200 20 re f"),
    });
}

TEST(InkRendering, AHighlightLeftWithOneQuadIsDrawnOnlyThere) {
    ScratchDir dir;
    const auto source = dir / "two-lines.pdf";
    WriteTwoLineHighlight(source);
    const auto out = dir / "out.pdf";
    const HostRun run = Script(dir, Open(source) +
                                        "press TOVR:VellumixEraser\n"
                                        "stroke 200,675 200,645\n"
                                        "save " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(QpdfCheckPasses(out));
    const auto lines = AnnotLines(out, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("quadPoints=[100,610,300,610,100,590,300,590]"), std::string::npos) << lines[0];
    const PageImage page = RenderWithPdftoppm(out, 1, 72, out.parent_path());
    ASSERT_GT(page.width, 0);
    const unsigned char* kept = page.At(200, 600);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(Yellowish(kept)) << int(kept[0]) << "," << int(kept[1]) << "," << int(kept[2]);
    EXPECT_TRUE(page.Matches(200, 625, IsBlank));   // the gap between the lines
    EXPECT_TRUE(page.Matches(200, 650, IsBlank));   // the erased line
}

// ---- Strokes land on the page they start on ------------------------------------------------------

TEST(InkPlacement, AStrokeBelongsToThePageUnderItsFirstPoint) {
    // Zoom 1, one pixel per point, a 10-pixel gap around pages: in the
    // continuous layout page 2 starts 812 pixels down, in the facing layout
    // 632 pixels across.
    struct Case {
        const char* name;
        std::string view;
        std::string stroke;        // window pixels
        int page;                  // where the Ink must be
        double x0, y0, x1, y1;     // its first and last point on that page
    };
    const Case cases[] = {
        {"continuous, on page 2", "layout=continuous size=800x1000", "110,900 310,900", 2, 100, 704, 300, 704},
        {"facing, on page 2", "layout=facing size=1300x900", "732,100 932,100", 2, 100, 702, 300, 702},
        {"continuous, from page 1 onto page 2", "layout=continuous size=800x1000", "110,700 110,900", 1, 100, 102,
         100, -98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto out = dir / "out.pdf";
        const HostRun run = Script(dir, Open(Sample()) + "view zoom=1 " + c.view +
                                            "\npress TOVR:VellumixRedInk\n"
                                            "stroke window " + c.stroke + "\n"
                                            "save " + out.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ASSERT_TRUE(QpdfCheckPasses(out));
        const auto onPage = AnnotLines(out, c.page);
        const auto other = AnnotLines(out, 3 - c.page);
        ASSERT_EQ(CountContaining(onPage, " Ink "), 1) << run.out;
        EXPECT_EQ(CountContaining(other, " Ink "), 0);
        HostSession probe;
        const std::vector<SavedAnnot> annots = ReadAnnots(probe, out, c.page - 1);
        const SavedAnnot* ink = nullptr;
        for (const SavedAnnot& a : annots)
            if (a.subtype == "Ink") ink = &a;
        ASSERT_NE(ink, nullptr);
        ASSERT_EQ(ink->inkList.size(), 1u);
        const auto& points = ink->inkList[0];
        EXPECT_NEAR(points.front().x, c.x0, 1.0);
        EXPECT_NEAR(points.front().y, c.y0, 1.0);
        EXPECT_NEAR(points.back().x, c.x1, 1.0);
        EXPECT_NEAR(points.back().y, c.y1, 1.0);
        if (c.page == 2) {
            const PageImage page = RenderWithPdftoppm(out, 2, 72, out.parent_path());
            ASSERT_GT(page.width, 0);
            EXPECT_TRUE(page.Matches(200, c.y0, IsRed));
        }
    }
}

// ---- The erasers leave alone what they should not touch ------------------------------------------

TEST(Erasers, LockedAndHiddenInkIsKept) {
    // Two red strokes made locked or hidden, then a third, free one; the
    // eraser crosses all three and Erase All runs after it.
    struct Case {
        const char* name;
        std::string protect;   // button pressed after the first two strokes
        std::string flag;      // as "annots" lists the protected strokes
    };
    const Case cases[] = {
        {"locked", "TOVR:VellumixLockAll", "flags=132"},
        {"hidden", "TOVR:VellumixHideAllInk", "flags=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto erased = dir / "erased.pdf", wiped = dir / "wiped.pdf";
        const HostRun run = Script(dir, Open(Sample()) +
                                            "press TOVR:VellumixRedInk\n"
                                            "stroke 100,400 300,400\n"
                                            "tap 350,400\n"
                                            "press " + c.protect + "\n"
                                            "press TOVR:VellumixRedInk\n"
                                            "stroke 100,300 300,300\n"
                                            "erase 200,420 200,280\n"
                                            "save " + erased.string() + "\n"
                                            "press TOVR:VellumixEraseAll\n"
                                            "save " + wiped.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const auto afterEraser = AnnotLines(erased, 1);
        ASSERT_EQ(CountContaining(afterEraser, " Ink "), 2) << run.out;
        // The protected stroke keeps its one path; the free one was cut in two.
        EXPECT_EQ(CountContaining(afterEraser, c.flag), 1);
        EXPECT_EQ(CountContaining(afterEraser, "inkPaths=1"), 1);
        EXPECT_EQ(CountContaining(afterEraser, "inkPaths=2"), 1);
        const auto afterEraseAll = AnnotLines(wiped, 1);
        ASSERT_EQ(afterEraseAll.size(), 1u) << run.out;
        EXPECT_NE(afterEraseAll[0].find(" Ink "), std::string::npos);
        EXPECT_NE(afterEraseAll[0].find(c.flag), std::string::npos);
    }
}

// Pen line graphics in three containers: a free one at y 500, one in an
// optional-content group that is off (hidden) at y 400, one in a locked
// group at y 300.
void WritePenContainers(const std::filesystem::path& path) {
    WritePdf(path, {
        "<< /Type /Catalog /Pages 2 0 R "
        "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] /Locked [6 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Properties << "
        "/Hidden << /Tag 1 /OC 5 0 R >> /Locked << /Tag 1 /OC 6 0 R >> >> >> >>",
        Stream("", "/TOVR:PenInking <</Tag 1>> BDC 1 0 0 RG 2 w 100 500 m 300 500 l S EMC\n"
                   "/TOVR:PenInking /Hidden BDC 1 0 0 RG 2 w 100 400 m 300 400 l S EMC\n"
                   "/TOVR:PenInking /Locked BDC 1 0 0 RG 2 w 100 300 m 300 300 l S EMC"),
        "<< /Type /OCG /Name (Hidden ink) >>",
        "<< /Type /OCG /Name (Locked ink) >>",
    });
}

// The "content" listing lines of the pen's containers.
std::vector<std::string> PenContainers(const std::filesystem::path& pdf) {
    const HostRun run = RunHost({"content", pdf.string(), "--page", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    const std::regex line("^\\d+ container tag=TOVR:PenInking .*$", std::regex::multiline);
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

TEST(Erasers, LineGraphicsInHiddenOrLockedGroupsAreKept) {
    ScratchDir dir;
    const auto source = dir / "containers.pdf", erased = dir / "erased.pdf", wiped = dir / "wiped.pdf";
    WritePenContainers(source);
    ASSERT_EQ(PenContainers(source).size(), 3u);
    const HostRun run = Script(dir, Open(source) +
                                        "press TOVR:VellumixRedInk\n"
                                        "erase 200,520 200,280\n"
                                        "save " + erased.string() + "\n"
                                        "press TOVR:VellumixEraseAll\n"
                                        "save " + wiped.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const auto& out : {erased, wiped}) {
        SCOPED_TRACE(out.filename().string());
        ASSERT_TRUE(QpdfCheckPasses(out));
        const auto kept = PenContainers(out);
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_NE(kept[0].find("bounds=[100,400,300,400]"), std::string::npos) << kept[0];
        EXPECT_NE(kept[1].find("bounds=[100,300,300,300]"), std::string::npos) << kept[1];
    }
}

TEST(Erasers, EraseAllInkTakesThePensInkAndLeavesOtherPeoplesComments) {
    ScratchDir dir;
    const auto source = FixturePath("pdfcomment-example.pdf");
    const auto before = AnnotLines(source, 1);
    ASSERT_EQ(CountContaining(before, " Circle "), 1);
    const auto out = dir / "out.pdf";
    // A stroke, and a tap (a dot Circle), in blank space of the page.
    const HostRun run = Script(dir, Open(source) +
                                        "press TOVR:VellumixBlueInk\n"
                                        "stroke 60,120 200,120\n"
                                        "tap 250,120\n"
                                        "press TOVR:VellumixEraseAll\n"
                                        "save " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(QpdfCheckPasses(out));
    const auto after = AnnotLines(out, 1);
    EXPECT_EQ(after.size(), before.size()) << run.out;
    EXPECT_EQ(CountContaining(after, " Ink "), 0);
    ASSERT_EQ(CountContaining(after, " Circle "), 1);
    EXPECT_EQ(CountContaining(after, "This is a Circle annotation!"), 1);
}

// ---- The cursor follows the pen ------------------------------------------------------------------

TEST(InkingCursor, AWidthCursorGoesWithItsPen) {
    ScratchDir dir;
    const HostRun run = Script(dir, Open(Sample()) +
                                        "press TOVR:VellumixBlackInk\n"
                                        "stroke 100,700 140,710\n"
                                        "ink\n"
                                        "press TOVR:VellumixYellowInk\n"
                                        "stroke 100,650 140,650\n"
                                        "ink\n"
                                        "save " + (dir / "out.pdf").string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::regex cursor("^ink: tool \\S+ collectors \\d+ live \\d+ cursor (\\S+)", std::regex::multiline);
    std::vector<std::string> shown;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), cursor); it != std::sregex_iterator(); ++it)
        shown.push_back((*it)[1]);
    ASSERT_EQ(shown.size(), 2u) << run.out;
    EXPECT_EQ(shown[0], "1035");
    EXPECT_EQ(shown[1], "system-32512");   // the host's arrow, not the black pen's outline
}

// ---- Points far outside the view are refused before any work -------------------------------------

TEST(PenInput, PointsOutsideTheViewAreRefusedAsGiven) {
    struct Case {
        std::string stroke;
        std::string message;
    };
    const Case cases[] = {
        {"stroke 72,580 100000000,580", "point 100000000,580 (page space) lies outside the page view"},
        {"stroke 72,580 -1e300,580", "point -1e300,580 (page space) lies outside the page view"},
        {"stroke window 10,10 1e12,10", "point 1e12,10 (window pixels) lies outside the page view"},
        {"erase 72,580 72,-100000000", "point 72,-100000000 (page space) lies outside the page view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stroke);
        ScratchDir dir;
        const HostRun run = Script(dir, Open(Sample()) + "press TOVR:VellumixRedInk\n" + c.stroke + "\n");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
