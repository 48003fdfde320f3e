// Flatten Page Content driven in the real host: the pages in view or the
// whole document lose their annotations and fields, which become page content
// that every reader draws as before; documents that may not be changed get
// the security message instead of the dialog. The host's flatten batch
// command does the same to the pages it is given.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "../highlighting/highlight_support.h"
#include "../plugin_shell/host_output.h"
#include "rendered_page.h"

using namespace scribova::test;

namespace {

constexpr int kPages = 3;   // flatten_marks.pdf: ink, a highlight and a filled field on each page

// Annotations per page (from 1) as PyMuPDF reads the file: widgets included.
std::map<int, int> AnnotsPerPageByPyMuPdf(const std::filesystem::path& pdf, const ScratchDir& dir) {
    // Runs the Python helper from the source tree on the file and redirects its output into a
    // listing in the scratch folder. A non-zero exit is recorded as a test failure, but the
    // listing is still read.
    const std::string script = std::string(SCRIBOVA_SOURCE_DIR) + "/tests/dialogs/annots_per_page.py";
    const std::filesystem::path listing = dir / "annots-per-page.txt";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + pdf.string() + "' > '" + listing.string() + "'").c_str()),
              0);
    std::map<int, int> counts;
    std::istringstream in(ReadFile(listing));
    // Each listing line holds a page number and a count. Reading stops at the first line that does
    // not parse as two integers, so a failed script yields an empty or partial map.
    for (int page = 0, count = 0; in >> page >> count;) counts[page] = count;
    return counts;
}

// Builds the host script in this order: open the file, run the steps before the command, press
// flatten, run the dialog steps, accept with ok, then save to out. Each non-empty step string must
// end with a newline so it stays on its own line.
std::string FlattenScript(const std::filesystem::path& pdf, const std::string& beforeFlatten, const std::string& inDialog,
                          const std::filesystem::path& out) {
    return "open " + pdf.string() + "\n" + beforeFlatten + "press TOVR:VellumixFlatten\n" + inDialog + "ok\nsave " +
           out.string() + "\n";
}

// Each case sets the view before the command, and the whole-document case also clicks control 1047
// in the dialog. The flattened field lists the pages, numbered from 1, that must lose every
// annotation.
TEST(FlattenDialog, FlattensThePagesInViewOrAllPagesAndTheyLookAsBefore) {
    const struct {
        const char* name;
        const char* view;
        const char* inDialog;
        std::set<int> flattened;
    } kCases[] = {
        // One page and the top of the next are in view: both are flattened.
        {"current page, two in view", "view page=1 zoom=1 layout=continuous size=800x1000\n", "", {1, 2}},
        {"current page, the last", "view page=3\n", "", {3}},
        {"all pages", "view page=2\n", "click 1047\n", {1, 2, 3}},
    };
    // Every case starts from a fresh copy of the fixture in its own scratch folder, so the output
    // of one case never feeds the next.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, "flatten_marks.pdf");
        const auto out = dir / "flat.pdf";
        const HostRun run = RunScriptIn(dir, FlattenScript(pdf, c.view, c.inDialog, out));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "dialog: the dialog \"Flatten Page Content\" opens")) << run.out;
        ASSERT_TRUE(QpdfCheckPasses(out));

        const std::map<int, int> counts = AnnotsPerPageByPyMuPdf(out, dir);
        ASSERT_EQ(counts.size(), static_cast<size_t>(kPages));
        for (int page = 1; page <= kPages; ++page) {
            const bool flattened = c.flattened.count(page) != 0;
            // A page in the case's set must have no annotation left in PyMuPDF's count, and any
            // other page keeps the 3 it started with.
            EXPECT_EQ(counts.at(page), flattened ? 0 : 3) << "page " << page;
            // The host's own annots listing of a single page has an empty block exactly when that
            // page was flattened.
            EXPECT_EQ(Block(RunHost({"annots", out.string(), "--page", std::to_string(page)}).out, "page ").empty(), flattened)
                << "page " << page;
            // Ink, highlight and field value are drawn as they were, now as content.
            const PageImage before = RenderWithPdftoppm(pdf, page, 72, dir.path());
            const PageImage after = RenderWithPdftoppm(out, page, 72, dir.path());
            ASSERT_TRUE(after.Loaded());
            EXPECT_LE(DifferingPixels(before, after, 24), 20) << "page " << page;
            EXPECT_GT(after.CountIn(97, 529, 283, 595, IsRed), 100) << "the ink on page " << page;
        }
        // pdftotext writes all pages into one text file. The value "Filled N" must be found there
        // for each of pages 1 to 3 in every case, whichever pages were flattened.
        EXPECT_EQ(std::system(("pdftotext '" + out.string() + "' '" + (dir / "text.txt").string() + "'").c_str()), 0);
        for (int page = 1; page <= kPages; ++page)
            EXPECT_TRUE(Contains(ReadFile(dir / "text.txt"), "Filled " + std::to_string(page))) << "field value " << page;
    }
}

TEST(FlattenDialog, StrokesWaitingInTheInkPoolAreFlattenedWithTheRest) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "flatten_marks.pdf");
    const auto out = dir / "flat.pdf";
    const HostRun run =
        RunScriptIn(dir, FlattenScript(pdf, "view page=3\npress TOVR:VellumixRedInk\nstroke 400,150 500,150\n", "", out));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(QpdfCheckPasses(out));
    EXPECT_EQ(AnnotsPerPageByPyMuPdf(out, dir)[3], 0);
    const PageImage page = RenderWithPdftoppm(out, 3, 72, dir.path());
    // The counted box, x 410 to 490 and y 145 to 155, lies within the x 400 to 500 and y 150 that
    // the stroke was drawn along, away from its ends.
    EXPECT_GT(page.CountIn(410, 145, 490, 155, IsRed), 60) << "the new stroke is page content";
}

TEST(FlattenDialog, TheChoiceIsRememberedOnlyOnOkAndCancelFlattensNothing) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "flatten_marks.pdf");
    const auto out = dir / "kept.pdf";
    // The script first cancels a run with 1047 clicked. It then prints the next dialog, clicks
    // 1047 and accepts, which flattens the open copy. That copy is closed with answer no,
    // reopened, and the dialog printed once more before cancelling and saving.
    const HostRun run = RunScriptIn(dir, "open " + pdf.string() +
                                             "\npress TOVR:VellumixFlatten\nclick 1047\ncancel\n"
                                             "press TOVR:VellumixFlatten\nprint dialog\nclick 1047\nok\nclose\nanswer no\n"
                                             "open " + pdf.string() + "\npress TOVR:VellumixFlatten\nprint dialog\ncancel\n"
                                             "save " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> allPages;
    // Only the two print dialog outputs list control 1047. The first line comes after the cancel
    // and the second after the accepted run.
    for (const std::string& line : Lines(run.out))
        if (line.rfind("  1047 radio-button", 0) == 0) allPages.push_back(line);
    ASSERT_EQ(allPages.size(), 2u) << run.out;
    EXPECT_TRUE(Contains(allPages[0], "value off")) << "a cancelled choice is not kept";
    EXPECT_TRUE(Contains(allPages[1], "value on")) << "the choice of the last OK is kept";
    // Every page still holding its 3 annotations shows that both cancels flattened nothing, and
    // that the accepted run's result was not written to the file reopened after answer no.
    const std::map<int, int> counts = AnnotsPerPageByPyMuPdf(out, dir);
    for (int page = 1; page <= kPages; ++page) EXPECT_EQ(counts.at(page), 3) << "page " << page;
}

TEST(FlattenDialog, DocumentsThatMayNotBeChangedGetAMessageAndNoDialog) {
    const std::string security =
        "alert: Cannot flatten current document because of the security rights restrictions. Use \"File > "
        "Properties...\" menu (\"Security\" tab) to review and modify document security settings.";
    const struct {
        const char* fixture;
        const char* openOptions;
        std::vector<std::string> hostOptions;
        std::string shown;
    } kCases[] = {
        // Annotations may be made, forms may not be changed.
        {"flatten_locked.pdf", "", {}, security},
        // The owner password grants every permission.
        {"flatten_locked.pdf", " password=owner-secret", {}, "dialog: the dialog \"Flatten Page Content\" opens"},
        // No annotations at all: the command is not offered.
        {"no_annotate.pdf", "", {}, "press: TOVR:VellumixFlatten is disabled"},
        // A host without the forms table.
        {"flatten_marks.pdf", "", {"--withhold", "Forms"},
         "alert: This functionality is available only in Acrobat Professional and Acrobat Extended versions."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.fixture) + c.openOptions);
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, c.fixture);
        // Each case opens a fixture, optionally with a password or with extra host options,
        // presses the flatten command and prints the UI. The shown field is the one line expected
        // in the output.
        const HostRun run = RunScriptIn(dir, "open " + pdf.string() + c.openOptions + "\npress TOVR:VellumixFlatten\nprint ui\n",
                                        c.hostOptions);
        EXPECT_TRUE(Contains(run.out, c.shown)) << run.out << run.err;
        // The dialog must open in exactly the case whose expected text is the dialog's own line.
        // An alert or a disabled command therefore also means no dialog was shown.
        const bool dialogOpened = Contains(run.out, "the dialog \"Flatten Page Content\" opens");
        EXPECT_EQ(dialogOpened, Contains(c.shown, "opens"));
    }
}

TEST(FlattenCommand, FlattensThePagesItIsGivenAndKeepsTheOtherFields) {
    const struct {
        std::vector<std::string> options;
        std::set<int> flattened;
    } kCases[] = {
        {{}, {1, 2, 3}},
        {{"--pages", "2-3"}, {2, 3}},
        {{"--pages", "2"}, {2}},
    };
    // Runs the host's batch flatten command directly. With no option every page is flattened, and
    // --pages limits the work to the range given.
    for (const auto& c : kCases) {
        // The trace names each case by the value given to --pages.
        SCOPED_TRACE(c.options.empty() ? "all pages" : c.options[1]);
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, "flatten_marks.pdf");
        const auto out = dir / "flat.pdf";
        std::vector<std::string> args = {"flatten", pdf.string(), "-o", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HostRun run = Host(dir, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(QpdfCheckPasses(out));
        const std::map<int, int> counts = AnnotsPerPageByPyMuPdf(out, dir);
        // The host lists the remaining annotations of the whole output once. A page's field title,
        // name followed by its page number, appears there only while that page was not flattened.
        const std::string fields = RunHost({"annots", out.string()}).out;
        for (int page = 1; page <= kPages; ++page) {
            const bool flattened = c.flattened.count(page) != 0;
            EXPECT_EQ(counts.at(page), flattened ? 0 : 3) << "page " << page;
            // Unlike the dialog test, the batch output must render with no differing pixel at all
            // at 72 dpi on every page.
            EXPECT_EQ(DifferingPixels(RenderWithPdftoppm(pdf, page, 72, dir.path()), RenderWithPdftoppm(out, page, 72, dir.path()), 24),
                      0)
                << "page " << page;
            // A field left on a page that was not flattened still works as a field.
            EXPECT_EQ(Contains(fields, "title=\"name" + std::to_string(page) + "\""), !flattened) << fields;
        }
    }
}

TEST(FlattenCommand, ExplainsWhatItCannotDo) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "flatten_marks.pdf");
    const std::string out = (dir / "flat.pdf").string();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } kCases[] = {
        {{pdf.string(), "--pages", "3-2", "-o", out}, "flatten: --pages wants N-M with N not after M, got '3-2'"},
        {{pdf.string(), "--pages", "1-9", "-o", out}, "has 3 page(s), not 9"},
        {{pdf.string()}, "flatten: want 'flatten FILE [--pages N-M] [--password PW] -o OUT.pdf'"},
        {{(dir / "missing.pdf").string(), "-o", out}, "missing.pdf: File not found"},
        {{FixturePath("a-text-pass-peanuts.pdf").string(), "-o", out}, "needs a password"},
        {{pdf.string(), "-o", (dir / "no-such-folder" / "flat.pdf").string()}, "cannot save"},
    };
    // Each bad invocation must exit non-zero, print its message on standard error, and leave the
    // output path uncreated. All cases share out, so a case that wrote it would also fail every
    // check after it.
    for (const auto& c : kCases) {
        std::vector<std::string> args = {"flatten"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun run = Host(dir, args);
        EXPECT_NE(run.exitCode, 0) << c.error;
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.error;
    }
    // With its password an encrypted document is flattened and stays encrypted.
    const HostRun run = Host(dir, {"flatten", FixturePath("a-text-pass-peanuts.pdf").string(), "--password", "peanuts", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(QpdfCheckPasses(out, "peanuts"));
    EXPECT_TRUE(RenderWithPdftoppm(out, 1, 72, dir.path(), "peanuts").Loaded());
}

}  // namespace
