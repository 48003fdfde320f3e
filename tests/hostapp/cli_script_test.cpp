// Scripts as a user writes them: checked whole before anything runs, asked
// about unsaved work at their end, with help that says how to write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run_host.h"

using namespace scribova::test;

namespace {

// Folder of the built probe test plug-in, passed with --plugins.
std::string ProbeFolder() { return (std::filesystem::path(SCRIBOVA_BINARY_DIR) / "test-plugins" / "probe").string(); }

// "run -" reads the script from stdin; the scratch folder serves as the data folder.
HostRun ProbeScript(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--plugins", ProbeFolder(), "--data-dir", dir.path().string(), "run", "-"}, script);
}

// Without --plugins, so the real plug-in's tools (TOVR: names) are the ones available; data goes
// in a subfolder of the scratch folder.
HostRun RealScript(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::filesystem::path CopyOf(const ScratchDir& dir, const std::string& fixture) {
    const auto copy = dir / fixture;
    std::filesystem::copy_file(FixturePath(fixture), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// The number of Ink annotations "annots" lists in a file.
int InkCount(const std::filesystem::path& pdf) {
    const HostRun run = RunHost({"annots", pdf.string()});
    int n = 0;
    // Searching on from at + 1 counts each " Ink " in the annots listing exactly once.
    for (size_t at = run.out.find(" Ink "); at != std::string::npos; at = run.out.find(" Ink ", at + 1)) ++n;
    return n;
}

// Picks the red ink tool by its TOVR: name and draws one horizontal stroke, which gives one Ink
// annotation once saved.
const std::string kDrawRedStroke = "press TOVR:VellumixRedInk\nstroke 100,300 200,300\n";

}  // namespace

TEST(ScriptCheck, EveryBadLineIsReportedAndNothingRuns) {
    ScratchDir dir;
    const HostRun run = ProbeScript(dir,
                                    "press PROBE:Note\n"
                                    "answer yes\n"
                                    "pres PROBE:Note\n"
                                    "stroke 10,10 abc\n"
                                    "view zoom=big\n"
                                    "open\n"
                                    "save \"\"\n"
                                    "tap 1,2 3,4\n"
                                    "press \"PROBE:Note\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "scribova-host: <stdin>:3: unknown action 'pres' (did you mean 'press'?) (see 'run --help')\n"
              "scribova-host: <stdin>:4: bad point: 'abc' (want x,y)\n"
              "scribova-host: <stdin>:5: bad zoom: 'big'\n"
              "scribova-host: <stdin>:6: open: want 'open FILE [password=PW]'\n"
              "scribova-host: <stdin>:7: save: the file name is empty\n"
              "scribova-host: <stdin>:8: tap: want one point X,Y\n"
              "scribova-host: <stdin>:9: unterminated quote\n"
              "scribova-host: nothing was run\n");
    // Not even the host started: the good first line did not run.
    EXPECT_FALSE(Has(run.out, "note from the probe")) << run.out;
    // The first line is valid, but the check runs before the host starts, so the note never
    // appears.
    EXPECT_FALSE(Has(run.out, "application initialised")) << run.out;
}

TEST(ScriptCheck, ATypoLateInTheScriptKeepsTheInkOfNoLine) {
    // Before, lines 1-4 ran (and their ink was dropped) before line 5 failed.
    ScratchDir dir;
    const auto pdf = CopyOf(dir, "coollist.pdf");
    const HostRun run = RealScript(dir, "open " + pdf.string() + "\n" + kDrawRedStroke + "save\nstrok 1,1\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run.err, "<stdin>:5: unknown action 'strok' (did you mean 'stroke'?)")) << run.err;
    EXPECT_EQ(InkCount(pdf), 0);
}

TEST(ScriptCheck, FileNamesWithANulByteAreNamed) {
    ScratchDir dir;
    // Built by concatenation so the NUL byte stays inside the line; a single string literal would
    // end at it.
    const std::string script = std::string("open a") + '\0' + "b.pdf\n";
    const HostRun run = ProbeScript(dir, script);
    EXPECT_EQ(run.exitCode, 2);
    // The message shows the NUL escaped as \x00.
    EXPECT_EQ(run.err, "scribova-host: <stdin>:1: open: the file name 'a\\x00b.pdf' holds a NUL byte\n"
                       "scribova-host: nothing was run\n");
}

TEST(ScriptCheck, AHugeStrokeIsRefusedBeforeAnythingRuns) {
    ScratchDir dir;
    std::string line = "stroke";
    // 100001 points, one more than the limit of 100000.
    for (int i = 0; i < 100001; ++i) line += " 1,1";
    const HostRun run = ProbeScript(dir, "press PROBE:Note\n" + line + "\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run.err, "<stdin>:2: stroke: a stroke takes at most 100000 points")) << run.err.substr(0, 300);
    EXPECT_FALSE(Has(run.out, "note from the probe"));
}

TEST(ScriptEnd, UnsavedChangesAreAskedAbout) {
    struct Case {
        const char* name;
        std::string ending;
        int exitCode;
        int inks;
        const char* out;
        const char* err;
    };
    // For each ending after one unsaved stroke: expected exit code, Ink count in the file
    // afterwards, and text expected in stdout and stderr, where an empty string always matches.
    const Case cases[] = {
        {"no answer: fails, nothing saved", "", 1, 0, "",
         "has unsaved changes and the script does not say whether to save them"},
        {"answer yes: saved", "answer yes\n", 0, 1, "confirm: Save changes to '", ""},
        {"answer no: dropped", "answer no\n", 0, 0, "before closing? -> no", ""},
        {"saved by the script: nothing to ask", "save\n", 0, 1, "save: ", ""},
        {"quit ends the script the same way", "quit\n", 1, 0, "", "has unsaved changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyOf(dir, "coollist.pdf");
        const HostRun run = RealScript(dir, "open " + pdf.string() + "\n" + kDrawRedStroke + c.ending);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Has(run.out, c.out)) << run.out;
        EXPECT_TRUE(Has(run.err, c.err)) << run.err;
        // The count shows whether the stroke reached the file: 1 only after "answer yes" or
        // "save".
        EXPECT_EQ(InkCount(pdf), c.inks);
    }
}

TEST(CliHelp, RunHelpListsEveryActionAndHowToWriteThem) {
    ScratchDir dir;
    const HostRun run = RunHost({"--data-dir", dir.path().string(), "run", "--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each action must begin a help line, indented two spaces and followed by a space.
    for (const char* action : {"answer", "close", "erase", "ink", "open", "press", "print", "quit", "save", "select",
                               "stroke", "tap", "view", "write"})
        EXPECT_TRUE(Has(run.out, std::string("\n  ") + action + " ")) << action << "\n" << run.out;
    EXPECT_TRUE(Has(run.out, "Pages count from 1")) << run.out;
    EXPECT_TRUE(Has(run.out, "bottom-left")) << run.out;
    EXPECT_TRUE(Has(run.out, "answer yes")) << run.out;

    // The top-level --help and -h print the general help rather than the run help.
    for (const char* option : {"--help", "-h"}) {
        const HostRun help = RunHost({option});
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(Has(help.out, "Pages count from 1")) << help.out;
        EXPECT_TRUE(Has(help.out, "800x1000")) << help.out;
        EXPECT_TRUE(Has(help.out, "\"Term files\" in README.md")) << help.out;
        EXPECT_TRUE(Has(help.out, "--password PW")) << help.out;
    }
    const HostRun version = RunHost({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(Has(version.out, "scribova-host ")) << version.out;
}

TEST(CliPress, ByLabelInAnyCaseAndUnknownNamesSuggest) {
    ScratchDir dir;
    // Labels match in any case: two of these presses show the probe's note and one raises the menu
    // item alert, as checked below.
    const HostRun run = ProbeScript(dir, "press note\npress \"probe item\"\npress \"SHOWS A NOTE\"\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    int notes = 0;
    for (size_t at = run.out.find("note from the probe"); at != std::string::npos; at = run.out.find("note from the probe", at + 1))
        ++notes;
    EXPECT_EQ(notes, 2) << run.out;
    EXPECT_TRUE(Has(run.out, "alert: menu item")) << run.out;

    const HostRun typo = ProbeScript(dir, "press Nte\n");
    EXPECT_EQ(typo.exitCode, 2);
    // An unknown label fails the check (exit 2) and suggests the closest name.
    EXPECT_TRUE(Has(typo.err, "press: no button or menu item named 'Nte' (did you mean 'Note'")) << typo.err;

    // The real plug-in's labels.
    ScratchDir real;
    const HostRun pen = RealScript(real, "open " + FixturePath("coollist.pdf").string() +
                                             "\npress \"red pen\"\nink\npress \"yellow highlighter\"\nink\n");
    EXPECT_TRUE(Has(pen.out, "ink: tool TOVR:")) << pen.out << pen.err;
    EXPECT_FALSE(Has(pen.err, "no button or menu item")) << pen.err;
}

TEST(CliView, FitZoomsScrollingAndPointsOutsideTheView) {
    ScratchDir dir;
    const auto pdf = CopyOf(dir, "coollist.pdf");   // US letter pages, 612 x 792 points
    const HostRun fit = RealScript(dir, "open " + pdf.string() +
                                            "\nview size=632x400 zoom=fit-width\nview zoom=fit-page\n"
                                            "press TOVR:VellumixRedInk\nview zoom=1\nstroke 100,100 200,100\n");
    // The zooms fit a 20-pixel margin: (632 − 20) / 612 = 1 for fit-width, and (400 − 20) / 792 ≈
    // 0.479798 for fit-page.
    EXPECT_TRUE(Has(fit.out, "view: page 1 zoom 1 rotate 0 layout single size 632x400")) << fit.out;
    EXPECT_TRUE(Has(fit.out, "view: page 1 zoom 0.479798 ")) << fit.out;
    // At zoom 1 with no scroll, only the top 400 pixels show; page point y=100 counts from the
    // bottom, so it sits 692 pixels down and outside the view, failing the script with exit 1.
    EXPECT_EQ(fit.exitCode, 1);
    EXPECT_TRUE(Has(fit.err, "stroke: point 100,100 (page space) lies outside the page view")) << fit.err;

    // Scrolled down 400 pixels, the same point is in view and takes the ink.
    const HostRun scrolled = RealScript(dir, "open " + pdf.string() +
                                                 "\nview size=632x400 scroll=0,400\npress TOVR:VellumixRedInk\n"
                                                 "stroke 100,100 200,100\nsave\n");
    EXPECT_EQ(scrolled.exitCode, 0) << scrolled.err;
    // Scrolled 400 pixels down, the view covers rows 400 to 800, which holds the row 692 where
    // y=100 falls.
    EXPECT_TRUE(Has(scrolled.out, "offset 0,400")) << scrolled.out;
    EXPECT_EQ(InkCount(pdf), 1);
    // An x of 100000000 lies far beyond the page; this passes the check and is refused only at run
    // time, with exit 1.
    const HostRun far = RealScript(dir, "open " + pdf.string() + "\npress TOVR:VellumixRedInk\nstroke 72,580 100000000,580\n");
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_TRUE(Has(far.err, "point 100000000,580 (page space) lies outside the page view")) << far.err;
}
