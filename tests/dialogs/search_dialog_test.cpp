// Highlight Text By Search driven in the real host as a user drives it: the
// dialog makes the highlights the batch command makes, term files round-trip
// through the file choosers, each term takes its palette colour, the dialog
// remembers the last accepted run, and bad input gets the dialog's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../highlighting/highlight_support.h"
#include "dialog_output.h"
#include "rendered_page.h"

using namespace scribova::test;

namespace {

// Message boxes are matched in the host output by this title, in the form message box [title]:
// text -> ok.
constexpr const char* kCaption = "Highlight Text By Search";

// The colours every term takes in turn when each has its own, as RGB.
constexpr int kPalette[20][3] = {
    {255, 255, 0}, {70, 130, 180}, {255, 0, 0},   {0, 255, 0},   {255, 0, 255},  {123, 104, 238}, {255, 215, 0},
    {255, 69, 0},  {210, 105, 30}, {244, 164, 96}, {220, 20, 60}, {32, 178, 170}, {124, 252, 0},   {188, 80, 188},
    {50, 205, 50}, {255, 105, 180}, {128, 128, 0}, {255, 20, 147}, {0, 206, 209},  {199, 21, 133},
};

// The words of palette_words.pdf, one a line with baselines at y = 720 - 24 i.
const std::vector<std::string> kWords = {"alpha", "bravo",  "charlie",  "delta", "echo",   "foxtrot", "golf",
                                         "hotel", "india",  "juliett",  "kilo",  "lima",   "mike",    "november",
                                         "oscar", "papa",   "quebec",   "romeo", "sierra", "tango",   "uniform"};

// Script prefix that opens the file and presses the highlight command. The steps appended after it
// act in its dialog.
std::string OpenAndSearch(const std::filesystem::path& pdf) {
    return "open " + pdf.string() + "\npress TOVR:VellumixHighlightText\n";
}

// Prefixes each word with a space and wraps it in double quotes. An empty word therefore becomes
// "" and keeps its place, and quotes inside a word are not escaped.
std::string Quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += " \"" + w + "\"";
    return out;
}

// The host's JSON listing of every annotation in the file. It is compared as one whole string
// between the dialog's output and the batch command's output.
std::string Listing(const std::filesystem::path& pdf) {
    const HostRun run = RunHost({"annots", pdf.string(), "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// Each case pairs dialog steps with the batch options meant to give the same result. Both runs
// start from the same fixture and terms.
TEST(SearchDialog, MakesTheSameHighlightsAsTheBatchCommandWithTheSameTermsAndOptions) {
    const struct {
        const char* name;
        std::vector<std::string> terms;
        const char* inDialog;
        std::vector<std::string> batchOptions;
    } kCases[] = {
        {"match case, palette", {"cat", "New York"}, "check 1053 on\nclick 1050\n", {"--match-case", "--palette"}},
        {"whole words, blue", {"cat", "the"}, "check 1054 on\nchoose 1052 Blue\n", {"--whole-words", "--color", "0000ff"}},
        {"visible pages only", {"new york", "hello"}, "check 1062 on\n", {"--visible-only"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, "highlight_text.pdf");
        const auto byDialog = dir / "dialog.pdf";
        const HostRun run = RunScriptIn(dir, OpenAndSearch(pdf) + "set 1048" + Quoted(c.terms) + "\n" + c.inDialog +
                                                 "ok\nsave " + byDialog.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(QpdfCheckPasses(byDialog));

        std::string termFile;
        // The batch command reads its terms from a file with one term per line, written in the
        // order they were typed in the dialog.
        for (const std::string& t : c.terms) termFile += t + "\n";
        WriteFile(dir / "terms.txt", termFile);
        const auto byBatch = dir / "batch.pdf";
        std::vector<std::string> args = {"highlight", pdf.string(), "--terms", (dir / "terms.txt").string(), "-o",
                                         byBatch.string()};
        args.insert(args.end(), c.batchOptions.begin(), c.batchOptions.end());
        const HostRun batch = Host(dir, args);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;

        EXPECT_FALSE(OfSubtype(ReadAnnots(byDialog), "Highlight").empty());
        // The two files must list identical annotations. For the report, only the first line of
        // the batch output is compared with the dialog's alert; if there is no newline, find
        // returns npos and the whole output is used.
        EXPECT_EQ(Listing(byDialog), Listing(byBatch));
        // The report says what the batch command says.
        EXPECT_TRUE(Contains(run.out, "alert: " + batch.out.substr(0, batch.out.find('\n')))) << run.out << batch.out;
    }
}

TEST(SearchDialog, TermsSavedThroughTheChooserLoadBackAsTheSameList) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    const auto out = dir / "loaded.pdf";
    // Saved as typed; loading drops blank lines and the blanks around terms,
    // and replaces what the box held. Cancelling the chooser changes nothing.
    const HostRun run = RunScriptIn(dir, OpenAndSearch(pdf) + "set 1048 \"  cat \" \"\" \"new york\" \"Caf\xC3\xA9\"\n" +
                                             "click 1061\nfile " + (dir / "words").string() + "\n" +
                                             "set 1048 \"something else\"\nclick 1060\nfile cancel\nprint dialog\n" +
                                             "click 1060\nfile " + (dir / "words.txt").string() + "\nprint dialog\n" +
                                             "ok\nsave " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The saved file keeps the terms as typed, blanks and empty line included, joined by CRLF with
    // no final line end, and the name gains .txt.
    EXPECT_EQ(ReadFile(dir / "words.txt"), "  cat \r\n\r\nnew york\r\nCaf\xC3\xA9") << "the default extension is added";
    // The two printed dialogs give two lines for the box. The first shows the cancelled load left
    // "something else". The second shows the loaded list trimmed, with the empty line gone and
    // CRLF after every term, including the last.
    std::vector<std::string> shown;
    for (const std::string& line : Lines(run.out))
        if (line.rfind("  1048 edit", 0) == 0) shown.push_back(line);
    ASSERT_EQ(shown.size(), 2u) << run.out;
    EXPECT_TRUE(Contains(shown[0], "value \"something else\"")) << shown[0];
    EXPECT_TRUE(Contains(shown[1], "value \"cat\\r\\nnew york\\r\\nCaf\xC3\xA9\\r\\n\"")) << shown[1];

    // The loaded list highlights what the saved file highlights in the batch command.
    const auto byBatch = dir / "batch.pdf";
    // The batch command given the same saved file must produce the same listing as the dialog run
    // that loaded it.
    ASSERT_EQ(Host(dir, {"highlight", pdf.string(), "--terms", (dir / "words.txt").string(), "-o", byBatch.string()}).exitCode, 0);
    EXPECT_EQ(Listing(out), Listing(byBatch));
}

TEST(SearchDialog, EachTermTakesItsPaletteColourInOrder) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, int>> expected;   // word, palette index
    } kCases[] = {
        // An empty line takes no place; a line of blanks does.
        {"blank lines", {"alpha", "", "bravo", "   ", "charlie"}, {{"alpha", 0}, {"bravo", 1}, {"charlie", 3}}},
        // The 21st term starts the palette again.
        {"21 terms", kWords, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A case with no expected list uses the default built below: every word of kWords with
        // palette index i % 20. The 21st word, uniform, therefore takes index 0, like alpha.
        std::vector<std::pair<std::string, int>> expected = c.expected;
        // In the blank-lines case, alpha, empty, bravo, blanks and charlie take 0, 1 and 3,
        // because the blanks line uses index 2 while the empty line uses none.
        if (expected.empty())
            for (size_t i = 0; i < kWords.size(); ++i) expected.emplace_back(kWords[i], static_cast<int>(i % 20));
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, "palette_words.pdf");
        const auto out = dir / "palette.pdf";
        const HostRun run =
            RunScriptIn(dir, OpenAndSearch(pdf) + "set 1048" + Quoted(c.lines) + "\nclick 1050\nok\nsave " + out.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(QpdfCheckPasses(out));
        const std::vector<SavedAnnot> highlights = OfSubtype(ReadAnnots(out), "Highlight");
        // Each expected word must have a highlight, with no extra highlights in the saved file.
        ASSERT_EQ(highlights.size(), expected.size());
        const PageImage page = RenderWithPdftoppm(out, 1, 72, dir.path());
        for (const auto& [word, index] : expected) {
            const size_t line = static_cast<size_t>(std::find(kWords.begin(), kWords.end(), word) - kWords.begin());
            const double baseline = 720 - 24.0 * static_cast<double>(line);
            const SavedAnnot* found = nullptr;
            // A highlight belongs to the word when its rectangle straddles that baseline, with
            // rect[1] below it and rect[3] above it. If several straddle it, the last one read
            // wins.
            for (const SavedAnnot& a : highlights)
                if (a.rect[1] < baseline && a.rect[3] > baseline) found = &a;
            ASSERT_NE(found, nullptr) << word;
            ASSERT_EQ(found->color.size(), 3u) << word;
            // The saved colour holds 0 to 1 per channel. Multiplied by 255, each channel must come
            // within 0.6 of the palette value.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(found->color[k] * 255, kPalette[index][k], 0.6) << word << " channel " << k;
            // Drawn in that colour (multiplied over white paper) around the word.
            const int* rgb = kPalette[index];
            // Counts rendered pixels inside the highlight's rectangle whose three channels are
            // each within 40 of the palette colour. More than 100 such pixels are required.
            const int inColour = page.CountIn(found->rect[0], found->rect[1], found->rect[2], found->rect[3],
                                              [rgb](const unsigned char* p) {
                                                  return std::abs(p[0] - rgb[0]) <= 40 && std::abs(p[1] - rgb[1]) <= 40 &&
                                                         std::abs(p[2] - rgb[2]) <= 40;
                                              });
            EXPECT_GT(inColour, 100) << word;
        }
    }
}

TEST(SearchDialog, TheNextUseOpensWithTheTermsAndOptionsOfTheLastAcceptedRun) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    // The dialog is used four times in one script. The first run is accepted. The second is
    // printed, edited and cancelled. The third has its OK refused for lack of terms and is then
    // cancelled. The last is printed and cancelled before the UI is printed and no is answered.
    const HostRun run = RunScriptIn(
        dir, OpenAndSearch(pdf) +
                 "set 1048 cat \"new york\"\ncheck 1053 on\ncheck 1055 off\ncheck 1063 on\nclick 1050\nok\n"
                 // A cancelled run keeps nothing it typed or checked ...
                 "press TOVR:VellumixHighlightText\nprint dialog\nset 1048 zebra\ncheck 1054 on\ncancel\n"
                 // ... but a refused OK keeps its colour scheme and colour, even when cancelled next.
                 "press TOVR:VellumixHighlightText\nset 1048 \"\"\nclick 1049\nchoose 1052 Blue\nok\ncancel\n"
                 "press TOVR:VellumixHighlightText\nprint dialog\ncancel\nprint ui\nanswer no\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The refused OK brings up this box, and the script dismisses it with ok.
    EXPECT_TRUE(Contains(run.out, std::string("message box [") + kCaption + "]: Please enter at least one search term. -> ok"));
    EXPECT_FALSE(Contains(run.out, "alert: ")) << "no report when it is off";
    EXPECT_TRUE(Contains(run.out, "ShowHideAnnotManager  enabled yes  marked yes")) << "the comments panel is open";

    std::vector<std::vector<std::string>> dialogs;
    for (const std::string& line : Lines(run.out)) {
        // A line starting with dialog and a quote opens a new group, and each later line indented
        // by two spaces joins the latest group. Indented lines before any dialog are dropped.
        if (line.rfind("dialog \"", 0) == 0) dialogs.emplace_back();
        else if (!dialogs.empty() && line.rfind("  ", 0) == 0) dialogs.back().push_back(line);
    }
    ASSERT_EQ(dialogs.size(), 2u) << run.out;
    // Joins one dialog's lines back into text so that ControlLine picks the control's line from
    // that dialog alone.
    const auto value = [](const std::vector<std::string>& dialog, int id) {
        std::string joined;
        for (const std::string& l : dialog) joined += l + "\n";
        return ControlLine(joined, id);
    };
    // Both printed dialogs show the terms and check boxes of the first, accepted run. Neither the
    // cancelled edits nor the refused run changed them.
    for (const auto& dialog : dialogs) {
        EXPECT_TRUE(Contains(value(dialog, 1048), "value \"cat\\r\\nnew york\\r\\n\"")) << value(dialog, 1048);
        EXPECT_TRUE(Contains(value(dialog, 1053), "value on"));
        EXPECT_TRUE(Contains(value(dialog, 1054), "value off"));
        EXPECT_TRUE(Contains(value(dialog, 1055), "value off"));
        EXPECT_TRUE(Contains(value(dialog, 1062), "value off"));
        EXPECT_TRUE(Contains(value(dialog, 1063), "value on"));
    }
    // The first printed dialog still shows the accepted run's 1050 setting and Yellow, though no
    // step chose a colour. The second shows 1049 and Blue from the refused run.
    EXPECT_TRUE(Contains(value(dialogs[0], 1050), "value on"));
    EXPECT_TRUE(Contains(value(dialogs[0], 1049), "value off"));
    EXPECT_TRUE(Contains(value(dialogs[0], 1052), "value \"Yellow\""));
    EXPECT_TRUE(Contains(value(dialogs[1], 1049), "value on"));
    EXPECT_TRUE(Contains(value(dialogs[1], 1050), "value off"));
    EXPECT_TRUE(Contains(value(dialogs[1], 1052), "value \"Blue\""));
}

TEST(SearchDialog, VisiblePagesOnlySearchesThePagesInViewAndAnOpenCommentsPanelStaysOpen) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    const auto out = dir / "visible.pdf";
    // Page 1 and the top of page 2 are in view; "hello" is only on page 3.
    const std::string search = "press TOVR:VellumixHighlightText\nset 1048 \"new york\" hello\ncheck 1062 on\n"
                               "check 1063 on\nok\n";
    // The view is set once, and the same search then runs twice over it before the UI is printed
    // and the file saved.
    const HostRun run = RunScriptIn(dir, "open " + pdf.string() + "\nview page=1 zoom=1 layout=continuous size=800x1000\n" +
                                             search + search + "print ui\nsave " + out.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "ShowHideAnnotManager  enabled yes  marked yes")) << "the second run left it open";
    std::vector<int> pages;
    // Pages come from the saved highlights, numbered from 0, in the order they are read back.
    for (const SavedAnnot& a : OfSubtype(ReadAnnots(out), "Highlight")) pages.push_back(a.page);
    // "New York" once on page 1 and once on page 2; the second run finds them highlighted already.
    EXPECT_EQ(pages, (std::vector<int>{0, 1}));
}

TEST(SearchDialog, BadTermsAndTermFilesGetTheDialogsMessages) {
    const struct {
        const char* name;
        std::string actions;
        const char* message;
    } kCases[] = {
        {"no terms", "set 1048 \"\" \"   \"\nok\n", "Please enter at least one search term."},
        {"no such term file", "click 1060\nfile /nonexistent/terms.txt\n", "Error opening input file."},
        {"no such folder to save in", "click 1061\nfile /nonexistent/terms\n",
         "Can't create an output file. Please specify a different file name or folder."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyFixture(dir, "highlight_text.pdf");
        const auto out = dir / "out.pdf";
        // The dialog stays open with what it held.
        const HostRun run = RunScriptIn(dir, OpenAndSearch(pdf) + "set 1048 \"   \"\n" + c.actions + "print dialog\ncancel\n" +
                                                 "save " + out.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The message must appear in a box with the dialog's title, dismissed with ok.
        EXPECT_TRUE(Contains(run.out, std::string("message box [") + kCaption + "]: " + c.message + " -> ok")) << run.out;
        // The printed box still has a value, and after the cancel the saved file holds no
        // highlight.
        EXPECT_TRUE(Contains(ControlLine(run.out, 1048), "value \"")) << run.out;
        EXPECT_TRUE(OfSubtype(ReadAnnots(out), "Highlight").empty());
    }
}

}  // namespace
