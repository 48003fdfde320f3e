// What "highlight" tells the user and what it makes of real term files:
// one highlight per line a match spans whatever the fonts of the line,
// per-term counts, term files in other encodings, long lines, encrypted
// documents, and errors that name the file they are about.
#include <algorithm>
#include <cmath>

#include "highlight_support.h"
#include "pdf_bytes.h"

namespace {

using namespace scribova::test;

// The host's output, plus the Highlight annotations of the saved file when the run succeeded.
struct Outcome {
    HostRun run;
    std::vector<SavedAnnot> highlights;
};

Outcome HighlightIn(const ScratchDir& dir, const std::string& fixture, const std::string& termBytes,
                    std::vector<std::string> options = {}) {
    const auto pdf = CopyFixture(dir, fixture);
    WriteFile(dir / "terms.txt", termBytes);
    const auto out = dir / "out.pdf";
    // The old output is deleted first, so a failed run cannot leave an earlier out.pdf to be read
    // back.
    std::filesystem::remove(out);
    std::vector<std::string> args{"highlight", pdf.string(), "--terms", (dir / "terms.txt").string(), "-o", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    Outcome o{Host(dir, args), {}};
    // Only a successful run is checked and read back. Callers assert the exit code and print
    // stderr themselves.
    if (o.run.exitCode == 0) {
        EXPECT_TRUE(QpdfCheckPasses(out));
        o.highlights = OfSubtype(ReadAnnots(out), "Highlight");
    }
    return o;
}

// The summary line the host prints after a highlight run; its number is the count of highlights
// made.
std::string CountLine(int n) { return std::to_string(n) + " search term(s) have been highlighted.\n"; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rect corners may come in either order, hence the absolute value.
double Height(const SavedAnnot& a) { return std::fabs(a.rect[3] - a.rect[1]); }

TEST(SearchFeedback, AMatchOnOneLineIsOneHighlightWhateverItsFonts) {
    // "effectively" sets its "ff" ligature in another font, whose glyph box
    // sits lower; "P(E)" mixes a maths italic with upright brackets.
    struct Case {
        const char* fixture;
        const char* term;
        int occurrences;
    } const cases[] = {
        {"elstest-5p.pdf", "effectively", 5},
        {"pdfcomment-example.pdf", "P(E)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        ScratchDir dir;
        const Outcome o = HighlightIn(dir, c.fixture, std::string(c.term) + "\n");
        ASSERT_EQ(o.run.exitCode, 0) << o.run.err;
        EXPECT_EQ(o.run.out, CountLine(c.occurrences));
        // Only the highlights this run made (a fixture may hold others).
        const auto before = OfSubtype(ReadAnnots(FixturePath(c.fixture)), "Highlight");
        std::vector<SavedAnnot> made = o.highlights;
        // Highlights already in the fixture are dropped by object number, which relies on saving
        // keeping existing object numbers.
        made.erase(std::remove_if(made.begin(), made.end(), [&](const SavedAnnot& a) {
                       return std::any_of(before.begin(), before.end(), [&](const SavedAnnot& b) { return b.object == a.object; });
                   }),
                   made.end());
        ASSERT_EQ(made.size(), static_cast<size_t>(c.occurrences));
        for (const SavedAnnot& a : made) {
            // A highlight taller than 20 points would reach into a second line.
            EXPECT_LT(Height(a), 20.0) << "one line only";
            // The whole word is covered: the highlight paints its left and right ends.
            const PageImage page = RenderWithPdftoppm(dir / "out.pdf", a.page + 1, 72, dir.path());
            ASSERT_TRUE(page.Loaded());
            const double top = std::max(a.rect[1], a.rect[3]) - 1;
            // The default highlight is yellow, which leaves the third channel low, while white
            // paper keeps it at 255.
            const auto highlighted = [](const unsigned char* p) { return p[2] < 120; };
            EXPECT_TRUE(page.Matches(std::min(a.rect[0], a.rect[2]) + 1, top, highlighted))
                << "no highlight at the start of the word on page " << a.page + 1;
            EXPECT_TRUE(page.Matches(std::max(a.rect[0], a.rect[2]) - 1, top, highlighted))
                << "no highlight at the end of the word on page " << a.page + 1;
        }
    }
}

TEST(SearchFeedback, ReportListsEachTermWithItsCountUnmatchedFirst) {
    ScratchDir dir;
    // The report prints each term behind a count right-aligned in six columns and two spaces. The
    // count for cat is left open, so only its name is matched.
    const Outcome o = HighlightIn(dir, "highlight_text.pdf", "cat\nno such words\nnew york\nzebra crossing\n", {"--report"});
    ASSERT_EQ(o.run.exitCode, 0) << o.run.err;
    const std::string& out = o.run.out;
    const size_t none1 = out.find("     0  no such words\n"), none2 = out.find("     0  zebra crossing\n");
    const size_t york = out.find("     2  new york\n"), cat = out.find("  cat\n");
    ASSERT_NE(none1, std::string::npos) << out;
    ASSERT_NE(none2, std::string::npos) << out;
    ASSERT_NE(york, std::string::npos) << out;
    ASSERT_NE(cat, std::string::npos) << out;
    // Both unmatched terms must come before any matched one, whatever their place in the term
    // file.
    EXPECT_LT(std::max(none1, none2), std::min(york, cat)) << out;
    EXPECT_LT(cat, york) << "matched terms keep the order of the list\n" << out;
}

TEST(SearchFeedback, TermFilesInOtherEncodingsAreRead) {
    // Page 2 of the fixture says "Caf\u00e9 budget" (see make_highlight_fixtures.py).
    struct Case {
        const char* name;
        std::string bytes;
        bool warned;
    };
    // A UTF-16 little-endian byte-order mark, then "Budget" with a CR LF ending, two bytes per
    // character: 8 characters make 16 bytes.
    const std::string le = std::string("\xFF\xFE", 2) + std::string("B\0u\0d\0g\0e\0t\0\r\0\n\0", 16);
    // The big-endian mark, then "Budget" with an LF ending: 7 characters make 14 bytes.
    const std::string be = std::string("\xFE\xFF", 2) + std::string("\0B\0u\0d\0g\0e\0t\0\n", 14);
    const Case cases[] = {
        {"UTF-8", "Budget\n", false},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Budget\n", false},
        {"UTF-16 little-endian", le, false},
        {"UTF-16 big-endian", be, false},
        {"Windows-1252 (a \x93quoted\x94 term that matches nothing, then Budget)", "\x93quoted\x94\nBudget\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const Outcome o = HighlightIn(dir, "highlight_text.pdf", c.bytes);
        ASSERT_EQ(o.run.exitCode, 0) << o.run.err;
        EXPECT_EQ(o.highlights.size(), 1u) << o.run.out;
        // Only the last case may warn; valid UTF-8 and UTF-16 files must read silently.
        EXPECT_EQ(Has(o.run.err, "is not UTF-8; it was read as Windows-1252"), c.warned) << o.run.err;
        if (c.warned) {
            EXPECT_TRUE(Has(o.run.err, "terms.txt")) << "the warning names the file: " << o.run.err;
        }
    }
}

TEST(SearchFeedback, LongTermLinesStayWhole) {
    // A note that crosses byte 1023 of its line stays an option of its term,
    // instead of the rest of the line becoming a search term of its own.
    ScratchDir dir;
    const std::string note(1100, 'n');
    // The line runs to about 1120 bytes. The whole 1100-character note must reach the annotation's
    // Contents.
    const Outcome o = HighlightIn(dir, "highlight_text.pdf", "Budget,{note:" + note + "}\n");
    ASSERT_EQ(o.run.exitCode, 0) << o.run.err;
    ASSERT_EQ(o.highlights.size(), 1u);
    EXPECT_EQ(o.highlights[0].contents, note);
}

TEST(SearchFeedback, EncryptedDocumentsTakeAPassword) {
    // The fixture's user password is "peanuts".
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "a-text-pass-peanuts.pdf");
    WriteFile(dir / "t.txt", "the\n");
    const std::string terms = (dir / "t.txt").string();
    const auto png = dir / "p.png";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    };
    // For the success cases the expected message is empty, and an empty string is found in any
    // stderr, so only their exit codes are checked.
    const Case cases[] = {
        {{"annots", pdf.string(), "--password", "peanuts"}, 0, ""},
        {{"content", pdf.string(), "--page", "1", "--password", "peanuts"}, 0, ""},
        {{"render", pdf.string(), "--page", "1", "--password", "peanuts", "-o", png.string()}, 0, ""},
        {{"highlight", pdf.string(), "--terms", terms, "--no-save", "--password", "peanuts"}, 0, ""},
        {{"annots", pdf.string()}, 1, "needs a password"},
        {{"annots", pdf.string(), "--password", "walnuts"}, 1, "wrong password"},
        {{"content", pdf.string(), "--page", "1", "--password", "walnuts"}, 1, "wrong password"},
        {{"render", pdf.string(), "--page", "1", "--password", "walnuts", "-o", png.string()}, 1, "wrong password"},
        {{"highlight", pdf.string(), "--terms", terms, "--no-save", "--password", "walnuts"}, 1, "wrong password"},
    };
    for (const Case& c : cases) {
        // The trace shows the command and its last argument, which is enough to tell the cases
        // apart.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const HostRun run = Host(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Has(run.err, c.err)) << run.err;
        // Each failure must also name the document's path, not just the problem.
        if (c.exitCode != 0) {
            EXPECT_TRUE(Has(run.err, pdf.string())) << "the error names the document: " << run.err;
        }
    }
    // The render with the right password really wrote its image.
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(SearchFeedback, ErrorsNameTheFileTheyAreAbout) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");   // three pages
    WriteFile(dir / "t.txt", "cat\n");
    const std::string terms = (dir / "t.txt").string();
    // A page may claim any size; this one would be a 14400 x 14400 picture.
    const auto huge = dir / "huge.pdf";
    // Objects are numbered from 1 in list order, so 2 0 R and 3 0 R point at the page tree and the
    // page.
    WriteFile(huge, MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                             "<</Type/Page/Parent 2 0 R/MediaBox[0 0 14400 14400]>>"}));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // Exit code 2 marks a command line refused before work starts (bad --dpi, empty -o); exit code
    // 1 marks a failure while working on a file. At 72 dpi one pixel is one point, so a
    // 14400-point page is 14400 pixels a side.
    const Case cases[] = {
        {{"render", pdf.string(), "--page", "1", "-o", "/nonexistent/x.png"}, 1,
         "render: cannot write the image '/nonexistent/x.png'"},
        {{"render", pdf.string(), "--page", "1", "--dpi", "0", "-o", (dir / "x.png").string()}, 2,
         "--dpi must be above 0 and at most 2400, got 0"},
        {{"render", pdf.string(), "--page", "9", "-o", (dir / "x.png").string()}, 1,
         pdf.string() + ": there is no page 9; the document has 3 pages"},
        {{"render", huge.string(), "--page", "1", "--dpi", "72", "-o", (dir / "x.png").string()}, 1,
         huge.string() + ": page 1 would be a picture of 14400 x 14400 pixels at this dpi"},
        {{"annots", pdf.string(), "--page", "4"}, 1, "there is no page 4; the document has 3 pages"},
        {{"content", pdf.string(), "--page", "7"}, 1, "there is no page 7; the document has 3 pages"},
        {{"highlight", pdf.string(), "--terms", terms, "-o", "/nonexistent/out.pdf"}, 1,
         "cannot save '/nonexistent/out.pdf'"},
        {{"highlight", pdf.string(), "--terms", terms, "-o", ""}, 2, "-o: the file name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const HostRun run = Host(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Has(run.err, c.err)) << run.err;
    }
    // No failing command wrote highlights back into the copied document.
    EXPECT_TRUE(OfSubtype(ReadAnnots(pdf), "Highlight").empty());
}

TEST(SearchFeedback, RenderWritesOnePngPerPageOfARange) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    // One output name with a range gives one numbered file per page: p-2.png and p-3.png.
    const HostRun run = Host(dir, {"render", pdf.string(), "--pages", "2-3", "--dpi", "36", "-o", (dir / "p.png").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "p-1.png"));
    for (const char* name : {"p-2.png", "p-3.png"}) {
        const std::string png = ReadFile(dir / name);
        ASSERT_GT(png.size(), 8u) << name;
        // Bytes 1 to 3 of a PNG signature spell "PNG".
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
    }
    // Page 3 is turned a quarter: its image is wider than tall.
    const std::string page3 = ReadFile(dir / "p-3.png");
    // Reads a big-endian 32-bit value. The width sits at byte 16 of a PNG and the height at byte
    // 20, after the 8-byte signature and the header chunk's length and type.
    const auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(page3[at]) << 24) | (static_cast<unsigned char>(page3[at + 1]) << 16) |
               (static_cast<unsigned char>(page3[at + 2]) << 8) | static_cast<unsigned char>(page3[at + 3]);
    };
    EXPECT_GT(be32(16), be32(20));

    // A range past the end is checked before anything is rendered, so not even the pages that
    // exist are written.
    const HostRun past = Host(dir, {"render", pdf.string(), "--pages", "2-5", "-o", (dir / "q.png").string()});
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_TRUE(Has(past.err, "there is no page 5; the document has 3 pages")) << past.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "q-2.png")) << "nothing is written when a page is missing";
}


// A PDF whose page tree lists one page object `references` times.
std::string OnePageListedManyTimes(int references) {
    // Object 3 is the single page; objects 4 and 5 are its content stream and Helvetica font, and
    // the sentence holds one "cat".
    const std::string content = "BT /F1 12 Tf 72 700 Td (The cat sat on the mat.) Tj ET";
    std::string kids;
    // Kids names the same page object references times, and Count is set to match.
    for (int i = 0; i < references; ++i) kids += "3 0 R ";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(references) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        StreamObject(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    return MakePdf(objects);
}

TEST(SearchFeedback, APageListedThousandsOfTimesIsSearchedOnce) {
    // Each listing was searched again, and finding page n walked n listings
    // (20 000 listings: over three minutes on a busy machine; 0.3 s now).
    ScratchDir dir;
    WriteFile(dir / "same.pdf", OnePageListedManyTimes(8000));
    WriteFile(dir / "t.txt", "cat\n");
    const HostRun run = Host(dir, {"highlight", (dir / "same.pdf").string(), "--terms", (dir / "t.txt").string(), "-o",
                                   (dir / "out.pdf").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The summary counts one highlight, so the page was searched once, not once per listing.
    EXPECT_EQ(run.out, CountLine(1));
    // (qpdf warns of the repeated page listings the input already has.)
    const auto highlights = OfSubtype(ReadAnnots(dir / "out.pdf"), "Highlight");
    // Every listing shows the page's one highlight.
    EXPECT_EQ(highlights.size(), 8000u);
    EXPECT_EQ(std::count_if(highlights.begin(), highlights.end(), [&](const SavedAnnot& a) { return a.object == highlights[0].object; }),
              8000);
}

}  // namespace
