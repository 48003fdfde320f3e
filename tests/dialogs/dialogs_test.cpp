// The plug-in's dialogs driven in the real host as a user drives them: the
// preferences sheet, Highlight Text By Search, Flatten Page Content, and the
// host's flatten batch command; saved files read back and rendered.
#include <gtest/gtest.h>

#include <sstream>

#include "../highlighting/highlight_support.h"
#include "dialog_output.h"
#include "rendered_page.h"

using namespace scribova::test;

namespace {

// Every call is one host run in the given ScratchDir; tests that call it several times with the
// same dir rely on a later run seeing what an earlier run stored there.
HostRun Script(const ScratchDir& dir, const std::string& script) { return RunScriptIn(dir, script); }

// Each case gets a fresh ScratchDir, so nothing stored by one case leaks into the next; the first
// run types into 1035 and confirms with ok, the second reopens the sheet and reads back what it
// shows.
TEST(PreferencesSheet, PenWidthsAreReadAsTheSheetReadsThem) {
    const struct {
        const char* typed;
        const char* stored;
    } kCases[] = {{"12", "12"}, {"30", "1"}, {"abc", "1"}, {"0", "1"}, {"-4", "1"}, {"25", "25"}};
    for (const auto& c : kCases) {
        ScratchDir dir;
        const HostRun set = Script(dir, std::string("press TOVR:VellumixPreferences\nset 1035 \"") + c.typed + "\"\nok\n");
        ASSERT_EQ(set.exitCode, 0) << set.err;
        const HostRun shown = Script(dir, "press TOVR:VellumixPreferences\nprint dialog\ncancel\n");
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_TRUE(Contains(ControlLine(shown.out, 1035), std::string("value \"") + c.stored + "\""))
            << c.typed << ": " << ControlLine(shown.out, 1035);
    }
}

TEST(PreferencesSheet, CancelChangesNothingAndOkSurvivesARestart) {
    ScratchDir dir;
    // This first run changes 1041 and 1036 but ends with cancel, so the next run must still show
    // Red and 2.
    ASSERT_EQ(Script(dir, "press TOVR:VellumixPreferences\nchoose 1041 Blue\nset 1036 9\ncancel\n").exitCode, 0);
    HostRun shown = Script(dir, "press TOVR:VellumixPreferences\nprint dialog\ncancel\n");
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1041), "value \"Red\"")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1036), "value \"2\"")) << shown.out;

    // This run ends with ok, storing Blue, 9, the cleared 1064, the slider at 29 and the
    // out-of-range 200 in 1035.
    ASSERT_EQ(Script(dir, "press TOVR:VellumixPreferences\nchoose 1041 Blue\nset 1036 9\n"
                          "tab Highlighters\ncheck 1064 off\nslide 1045 29\nset 1035 200\nok\n")
                  .exitCode,
              0);
    // The sheet is printed once per tab, so the whole output holds the lines of both tabs;
    // ControlLine picks the last listing of each id.
    shown = Script(dir, "press TOVR:VellumixPreferences\nprint dialog\ntab Highlighters\nprint dialog\ncancel\n");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Contains(shown.out, "  1041 colour-list value \"Blue\"")) << shown.out;
    EXPECT_TRUE(Contains(shown.out, "  1036 combo-box value \"9\"")) << shown.out;
    // 29 stored as 0.29 comes back as 28; 200 is out of range and becomes 10.
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1045), "value 28 range 0-100 enabled yes")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1035), "value \"10\"")) << shown.out;
}

// Three prints follow: 1064 cleared, 1064 ticked, and the sheet reopened after ok with the ticked
// box stored.
TEST(PreferencesSheet, AnnotationBoxSwitchesTrackBarsAndBlackIsKeptAboveZero) {
    ScratchDir dir;
    const HostRun run = Script(dir, "press TOVR:VellumixPreferences\ntab Highlighters\ncheck 1064 off\nprint dialog\n"
                                    "check 1064 on\nprint dialog\nchoose 1040 Black\nok\n"
                                    "press TOVR:VellumixPreferences\ntab Highlighters\nprint dialog\ncancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> trackLines;
    for (const std::string& line : Lines(run.out))
        if (Contains(line, " track-bar ")) trackLines.push_back(line);
    // Five track bars per print times three prints; only the first print, with 1064 cleared, has
    // them enabled.
    ASSERT_EQ(trackLines.size(), 15u);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(Contains(trackLines[i], "enabled yes")) << trackLines[i];
    for (size_t i = 5; i < 15; ++i) EXPECT_TRUE(Contains(trackLines[i], "enabled no")) << trackLines[i];
    // Black is stored as (1, 1, 1), which is not in the list: "Current".
    EXPECT_TRUE(Contains(ControlLine(run.out, 1040), "value \"Current\" #010101")) << run.out;
}

TEST(PreferencesSheet, LockedOutputTypeKeepsLineGraphics) {
    ScratchDir dir;
    WriteFile(dir / "registry.txt",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n\"LockOutputInkType\"=dword:00000002\n");
    // The lock is applied when a settings file is read: the first run writes one.
    ASSERT_EQ(Script(dir, "press TOVR:VellumixPreferences\ncancel\n").exitCode, 0);
    // The sheet is confirmed with ok before the second print, so both checks cover the state after
    // a store, not just the first display.
    const HostRun run = Script(dir, "press TOVR:VellumixPreferences\nprint dialog\nok\n"
                                    "press TOVR:VellumixPreferences\nprint dialog\ncancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(ControlLine(run.out, 1065), "value on enabled no")) << run.out;
    EXPECT_TRUE(Contains(ControlLine(run.out, 1066), "value off enabled no")) << run.out;
}

// The inner list gets "word", then "Word", which is refused with the message below although only
// the case differs, then "other"; edit-item then rewrites one row to "changed". The closes run ok
// (list), ok (advanced dialog), cancel (sheet).
TEST(PreferencesSheet, RecognitionSettingsCommitWhenTheAdvancedDialogCloses) {
    ScratchDir dir;
    const HostRun run = Script(dir,
                               "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nclick 1010\n"
                               "print dialog\ncheck 1014 on\ncheck 1017 on\ncheck 1021 on\nclick 1022\n"
                               "set 1026 word\nclick Add\nset 1026 Word\nclick Add\nset 1026 other\nclick Add\n"
                               "edit-item 1023 1 changed\nok\nok\ncancel\n"
                               "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nclick 1010\nprint dialog\n"
                               "click 1022\nprint dialog\ncancel\ncancel\ncancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "message box [Scribova]: This word already exists in the list. -> ok")) << run.out;
    // The second opening shows what the first stored, although the sheet was cancelled.
    for (int id : {1011, 1014, 1017, 1021}) {
        // The last matching line for each id comes from the reopened advanced dialog, which is the
        // state being checked.
        std::string last;
        for (const std::string& line : Lines(run.out))
            if (line.rfind("  " + std::to_string(id) + " check-box", 0) == 0) last = line;
        EXPECT_TRUE(Contains(last, "value on")) << id << ": " << last;
    }
    EXPECT_TRUE(Contains(run.out, "  1023 list-view rows [\"changed\", \"word\"]")) << run.out;
}

TEST(PreferencesSheet, FontSizeMessagesAndAFixedSizeThatIsNotInTheList) {
    ScratchDir dir;
    // 500 is outside 2 to 200, so ok raises the size message, answered ok; after reopening, 1004
    // shows "10" and stays enabled even though 1003 was ticked.
    const HostRun run = Script(dir, "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\ncheck 1003 on\n"
                                    "choose 1001 Text\nset 1004 500\nok\n"
                                    "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nprint dialog\ncancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Invalid font size specified. Please enter a correct font size (value between 2 and 200). -> ok"))
        << run.out;
    EXPECT_TRUE(Contains(ControlLine(run.out, 1004), "value \"10\"")) << run.out;
    EXPECT_TRUE(Contains(ControlLine(run.out, 1004), "enabled yes")) << run.out;
}

// One stroke of the red pen and one of the yellow highlighter on a blank page, saved.
std::filesystem::path StrokeRedPenAndYellowHighlighter(const ScratchDir& dir, const std::string& before,
                                                        const std::string& name) {
    // `before` runs before the document opens, so dialog changes in it apply to both strokes: the
    // pen from 100 to 300 at y 500 and the highlighter along the same span at y 300.
    const auto out = dir / name;
    const HostRun run = Script(dir, before + "open " + FixturePath("blank_pages.pdf").string() +
                                        "\npress TOVR:VellumixRedInk\nstroke 100,500 300,500\n"
                                        "press TOVR:VellumixYellowInk\nstroke 100,300 300,300\nsave " +
                                        out.string() + "\n");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return out;
}

TEST(PreferencesSheet, PenAndHighlighterChangesReachTheNextStrokeSurviveARestartAndCancelKeepsThem) {
    ScratchDir dir;
    const struct {
        const char* name;
        std::string before;   // actions before the document is opened
        bool changed;
    } kRuns[] = {
        {"defaults", "", false},
        {"changed", "press TOVR:VellumixPreferences\nchoose 1041 Blue\nset 1036 12\ntab Highlighters\ncheck 1064 off\n"
                    "choose 1040 Magenta\nslide 1045 60\nok\n", true},
        {"after a restart", "", true},
        {"after a cancelled change", "press TOVR:VellumixPreferences\nchoose 1041 Green\nset 1036 3\ntab Highlighters\n"
                                     "choose 1040 Cyan\nslide 1045 90\ncancel\n", true},
    };
    // All four runs share one dir and their order matters: the second stores changes, the third
    // makes none yet must see them, and the fourth cancels other changes and must still see the
    // second's.
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.name);
        // The index in kRuns names the file, so the runs write run0.pdf through run3.pdf side by
        // side.
        const auto out = StrokeRedPenAndYellowHighlighter(dir, run.before, "run" + std::to_string(&run - kRuns) + ".pdf");
        ASSERT_TRUE(QpdfCheckPasses(out));
        const std::vector<SavedAnnot> inks = OfSubtype(ReadAnnots(out), "Ink");
        // By default the highlighter makes Highlight annotations; with the box
        // cleared it writes ink like a pen.
        ASSERT_EQ(inks.size(), run.changed ? 2u : 1u);
        const SavedAnnot& pen = inks[0];
        EXPECT_EQ(pen.color, run.changed ? std::vector<double>({0, 0, 1}) : std::vector<double>({1, 0, 0}));
        // The rectangle holds the stroke and half the pen's width on each side.
        EXPECT_NEAR(pen.rect[2] - pen.rect[0], 200 + (run.changed ? 12 : 2), 0.01);
        // Drawn by another viewer: the pen's colour at its width; the
        // highlighter's colour at its opacity over white paper.
        const PageImage page = RenderWithPdftoppm(out, 1, 72, dir.path());
        // For the blue pen a pixel counts when blue is above 180 and red below 80; the default red
        // pen uses IsRed.
        const auto penColoured = [&](const unsigned char* p) { return run.changed ? p[2] > 180 && p[0] < 80 : IsRed(p); };
        // At 72 dpi a pixel is one unit, so the thickness drawn at x 200, y 500 should be 2 or 12
        // within 2 pixels.
        EXPECT_NEAR(page.Thickness(200, 500, penColoured), run.changed ? 12 : 2, 2);
        // In the defaults run the highlighter wrote a Highlight annotation, not ink, so there is
        // no second Ink to check.
        if (!run.changed) continue;
        EXPECT_EQ(inks[1].color, std::vector<double>({1, 0, 1}));
        const unsigned char* marked = page.At(200, 300);
        ASSERT_NE(marked, nullptr);
        EXPECT_GT(marked[0], 230);
        // Magenta (1, 0, 1) at opacity 0.6 over white keeps red and blue near 255 and gives green
        // 255 × (1 − 0.6) = 102, checked to within 20.
        EXPECT_NEAR(marked[1], 255 * 0.4, 20) << "magenta at opacity 0.6";
        EXPECT_GT(marked[2], 230);
    }
}

TEST(PreferencesSheet, InkToTextChoicesSurviveARestartAndCancelKeepsThem) {
    ScratchDir dir;
    // This run confirms with three oks (list, advanced dialog, sheet), storing Paragraphs, the
    // three boxes and the word "gadget".
    ASSERT_EQ(Script(dir, "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nchoose 1009 Paragraphs\nclick 1010\n"
                          "check 1011 off\ncheck 1014 on\ncheck 1021 on\nclick 1022\nset 1026 gadget\nclick Add\n"
                          "ok\nok\nok\n")
                  .exitCode,
              0);
    // This run picks Words and then cancels, so the third run must still show Paragraphs.
    ASSERT_EQ(Script(dir, "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nchoose 1009 Words\ncancel\n").exitCode, 0);
    const HostRun shown = Script(dir, "press TOVR:VellumixPreferences\ntab \"Ink To Text\"\nprint dialog\nclick 1010\n"
                                      "print dialog\nclick 1022\nprint dialog\ncancel\ncancel\ncancel\n");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1009), "drop-list value \"Paragraphs\"")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1011), "check-box \"Use default settings")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1011), "value off")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1014), "value on")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1021), "value on")) << shown.out;
    EXPECT_TRUE(Contains(ControlLine(shown.out, 1023), "rows [\"gadget\"]")) << shown.out;
}

// Each script leaves or misuses a dialog; the run must exit non-zero and its error output must
// name the script line and the dialog or control involved.
TEST(Dialogs, AScriptThatDoesNotAnswerADialogFailsNamingIt) {
    ScratchDir dir;
    const struct {
        const char* script;
        const char* error;
    } kCases[] = {
        {"press TOVR:AboutVellumix\n", "<stdin>:1: the script ended while the dialog \"About Scribova Plug-in\" was open"},
        {"press TOVR:AboutVellumix\npress TOVR:VellumixHelp\n",
         "<stdin>:2: 'press' cannot run while a dialog is open (\"About Scribova Plug-in\")"},
        {"ok\n", "<stdin>:1: ok: no dialog is open"},
        {"press TOVR:VellumixPreferences\nclick 9999\n", "<stdin>:2: click: \"Pens\" has no control 9999"},
    };
    for (const auto& c : kCases) {
        const HostRun run = Script(dir, c.script);
        EXPECT_NE(run.exitCode, 0) << c.script;
        EXPECT_TRUE(Contains(run.err, c.error)) << c.script << run.err;
    }
}

}  // namespace
