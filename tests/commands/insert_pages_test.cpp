// Inserting writing pages after the first page in view, run in the real host
// and read back from the saved file: the ruling as separately tagged lines,
// the coloured backgrounds behind them, the page boxes, the permission
// refusal, and ruling that the ink eraser leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "commands_support.h"
#include "rendered_page.h"
#include "pdf_bytes.h"

using namespace scribova::test;

namespace {

// One top-level element as `scribova-host content` lists it.
struct Element {
    std::string kind, tag;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Element> ContentOf(const std::filesystem::path& file, int page1) {
    const HostRun run = RunHost({"content", file.string(), "--page", std::to_string(page1)});
    std::vector<Element> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        Element e;
        std::istringstream words(line);
        std::string index, word;
        words >> index >> e.kind;
        while (words >> word) {
            if (word.rfind("tag=", 0) == 0) e.tag = word.substr(4);
            if (word.rfind("bounds=[", 0) == 0)
                std::sscanf(word.c_str(), "bounds=[%lf,%lf,%lf,%lf]", &e.x0, &e.y0, &e.x1, &e.y1);
        }
        out.push_back(e);
    }
    return out;
}

struct LineCounts {
    int horizontal = 0, vertical = 0, margin = 0;
};

LineCounts CountRuling(const std::vector<Element>& elements) {
    LineCounts c;
    for (const Element& e : elements) {
        if (e.tag != "Line") continue;
        if (e.y0 == e.y1) ++c.horizontal;
        else if (e.x0 == 100 && e.x1 == 100) ++c.margin;
        else if (e.x0 == e.x1) ++c.vertical;
    }
    return c;
}

std::array<int, 3> PixelAt(const std::filesystem::path& pdf, int page1, double x, double y, const ScratchDir& dir) {
    const PageImage page = RenderWithPdftoppm(pdf, page1, 72, dir.path());
    const unsigned char* p = page.At(x, y);
    if (p == nullptr) return {-1, -1, -1};
    return {p[0], p[1], p[2]};
}

std::string InsertScript(const std::string& fixture, const std::string& before, const std::string& button,
                         const std::filesystem::path& out) {
    return "open " + fixture + "\n" + before + "\npress " + button + "\nview\nsave " + out.string() + "\n";
}

struct RuledCase {
    const char* name;
    const char* button;
    int horizontal, vertical;
    bool background;
    std::array<int, 3> paper;   // colour between the lines
};

void PrintTo(const RuledCase& c, std::ostream* os) { *os << c.name; }

class RuledPage : public ::testing::TestWithParam<RuledCase> {};

// On a letter page (612 x 792): lines every 36 units (23) or, for the grid,
// every 14.112 units (57 across, 44 down), and the margin line at 100.
TEST_P(RuledPage, RulingAndBackgroundOnTheNewPage) {
    const RuledCase& c = GetParam();
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const HostRun run = RunScript(dir, InsertScript(FixturePath("ink_colours.pdf").string(), "view page=1 layout=single",
                                                    c.button, out));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("view: page 2 "), std::string::npos) << "the view moves to the new page\n" << run.out;
    ASSERT_EQ(PageCount(out), 4);
    EXPECT_TRUE(QpdfChecks(out));

    const std::vector<Element> elements = ContentOf(out, 2);
    const LineCounts lines = CountRuling(elements);
    EXPECT_EQ(lines.horizontal, c.horizontal);
    EXPECT_EQ(lines.vertical, c.vertical);
    EXPECT_EQ(lines.margin, 1);
    ASSERT_FALSE(elements.empty());
    // The background, when there is one, comes before every line.
    EXPECT_EQ(elements.front().kind == "path", c.background);
    EXPECT_EQ(PixelAt(out, 2, 300, 18, dir), c.paper);
    // The first page is the same as before: the new page follows it.
    EXPECT_EQ(ContentOf(out, 1).size(), ContentOf(FixturePath("ink_colours.pdf"), 1).size());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, RuledPage,
    ::testing::Values(RuledCase{"Notebook", "TOVR:VellumixInsertNotebookPage", 23, 0, false, {255, 255, 255}},
                      RuledCase{"Yellow", "TOVR:VellumixInsertYellowPage", 23, 0, true, {252, 245, 173}},
                      RuledCase{"Green", "TOVR:VellumixInsertGreenPage", 23, 0, true, {228, 255, 225}},
                      RuledCase{"Grid", "TOVR:VellumixInsertGridPage", 57, 44, false, {255, 255, 255}},
                      RuledCase{"MenuYellow", "TOVR:VellumixInsertBlankPageNotebookYellow", 23, 0, true,
                                {252, 245, 173}}),
    [](const ::testing::TestParamInfo<RuledCase>& info) { return std::string(info.param.name); });

// The line widths as written: 1 for ruled pages, 0.25 for the grid.
TEST(InsertPages, RulingLinesKeepTheirWidth) {
    struct Case {
        const char* button;
        const char* width;
    };
    for (const Case c : {Case{"TOVR:VellumixInsertNotebookPage", "1 w"}, Case{"TOVR:VellumixInsertGridPage", ".25 w"}}) {
        ScratchDir dir;
        const auto out = dir / "out.pdf";
        ASSERT_EQ(RunScript(dir, InsertScript(FixturePath("ink_colours.pdf").string(), "view page=1", c.button, out))
                      .exitCode,
                  0);
        const std::string stream = PageContentStream(out, 1);
        EXPECT_NE(stream.find(c.width), std::string::npos) << c.button << "\n" << stream.substr(0, 400);
        EXPECT_EQ(stream.find(" 0 w"), std::string::npos) << c.button << ": no hairlines";
    }
}

TEST(InsertPages, BlankPageTakesTheBoxesOfThePageInView) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    // coollist.pdf mixes upright and landscape pages; page 2 is shown.
    const HostRun run = RunScript(dir, InsertScript(FixturePath("coollist.pdf").string(), "view page=2",
                                                    "TOVR:VellumixInsertPage", out));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(PageCount(out), PageCount(FixturePath("coollist.pdf")) + 1);
    EXPECT_TRUE(ContentOf(out, 3).empty());
    const PageBoxes shown = ReadPageBoxes(FixturePath("coollist.pdf"), 1);
    const PageBoxes inserted = ReadPageBoxes(out, 2);
    EXPECT_EQ(inserted.media, shown.media);
    EXPECT_EQ(inserted.crop, shown.crop);
    EXPECT_NE(run.out.find("view: page 3 "), std::string::npos) << run.out;
    EXPECT_TRUE(QpdfChecks(out));
}

// In a two-page spread the new page follows the left-hand page.
TEST(InsertPages, FacingLayoutInsertsAfterTheFirstShownPage) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const HostRun run = RunScript(dir, InsertScript(FixturePath("ink_colours.pdf").string(),
                                                    "view page=2 layout=facing size=1400x900 zoom=1",
                                                    "TOVR:VellumixInsertNotebookPage", out));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t at = run.out.find("visible ");
    ASSERT_NE(at, std::string::npos);
    const int first = std::atoi(run.out.c_str() + at + 8);
    EXPECT_EQ(CountRuling(ContentOf(out, first + 1)).horizontal, 23) << run.out;
}

// A document whose security allows comments but not changes refuses with a
// message; one that forbids comments too has the command disabled. Either
// way it stays as it was.
TEST(InsertPages, RefusedWhenSecurityForbidsChanges) {
    struct Case {
        const char* restrictions;
        const char* expected;
    };
    for (const Case c : {Case{"--modify=annotate", "alert: Document security permissions do not allow inserting a new page."},
                         Case{"--modify=none --annotate=n", "is disabled"}}) {
        ScratchDir dir;
        const auto locked = dir / "locked.pdf";
        ASSERT_EQ(std::system(("qpdf --encrypt '' owner-secret 256 " + std::string(c.restrictions) + " -- '" +
                               FixturePath("ink_colours.pdf").string() + "' '" + locked.string() + "'")
                                  .c_str()),
                  0);
        const auto out = dir / "out.pdf";
        const HostRun run =
            RunScript(dir, InsertScript(locked.string(), "view page=1", "TOVR:VellumixInsertGridPage", out));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.restrictions << "\n" << run.out;
        EXPECT_EQ(PageCount(out), 3) << c.restrictions;
    }
}

// The ruling is not ink: Erase All Ink on the new page leaves every line.
TEST(InsertPages, EraseAllInkLeavesTheRuling) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const HostRun run = RunScript(dir, InsertScript(FixturePath("ink_colours.pdf").string(), "view page=1",
                                                    "TOVR:VellumixInsertNotebookPage", out) +
                                           "press TOVR:VellumixEraseAll\nsave " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const LineCounts lines = CountRuling(ContentOf(out, 2));
    EXPECT_EQ(lines.horizontal, 23);
    EXPECT_EQ(lines.margin, 1);
}

// A document long enough that the host maps its page tree: the map follows
// the inserted page, so pages keep their order and ink drawn after the
// insertion lands on the page shown.
TEST(InsertPages, ALongDocumentKeepsItsPageOrder) {
    ScratchDir dir;
    constexpr int kPages = 100;
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>", ""};
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents " + std::to_string(3 + kPages + i) +
                          " 0 R/Resources<</Font<</F1 " + std::to_string(3 + 2 * kPages) + " 0 R>>>>>>");
    }
    objects[1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages) + ">>";
    for (int i = 0; i < kPages; ++i)
        objects.push_back(StreamObject("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
    objects.push_back("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    WriteFile(dir / "long.pdf", MakePdf(objects));

    const auto out = dir / "out.pdf";
    const HostRun run = RunScript(dir, "open " + (dir / "long.pdf").string() +
                                           "\nview page=50 layout=single\npress TOVR:VellumixInsertPage\n"
                                           "view page=52 layout=single zoom=1\npress TOVR:VellumixRedInk\n"
                                           "stroke 100,400 300,400\nsave " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(PageCount(out), kPages + 1);
    EXPECT_TRUE(QpdfChecks(out));
    auto textOf = [&](int page1) {
        const auto file = dir / "page.txt";
        const std::string command = "pdftotext -f " + std::to_string(page1) + " -l " + std::to_string(page1) + " '" +
                                    out.string() + "' '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) return std::string("(pdftotext failed)");
        const std::string text = ReadFile(file);
        return text.substr(0, text.find_last_not_of(" \n\f") + 1);
    };
    for (auto [page1, text] : std::vector<std::pair<int, std::string>>{
             {1, "Page 1"}, {50, "Page 50"}, {51, ""}, {52, "Page 51"}, {101, "Page 100"}})
        EXPECT_EQ(textOf(page1), text) << "page " << page1;
    const HostRun inked = RunHost({"annots", out.string(), "--page", "52"});
    EXPECT_NE(inked.out.find("Ink"), std::string::npos) << inked.out << inked.err;
}

}  // namespace
