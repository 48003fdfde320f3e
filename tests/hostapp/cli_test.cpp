// The command-line front end, run as a user would, with the probe plug-in
// (tests/hostapp/probe) or the real one.
#include <gtest/gtest.h>

#include "run_host.h"

using namespace scribova::test;

namespace {

std::string ProbeFolder() { return (std::filesystem::path(SCRIBOVA_BINARY_DIR) / "test-plugins" / "probe").string(); }

// Runs the host with the probe folder and the test's own data folder placed before the caller's
// arguments, so every run loads the same plug-in. `input` goes to the host's standard input.
HostRun Probe(const ScratchDir& dir, std::vector<std::string> args, const std::string& input = {}) {
    std::vector<std::string> all = {"--plugins", ProbeFolder(), "--data-dir", dir.path().string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunHost(all, input);
}

// Appends "run -" after any options, so the script is read from standard input and the options
// still come before the command. For example, {"--registry", f} becomes "--plugins P --data-dir D
// --registry f run -".
HostRun Script(const ScratchDir& dir, const std::string& script, std::vector<std::string> options = {}) {
    options.push_back("run");
    options.push_back("-");
    return Probe(dir, options, script);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "ui --json" printed no plug-in and no toolbar but the host's own Edit toolbar.
bool OnlyHostUi(const std::string& json) {
    // The JSON must open with an empty plug-in list and the Edit toolbar as the first toolbar. A
    // loaded plug-in or another leading toolbar would break this match.
    const std::string head = R"({"plugins":[],"toolbars":[{"name":"Edit","title":"Edit",)";
    // Missing markers, or a menus section that comes before the toolbars, mean the JSON is not
    // shaped as expected, so the check fails.
    const size_t toolbars = json.find(head), menus = json.find(R"("menus":[)");
    if (toolbars == std::string::npos || menus == std::string::npos || menus < toolbars) return false;
    const std::string bars = json.substr(toolbars, menus - toolbars);
    size_t count = 0;
    // Each toolbar carries one "position" object. Exactly one between the toolbars and the menus
    // therefore means the Edit bar is alone. Each search restarts one character past the last hit.
    for (size_t at = bars.find(R"("position":)"); at != std::string::npos; at = bars.find(R"("position":)", at + 1)) ++count;
    return count == 1;
}

}  // namespace

TEST(Cli, UiShowsToolbarsMenusToolsAndNotifications) {
    ScratchDir dir;
    // A plain "ui" run still starts and quits the host. Its output therefore also holds the
    // probe's start-up and unload alerts, which the last two checks of this block rely on.
    HostRun run = Probe(dir, {"ui", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& j = run.out;
    EXPECT_TRUE(Has(j, R"({"name":"PROBE:Probe")")) << j;
    // Echoes the values that the probe's BuildToolbar registers: dock position 3 and the floating
    // window "Probe Window". The bar is not in a document.
    EXPECT_TRUE(Has(j, R"({"name":"PROBE:Bar","title":"Probe Bar","position":{"inDoc":false,"dockPosition":3,"floatingWindowName":"Probe Window")")) << j;
    // The host's Edit toolbar is marked as one whose buttons are also menu items; the plug-in's are not.
    const size_t editBar = j.find(R"({"name":"Edit","title":"Edit",)"), probeBar = j.find(R"({"name":"PROBE:Bar",)"),
                 menus = j.find(R"("menus":[)");
    // The order is checked first so that the substr lengths below cannot wrap around. The explicit
    // npos test is needed because a missing menus marker would otherwise pass as "greater" than
    // probeBar.
    ASSERT_TRUE(editBar < probeBar && probeBar < menus && menus != std::string::npos) << j;
    EXPECT_TRUE(Has(j.substr(editBar, probeBar - editBar), R"("alsoInMenus":true})")) << j;
    EXPECT_TRUE(Has(j.substr(probeBar, menus - probeBar), R"("alsoInMenus":false})")) << j;
    EXPECT_FALSE(Has(j.substr(probeBar, menus - probeBar), R"("alsoInMenus":true)")) << j;
    // The label "Note" and its priority 5 come from AVToolButtonSetLabelText. Bitmap 7 is the
    // resource the probe loads as the icon. The button is marked because its compute-marked proc
    // always returns true.
    EXPECT_TRUE(Has(j, R"({"name":"PROBE:Note","separator":false,"label":"Note","labelPriority":5,"tooltip":"Shows a note","bitmap":7,"enabled":true,"marked":true,"inFlyout":false,"flyout":null})")) << j;
    // This button got no label and no icon, which shows as a null label, priority 0 and bitmap 0.
    // It is disabled because its compute-enabled proc always returns false.
    EXPECT_TRUE(Has(j, R"("name":"PROBE:Disabled","separator":false,"label":null,"labelPriority":0,"tooltip":"Never enabled","bitmap":0,"enabled":false)")) << j;
    EXPECT_TRUE(Has(j, R"("flyout":[{"name":"PROBE:Inner")")) << j;
    EXPECT_TRUE(Has(j, R"("inFlyout":true)")) << j;
    EXPECT_TRUE(Has(j, R"({"name":"Extensions","title":"Plug-Ins","items":[{"name":"PROBE:Item","label":"Probe Item")")) << j;
    EXPECT_TRUE(Has(j, R"({"type":"PROBE:Tool","active":false})")) << j;
    EXPECT_TRUE(Has(j, R"({"selector":0,"handlers":1})")) << j;
    // The plug-in's unload runs when the host quits.
    EXPECT_TRUE(Has(j, "alert: application initialised\n")) << j;
    // At quit the tool's reset runs before the plug-in's unload proc.
    EXPECT_TRUE(Has(j, "alert: tool reset\nalert: probe unloading\n")) << j;

    HostRun text = Probe(dir, {"ui"});
    // Twelve is the eleven buttons added straight to the bar plus PROBE:Outer. PROBE:Inner is
    // counted only in the flyout's own line.
    EXPECT_TRUE(Has(text.out, "toolbar PROBE:Bar \"Probe Bar\" (12 buttons")) << text.out;
    EXPECT_TRUE(Has(text.out, "flyout (1 buttons):")) << text.out;
}

TEST(Cli, ScriptPressesAndAnswers) {
    ScratchDir dir;
    HostRun run = Script(dir,
                         "# a comment\n"
                         "press PROBE:Note\n"
                         "answer yes\n"
                         "press PROBE:Confirm\n"
                         "press PROBE:Confirm   # unanswered: no\n"
                         "answer no\n"
                         "press PROBE:Box\n"
                         "press PROBE:Box\n"
                         "press PROBE:Disabled\n"
                         "press PROBE:Inner\n"
                         "press PROBE:Item\n"
                         "press PROBE:Raise\n"
                         "press PROBE:Cursor\n"
                         "press PROBE:BadResource\n"
                         "quit\n"
                         "press PROBE:Note\n");
    // Answers are queued and used in order by the alert they fit. "yes" goes to the first confirm.
    // The second confirm has none left and gets no. "no" then goes to the first box, which returns
    // 7. The second box is unanswered and returns cancel, which is 2. The Raise button adds no
    // line, and nothing after "quit" runs.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected =
        "alert: application initialised\n"
        "alert: note from the probe: caf\xc3\xa9\n"
        "confirm: Proceed? -> yes\n"
        "alert: confirmed\n"
        "confirm: Proceed? -> no\n"
        "alert: declined\n"
        "message box [Probe]: Save changes? -> no\n"
        "alert: box answered 7\n"
        "message box [Probe]: Save changes? -> cancel\n"
        "alert: box answered 2\n"
        "press: PROBE:Disabled is disabled\n"
        "alert: inner button ran\n"
        "alert: menu item ran\n"
        "alert: cursor 9: 3x3 hot 1,1\n"
        "alert: bitmap 8 refused\n"
        "alert: tool reset\n"
        "alert: probe unloading\n"
        "alert: Scribova Host\n";   // the library's clean-up, at exit at the latest
    EXPECT_EQ(run.out, expected);
}

TEST(Cli, ModuleNameAndWaitCursor) {
    ScratchDir dir;
    HostRun run = Script(dir, "press PROBE:Module\npress PROBE:Wait\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The probe first asks for its module path with a full buffer, which gives the length, then
    // with a 6-byte buffer. The second call keeps 5 characters plus the terminator, hence
    // substr(0, 5).
    const std::string module = ProbeFolder() + "/probe.api";
    EXPECT_TRUE(Has(run.out, "alert: module " + module + " (" + std::to_string(module.size()) + " characters, cut to '" +
                                 module.substr(0, 5) + "')\n"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "alert: wait cursor shown and restored\n")) << run.out;
}

TEST(Cli, AnswersWaitForTheAlertTheyFit) {
    ScratchDir dir;
    // "yes" is not an answer to a note or to an OK box: it waits for the
    // confirmation; "ok" answers the note.
    HostRun run = Script(dir, "answer ok\nanswer yes\npress PROBE:Note\npress PROBE:Confirm\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "alert: note from the probe: caf\xc3\xa9\nconfirm: Proceed? -> yes\nalert: confirmed\n"))
        << run.out;
    EXPECT_EQ(run.err, "");
    // With no "ok" queued, the note still shows. "yes" then answers the yes/no/cancel box, which
    // returns 6.
    HostRun box = Script(dir, "answer yes\npress PROBE:Note\npress PROBE:Box\n");
    EXPECT_TRUE(Has(box.out, "message box [Probe]: Save changes? -> yes\nalert: box answered 6\n")) << box.out;
}

// By default the host reads registry.txt from the data folder, and --registry names another file.
// A missing file leaves the key unopenable.
TEST(Cli, RegistryFileFromTheOptionOrTheDataFolder) {
    ScratchDir dir;
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n";
    WriteFile(dir / "registry.txt", key + "\"LockOutputInkType\"=dword:00000002\n");
    WriteFile(dir / "other.txt", key + "\"LockOutputInkType\"=\"2\"\n");
    HostRun byDefault = Script(dir, "press PROBE:Registry\n");
    // dword:00000002 reads back as type 4 (REG_DWORD) with value 2.
    EXPECT_TRUE(Has(byDefault.out, "alert: registry status 0 type 4 value 2\n")) << byDefault.out;
    HostRun named = Script(dir, "press PROBE:Registry\n", {"--registry", (dir / "other.txt").string()});
    // The probe reads into a zeroed 4-byte DWORD. The string "2" fills it with '2' and '\0', so
    // the number shown is 50.
    EXPECT_TRUE(Has(named.out, "alert: registry status 0 type 1 value 50\n")) << named.out;   // "2" as REG_SZ
    HostRun missing = Script(dir, "press PROBE:Registry\n", {"--registry", (dir / "none.txt").string()});
    EXPECT_TRUE(Has(missing.out, "alert: no key\n")) << missing.out;
}

// Pressing the button makes the probe call AVAppSetActiveTool with persistent set to true. The
// mid-script "print ui json" then shows the tool as active.
TEST(Cli, ToolActivationIsShown) {
    ScratchDir dir;
    HostRun run = Script(dir, "press PROBE:Tool\nprint ui json\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "alert: tool activated (persistent)\n")) << run.out;
    EXPECT_TRUE(Has(run.out, R"({"type":"PROBE:Tool","active":true})")) << run.out;
    // At quit the tool is deactivated before the plug-in unloads.
    EXPECT_TRUE(Has(run.out, "alert: tool deactivated\nalert: tool reset\nalert: probe unloading\n")) << run.out;
}

// Argument errors stop the host before it starts. A script is checked in full before any line
// runs, and a fault found then adds "nothing was run". Button names are checked only when a line
// runs.
TEST(Cli, ErrorsAreOneLineWithANonZeroExit) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"bogus"}, "", 2, "scribova-host: unknown command 'bogus' (see --help)\n"},
        {{"--frobnicate", "ui"}, "", 2, "scribova-host: unknown option --frobnicate (see --help)\n"},
        {{"--host-version", "nine", "ui"}, "", 2, "scribova-host: --host-version: bad version 'nine' (want MAJOR or MAJOR.MINOR)\n"},
        {{"--table-version", "PDSysFont", "ui"}, "", 2, "scribova-host: --table-version: want NAME=0xVERSION, got 'PDSysFont'\n"},
        {{"--table-version", "PDSysFont=0xZZ", "ui"}, "", 2, "scribova-host: --table-version: bad version '0xZZ'\n"},
        {{"--withhold", "Nope", "ui"}, "", 2, "scribova-host: --withhold: no table named 'Nope'\n"},
        {{"--registry"}, "", 2, "scribova-host: --registry needs a value\n"},
        {{"--plugins", "/nonexistent/plugins", "ui"}, "", 2, "scribova-host: --plugins: no folder '/nonexistent/plugins'\n"},
        {{"ui", "--xml"}, "", 2, "scribova-host: ui: unexpected argument '--xml'\n"},
        {{"run"}, "", 2, "scribova-host: run: want one script (a file, or - for standard input)\n"},
        {{"run", "/nonexistent/script.txt"}, "", 2, "scribova-host: run: cannot open script '/nonexistent/script.txt'\n"},
        // Found while checking the script: nothing runs.
        {{"run", "-"}, "press PROBE:Note\nfly away\n", 2,
         "scribova-host: <stdin>:2: unknown action 'fly' (see 'run --help')\nscribova-host: nothing was run\n"},
        {{"run", "-"}, "press\n", 2,
         "scribova-host: <stdin>:1: press: want the name of a button or menu item\nscribova-host: nothing was run\n"},
        {{"run", "-"}, "press \"PROBE:Note\n", 2,
         "scribova-host: <stdin>:1: unterminated quote\nscribova-host: nothing was run\n"},
        {{"run", "-"}, "\n\npress NoSuchButton\n", 2, "scribova-host: <stdin>:3: press: no button or menu item named 'NoSuchButton'\n"},
        {{"run", "-"}, "answer maybe\n", 2,
         "scribova-host: <stdin>:1: answer: want yes, no, ok or cancel, not 'maybe'\nscribova-host: nothing was run\n"},
        {{"run", "-"}, "print everything\n", 2,
         "scribova-host: <stdin>:1: print: want 'print ui|dialog', 'print ui|dialog json' or 'print history'\nscribova-host: nothing was run\n"},
    };
    for (const Case& c : cases) {
        // Every case shares one data folder; none of them needs a fresh one.
        HostRun run = Probe(dir, c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_EQ(run.err, c.message);
        // Once started, the host quits properly even on an error.
        if (c.args.size() == 2 && c.args[1] == "-" && !Has(c.message, "nothing was run")) {
            EXPECT_TRUE(Has(run.out, "alert: probe unloading\n")) << run.out;
        }
    }
}

TEST(Cli, AWithheldTableKeepsThePlugInOut) {
    ScratchDir dir;
    // Without ASExtra the probe's Setup gets a null table and returns false. The host carries on
    // with exit code 0 and its own UI only.
    HostRun run = Probe(dir, {"--withhold", "ASExtra", "ui", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Has(run.err, "probe.api not loaded: it refused set-up")) << run.err;
    EXPECT_TRUE(OnlyHostUi(run.out)) << run.out;

    // Offered only at another exact version: refused too.
    HostRun exact = Probe(dir, {"--table-version", "AcroView=0x00050000", "ui", "--json"});
    EXPECT_TRUE(Has(exact.err, "not loaded")) << exact.err;
}

TEST(Cli, UnusedAnswersAreReported) {
    ScratchDir dir;
    HostRun run = Script(dir, "answer yes\nanswer no\n");
    EXPECT_EQ(run.exitCode, 0);
    // Unused answers are a warning, not an error, so the exit code stays 0. The report carries the
    // location of the last script line.
    EXPECT_EQ(run.err, "scribova-host: <stdin>:2: 2 answer(s) left unused\n");
}

TEST(Cli, RealPlugInStartsAndQuitsCleanly) {
    ScratchDir dir;
    // Without --plugins the host loads the real plug-in instead of the probe.
    HostRun ui = RunHost({"--data-dir", dir.path().string(), "ui", "--json"});
    EXPECT_EQ(ui.exitCode, 0) << ui.err;
    EXPECT_TRUE(Has(ui.out, R"({"name":"TOVR:Scribova")")) << ui.out;
    HostRun run = RunHost({"--data-dir", dir.path().string(), "run", "-"}, "print ui\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// The real plug-in needs all thirteen tables: withholding any one of them
// keeps it out, and the host says so.
TEST(Cli, RealPlugInNeedsEveryRequiredTable) {
    // Every table but Core is withheld by name. Core is instead offered only at a different
    // version. In each case the host still exits 0 and shows only its own UI.
    for (const char* table : {"Core", "Cos", "PDModel", "PDFEditWrite", "PDFEditRead", "PDSysFont", "PagePDEContent",
                              "AcroView", "PDSWrite", "PDSRead", "Win", "ASExtra", "PDMetadata"}) {
        ScratchDir dir;
        std::vector<std::string> args = {"--data-dir", dir.path().string(), "--withhold", table, "ui", "--json"};
        if (std::string(table) == "Core") args = {"--data-dir", dir.path().string(), "--table-version", "Core=0x00010000", "ui", "--json"};
        HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 0) << table;
        EXPECT_TRUE(Has(run.err, "scribova.api not loaded")) << table << ": " << run.err;
        EXPECT_TRUE(OnlyHostUi(run.out)) << table;
    }
}
