// Highlighting search terms from a term file with the host's "highlight"
// command, which runs the plug-in's search exactly as its command does; the
// saved file is read back.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "highlight_support.h"

namespace {

using namespace scribova::test;

// The host's output, plus the Highlight annotations of the saved file when the run succeeded.
struct Outcome {
    HostRun run;
    std::vector<SavedAnnot> highlights;
};

// Highlights the terms in a copy of the text fixture and reads the result back.
Outcome Highlight(const ScratchDir& dir, const std::string& terms, std::vector<std::string> options = {}) {
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    WriteFile(dir / "terms.txt", terms);
    const auto out = dir / "out.pdf";
    std::vector<std::string> args{"highlight", pdf.string(), "--terms", (dir / "terms.txt").string(), "-o", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    // Unlike the feedback tests, a nonzero exit here fails the test at once.
    Outcome o{Host(dir, args), {}};
    EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
    if (o.run.exitCode == 0) {
        EXPECT_TRUE(QpdfCheckPasses(out));
        o.highlights = OfSubtype(ReadAnnots(out), "Highlight");
    }
    return o;
}

std::string CountLine(int n) { return std::to_string(n) + " search term(s) have been highlighted.\n"; }

// The larger y of the rect, since its corners may come in either order.
double Top(const SavedAnnot& a) { return std::max(a.rect[1], a.rect[3]); }

TEST(SearchHighlight, LetterCaseCountsOnlyWhenAsked) {
    ScratchDir dir;
    // Without --match-case, "new york" finds "New York" once on the first page and once on the
    // second.
    const Outcome anyCase = Highlight(dir, "new york\n");
    EXPECT_EQ(anyCase.run.out, CountLine(2));
    ASSERT_EQ(anyCase.highlights.size(), 2u);
    EXPECT_EQ(anyCase.highlights[0].page, 0);
    EXPECT_EQ(anyCase.highlights[1].page, 1);

    const Outcome exact = Highlight(dir, "new york\n", {"--match-case"});
    EXPECT_EQ(exact.run.out, CountLine(0));
    EXPECT_TRUE(exact.highlights.empty());
    // The exact capitalisation finds both again.
    EXPECT_EQ(Highlight(dir, "New York\n", {"--match-case"}).highlights.size(), 2u);
}

TEST(SearchHighlight, WholeWordsStandAloneAndNotInsideNumbers) {
    // Page 1: "The cat sat near the cats and (cat) in New York." ...
    // "Version 3.5 and 10-5 are numbers, see page 5." ...
    // "To concatenate strings is not a cat thing."
    struct Case {
        const char* term;
        size_t anywhere;
        size_t wholeWords;
    };
    // In "cat", the five anywhere matches are cat, cats, (cat), concatenate and "a cat thing", and
    // only three stand as words. "5" appears in 3.5, 10-5 and "page 5"; only the last is whole,
    // since a digit joined by '.' or '-' still counts as inside a number.
    for (const Case& c : {Case{"cat", 5, 3}, Case{"cats", 1, 1}, Case{"(cat)", 1, 1}, Case{"5", 3, 1},
                          Case{"3.5", 1, 1}, Case{"10-5", 1, 1}, Case{"page 5.", 1, 1}}) {
        ScratchDir dir;
        EXPECT_EQ(Highlight(dir, std::string(c.term) + "\n").highlights.size(), c.anywhere) << c.term;
        EXPECT_EQ(Highlight(dir, std::string(c.term) + "\n", {"--whole-words"}).highlights.size(), c.wholeWords) << c.term;
    }
}

TEST(SearchHighlight, PhraseAcrossALineBreakGetsOneHighlightPerLine) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, "annual report\n");
    // Each line the phrase crosses gets its own highlight.
    ASSERT_EQ(o.highlights.size(), 2u);
    // "annual" ends the line drawn at y 660, "report" begins the one at 640.
    EXPECT_NEAR(Top(o.highlights[0]), 672.9, 1.5);
    EXPECT_NEAR(Top(o.highlights[1]), 652.9, 1.5);
    // The second line's highlight starts at the left margin, where "report" begins.
    EXPECT_NEAR(std::min(o.highlights[1].rect[0], o.highlights[1].rect[2]), 72.0, 0.5);
    // Eight numbers are one quad, so each highlight covers a single line.
    for (const SavedAnnot& a : o.highlights) EXPECT_EQ(a.quads.size(), 8u);
}

TEST(SearchHighlight, ShorterTermInsideALongerMatchAddsNothing) {
    ScratchDir dir;
    // "york" is listed first, yet the longer match "new york" wins and york adds no highlight
    // inside it.
    const Outcome o = Highlight(dir, "york\nnew york\n");
    EXPECT_EQ(o.run.out, CountLine(2));
    ASSERT_EQ(o.highlights.size(), 2u);
    // Wider than 45 points, so the highlight covers "New York" and not just "York".
    for (const SavedAnnot& a : o.highlights) EXPECT_GT(std::fabs(a.rect[2] - a.rect[0]), 45.0);   // all of "New York"
}

TEST(SearchHighlight, HighlightsFromOtherProgramsCoverWhatTheyContain) {
    // Page 1: one highlight far taller than the page over all three "fox"
    // lines; page 2: one over the second and third lines only.
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_covered.pdf");
    WriteFile(dir / "terms.txt", "fox\n");
    const auto out = dir / "out.pdf";
    const HostRun run = Host(dir, {"highlight", pdf.string(), "--terms", (dir / "terms.txt").string(), "-o", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, CountLine(1));
    std::vector<SavedAnnot> added;
    // The fixture's own highlights are green; anything of another colour was made by this run.
    for (const SavedAnnot& a : OfSubtype(ReadAnnots(out), "Highlight"))
        if (a.color != std::vector<double>{0, 1, 0}) added.push_back(a);
    ASSERT_EQ(added.size(), 1u);
    // Page 1 is covered entirely, and on page 2 only the first line is not, so the one new
    // highlight is there.
    EXPECT_EQ(added[0].page, 1);
    EXPECT_GT(Top(added[0]), 700.0);   // the first line, drawn at 700
}

TEST(SearchHighlight, SecondIdenticalRunAddsNone) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    WriteFile(dir / "terms.txt", "cat\nannual report\n");
    const std::vector<std::string> args{"highlight", pdf.string(), "--terms", (dir / "terms.txt").string()};
    const HostRun first = Host(dir, args);
    // 7 is five for cat plus two for "annual report", which spans two lines.
    EXPECT_EQ(first.out, CountLine(7)) << first.err;
    // Without -o the file is saved in place, so the second run meets its own highlights and must
    // add none.
    const HostRun second = Host(dir, args);   // saved in place: runs over its own highlights
    EXPECT_EQ(second.out, CountLine(0)) << second.err;
    EXPECT_EQ(OfSubtype(ReadAnnots(pdf), "Highlight").size(), 7u);
    EXPECT_TRUE(QpdfCheckPasses(pdf));
}

TEST(SearchHighlight, InlineOptionsSetColourContentsAuthorAndSubject) {
    ScratchDir dir;
    const Outcome o = Highlight(dir,
                                "Budget,{color:00FF00},{note:check, please}\n"
                                "numbers, {author:Ann Lee, CFO}, {subject:Figures}\n"
                                "Version,{color:red}\n"
                                "publish,{COLOR:ff0000}\n"
                                "strings,{note:say \"hi\", then go}\n");
    ASSERT_EQ(o.highlights.size(), 5u);
    // Finds a highlight by its top (within 1.5 points) and left edge (within 60), so the check
    // does not depend on the order of annotations.
    auto find = [&](double top, double left) -> const SavedAnnot* {
        for (const SavedAnnot& a : o.highlights)
            if (std::fabs(Top(a) - top) < 1.5 && std::fabs(std::min(a.rect[0], a.rect[2]) - left) < 60) return &a;
        return nullptr;
    };
    const SavedAnnot* budget = find(652.9, 200);
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->color, (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(budget->contents, "check, please");
    // The space after the comma in the term file is allowed, and a comma inside braces stays in
    // the value.
    const SavedAnnot* numbers = find(692.9, 180);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->title, "Ann Lee, CFO");
    EXPECT_EQ(numbers->subject, "Figures");
    EXPECT_EQ(numbers->contents, "");
    const SavedAnnot* version = find(692.9, 72);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->color, (std::vector<double>{0, 0, 0}));   // "red" is no RRGGBB value
    // Option keys are matched without regard to letter case.
    const SavedAnnot* publish = find(672.9, 90);
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->color, (std::vector<double>{1, 0, 0}));
    // A quote in a note is kept, and the fields after it are not lost.
    const SavedAnnot* strings = find(632.9, 140);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->contents, "say \"hi\", then go");
}

TEST(SearchHighlight, DefaultAuthorIsTheLogonName) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, "Budget\n");
    ASSERT_EQ(o.highlights.size(), 1u);
    // The default author is the account name of the user running the host.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(o.highlights[0].title, user->pw_name);
}

TEST(SearchHighlight, TermListedTwiceIsHighlightedOnceInItsFirstColour) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, "Budget,{color:0000FF}\nBudget,{color:00FF00}\n");
    ASSERT_EQ(o.highlights.size(), 1u);
    // The first listing of a term decides its colour, and the second adds no highlight.
    EXPECT_EQ(o.highlights[0].color, (std::vector<double>{0, 0, 1}));
}

TEST(SearchHighlight, LineOfOnlyOptionsAddsNothing) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, ",{color:00FF00},{note:nothing to find}\nBudget\n");
    // A line with an empty term but options searches for nothing, so only Budget counts.
    EXPECT_EQ(o.run.out, CountLine(1));
    EXPECT_EQ(o.highlights.size(), 1u);
}

TEST(SearchHighlight, ColourChoicesFromTheCommandLine) {
    ScratchDir dir;
    const Outcome given = Highlight(dir, "Budget\n", {"--color", "4682B4"});
    ASSERT_EQ(given.highlights.size(), 1u);
    // 4682B4 is 70, 130 and 180 in decimal, stored as fractions of 255.
    EXPECT_NEAR(given.highlights[0].color[0], 70 / 255.0, 1e-3);
    EXPECT_NEAR(given.highlights[0].color[1], 130 / 255.0, 1e-3);
    EXPECT_NEAR(given.highlights[0].color[2], 180 / 255.0, 1e-3);
    // Palette colours follow the terms' places; blank lines take none.
    const Outcome palette = Highlight(dir, "annual\n\n   \nBudget\nVersion\n", {"--palette"});
    ASSERT_EQ(palette.highlights.size(), 3u);
    std::vector<std::vector<double>> colours;
    for (const SavedAnnot& a : palette.highlights) colours.push_back(a.color);
    // Sorting puts the colours in a fixed order whatever the order of the annotations: 70/255
    // first, then (1, 0, 0), then (1, 1, 0).
    std::sort(colours.begin(), colours.end());
    EXPECT_NEAR(colours[0][0], 70 / 255.0, 1e-3);                 // palette 1: Budget
    EXPECT_EQ(colours[1], (std::vector<double>{1, 0, 0}));       // palette 2: Version
    EXPECT_EQ(colours[2], (std::vector<double>{1, 1, 0}));       // palette 0: annual
}

TEST(SearchHighlight, HighlightsShowInRenders) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, "Budget,{color:00FF00}\n");
    ASSERT_EQ(o.highlights.size(), 1u);
    const SavedAnnot& a = o.highlights[0];
    const PageImage page = RenderWithPdftoppm(dir / "out.pdf", 1, 72, dir.path());
    ASSERT_TRUE(page.Loaded());
    // Above the glyphs inside the highlight: green paper; well away from it: white.
    EXPECT_TRUE(page.Matches((a.rect[0] + a.rect[2]) / 2, std::max(a.rect[1], a.rect[3]) - 2,
                             [](const unsigned char* p) { return p[0] < 100 && p[1] > 200 && p[2] < 100; }));
    // Both points are in PDF user space; (500, 400) is on the first page far from any text.
    EXPECT_TRUE(page.Matches(500, 400, [](const unsigned char* p) { return p[0] + p[1] + p[2] == 3 * 255; }));
}

TEST(SearchHighlight, HighlightsOfOneColourShareOneAppearanceThatFillsEachRect) {
    // Thousands of highlights must not mean thousands of streams: one per colour.
    ScratchDir dir;
    const Outcome o = Highlight(dir, "new york\ncat\nhello\nBudget,{color:00FF00}\nannual,{color:00FF00}\n");
    ASSERT_GE(o.highlights.size(), 5u);
    std::vector<int> yellow, green;
    for (const SavedAnnot& a : o.highlights) {
        ASSERT_GT(a.appearance, 0) << "highlight " << a.object << " has no appearance";
        (a.color == std::vector<double>{0, 1, 0} ? green : yellow).push_back(a.appearance);
    }
    ASSERT_FALSE(green.empty());
    ASSERT_FALSE(yellow.empty());
    // Every yellow highlight names one appearance object and every green one another.
    EXPECT_EQ(std::count(yellow.begin(), yellow.end(), yellow[0]), static_cast<long>(yellow.size()));
    EXPECT_EQ(std::count(green.begin(), green.end(), green[0]), static_cast<long>(green.size()));
    EXPECT_NE(yellow[0], green[0]);

    // Each one still paints its own rectangle, on the rotated page too.
    for (const SavedAnnot& a : o.highlights) {
        const PageImage page = RenderWithPdftoppm(dir / "out.pdf", a.page + 1, 72, dir.path());
        ASSERT_TRUE(page.Loaded());
        // The render is loaded before the skip, so a rotated page that cannot be rendered still
        // fails the test.
        if (a.page == 2) continue;   // its render is turned; checked below
        const auto coloured = [](const unsigned char* p) { return p[2] < 100; };
        // Probing the top left and bottom right corners one point inside shows that a shared
        // stream is stretched to fill each rect.
        EXPECT_TRUE(page.Matches(std::min(a.rect[0], a.rect[2]) + 1, std::max(a.rect[1], a.rect[3]) - 1, coloured))
            << "no colour at the top left of highlight " << a.object;
        EXPECT_TRUE(page.Matches(std::max(a.rect[0], a.rect[2]) - 1, std::min(a.rect[1], a.rect[3]) + 1, coloured))
            << "no colour at the bottom right of highlight " << a.object;
    }
    const auto rotated = std::find_if(o.highlights.begin(), o.highlights.end(), [](auto& a) { return a.page == 2; });
    ASSERT_NE(rotated, o.highlights.end());
    // The page turns 90 degrees clockwise: user (x, y) shows at (y, x) from the top left.
    const PageImage turned = RenderWithPdftoppm(dir / "out.pdf", 3, 72, dir.path());
    const double cx = (rotated->rect[0] + rotated->rect[2]) / 2, cy = (rotated->rect[1] + rotated->rect[3]) / 2;
    // Pixel takes (x, y), so the user y goes first to find the centre on the turned render.
    const unsigned char* centre = turned.Pixel(static_cast<int>(cy), static_cast<int>(cx));
    ASSERT_NE(centre, nullptr);
    EXPECT_LT(centre[2], 100);
}

TEST(SearchHighlight, RotatedPageHighlightCoversItsWord) {
    ScratchDir dir;
    const Outcome o = Highlight(dir, "hello\n");
    ASSERT_EQ(o.highlights.size(), 1u);
    const SavedAnnot& a = o.highlights[0];
    EXPECT_EQ(a.page, 2);
    // Drawn at x 72 + width of "Rotated page says ", baseline 700, user space.
    EXPECT_LT(std::min(a.rect[1], a.rect[3]), 700.0);
    EXPECT_GT(std::max(a.rect[1], a.rect[3]), 708.0);
    // It starts more than 150 points from the page's left edge, after the text that comes before
    // "hello".
    EXPECT_GT(std::min(a.rect[0], a.rect[2]), 150.0);
    ASSERT_EQ(a.quads.size(), 8u);
}

TEST(SearchHighlight, VisiblePagesOnlySearchesWhatTheViewShows) {
    // A freshly opened view shows the first page alone.
    ScratchDir dir;
    // "hello" is on the third page and the second "New York" on the second, so neither is
    // searched.
    const Outcome o = Highlight(dir, "new york\nhello\n", {"--visible-only"});
    ASSERT_EQ(o.highlights.size(), 1u);
    EXPECT_EQ(o.highlights[0].page, 0);
}

TEST(SearchHighlight, BadCommandLinesAreRefused) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    WriteFile(dir / "t.txt", "cat\n");
    const std::string terms = (dir / "t.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 2 for command-line errors (no --terms, a five-digit colour, --color together with
    // --palette, an unknown option) and 1 for missing files.
    for (const Case& c : {Case{{"highlight", pdf.string()}, 2},
                          Case{{"highlight", pdf.string(), "--terms", terms, "--color", "FF00", }, 2},
                          Case{{"highlight", pdf.string(), "--terms", terms, "--color", "FF0000", "--palette"}, 2},
                          Case{{"highlight", pdf.string(), "--terms", terms, "--frobnicate"}, 2},
                          Case{{"highlight", pdf.string(), "--terms", (dir / "none.txt").string()}, 1},
                          Case{{"highlight", (dir / "none.pdf").string(), "--terms", terms}, 1}}) {
        const HostRun run = Host(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
        // Every refusal starts its message with the program's name.
        EXPECT_NE(run.err.find("scribova-host: "), std::string::npos);
    }
    // None of the refused runs wrote to the fixture copy.
    EXPECT_TRUE(OfSubtype(ReadAnnots(pdf), "Highlight").empty());
}

}  // namespace
