// The inking tool in the real host: pens select the tool and attach one
// capture per document view, the marked state of the pen buttons, the width
// cursors, the refusal on old hosts, and captures dropped with their views.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run_host.h"

using namespace scribova::test;

namespace {

HostRun RunScript(const ScratchDir& dir, const std::string& script, std::vector<std::string> options = {}) {
    std::vector<std::string> args{"--data-dir", (dir / "data").string()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"run", "-"});
    HostRun run = RunHost(args, script);
    // In a sanitizer build the host reports races of the collector's thread here.
    EXPECT_EQ(run.err.find("ThreadSanitizer"), std::string::npos) << run.err;
    return run;
}

std::string Open(const std::string& fixture) { return "open " + FixturePath(fixture).string() + "\n"; }

// The "ink" status lines, in order.
std::vector<std::string> InkLines(const std::string& out) {
    std::vector<std::string> lines;
    const std::regex status("^ink: tool .*$", std::regex::multiline);
    for (auto it = std::sregex_iterator(out.begin(), out.end(), status); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

// "marked yes/no" of a toolbar button in "print ui".
bool Marked(const std::string& out, const std::string& button) {
    const std::regex line("\\. " + button + " .*marked (yes|no)");
    std::smatch m;
    if (!std::regex_search(out, m, line)) {
        ADD_FAILURE() << "no button " << button;
        return false;
    }
    return m[1] == "yes";
}

TEST(InkingTool, SelectingAPenAttachesOneCaptureAndMarksItsButton) {
    ScratchDir dir;
    const HostRun run = RunScript(dir, Open("coollist.pdf") +
                                           "ink\n"
                                           "press TOVR:VellumixRedInk\n"
                                           "press TOVR:VellumixRedInk\n"
                                           "ink\n"
                                           "print ui\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto ink = InkLines(run.out);
    ASSERT_EQ(ink.size(), 2u) << run.out;
    EXPECT_NE(ink[0].find("tool Hand collectors 0"), std::string::npos) << ink[0];
    // The same pen twice: the view's capture is replaced, never doubled.
    EXPECT_NE(ink[1].find("tool TOVR:ScribovaingTool collectors 1"), std::string::npos) << ink[1];
    EXPECT_TRUE(Marked(run.out, "TOVR:VellumixRedInk"));
    EXPECT_FALSE(Marked(run.out, "TOVR:VellumixBlackInk"));
}

TEST(InkingTool, OnAViewWithoutCaptureOnlyTheBlackPenIsMarked) {
    ScratchDir dir;
    const HostRun run = RunScript(dir, Open("coollist.pdf") + "press TOVR:VellumixRedInk\n" + Open("field.pdf") +
                                           "ink\n"
                                           "print ui\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto ink = InkLines(run.out);
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_NE(ink[0].find("tool TOVR:ScribovaingTool collectors 0"), std::string::npos) << ink[0];
    EXPECT_TRUE(Marked(run.out, "TOVR:VellumixBlackInk"));
    EXPECT_FALSE(Marked(run.out, "TOVR:VellumixRedInk"));
}

TEST(InkingTool, WithoutADocumentNoPenIsMarked) {
    ScratchDir dir;
    const HostRun run = RunScript(dir, "print ui\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Marked(run.out, "TOVR:VellumixBlackInk"));
}

TEST(InkingTool, HostsBeforeVersionSixRefuseWithANote) {
    ScratchDir dir;
    const HostRun run =
        RunScript(dir, Open("coollist.pdf") + "press TOVR:VellumixRedInk\nink\n", {"--host-version", "5.0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Can't execute in the Acrobat version prior 6.0."), std::string::npos) << run.out;
    const auto ink = InkLines(run.out);
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_NE(ink[0].find("tool Hand collectors 0"), std::string::npos) << ink[0];
}

// The cursors an "ink" line reports as set since the last one, leaving out
// the host's cursors: its wait cursor and the cursor it puts back afterwards
// (writing pooled ink when the pen changes shows the wait cursor), and its
// arrow.
std::string CursorsSetByTheTool(const std::string& inkLine) {
    const size_t at = inkLine.find(" set ");
    if (at == std::string::npos) return "?";
    std::string list = inkLine.substr(at + 5);
    list = list.substr(0, list.find(' '));
    std::vector<std::string> set;
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = list.find(',', start);
        set.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string out;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == "system-32514") {
            ++i;  // and the cursor put back after it
            continue;
        }
        // The host's arrow, put back when a pen without a width cursor follows one with it.
        if (set[i] == "-" || set[i] == "system-32512") continue;
        out += (out.empty() ? "" : ",") + set[i];
    }
    return out.empty() ? "-" : out;
}

TEST(InkingTool, ThinPensShowTheirWidthCursorWideDarkOnesNone) {
    ScratchDir dir;
    const HostRun run = RunScript(dir, Open("coollist.pdf") +
                                           "press TOVR:VellumixBlackInk\n"
                                           "stroke 100,700 140,710\n"
                                           "ink\n"
                                           "press TOVR:VellumixYellowInk\n"
                                           "stroke 100,650 140,650\n"
                                           "ink\n"
                                           "press TOVR:VellumixEraser\n"
                                           "stroke 100,600 140,600\n"
                                           "ink\n"
                                           "answer no\n");   // the ink need not be kept
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto ink = InkLines(run.out);
    ASSERT_EQ(ink.size(), 3u) << run.out;
    EXPECT_EQ(CursorsSetByTheTool(ink[0]), "1035") << ink[0];  // black, 2 pixels
    EXPECT_EQ(CursorsSetByTheTool(ink[1]), "-") << ink[1];     // yellow highlighter, 20 pixels
    EXPECT_EQ(CursorsSetByTheTool(ink[2]), "-") << ink[2];     // eraser, grey 200, 20 pixels
}

TEST(InkingTool, ClosingAViewDropsItsCapture) {
    ScratchDir dir;
    const HostRun run = RunScript(dir, Open("coollist.pdf") + "press TOVR:VellumixBlueInk\n" + Open("field.pdf") +
                                           "press TOVR:VellumixGreenInk\n"
                                           "ink\n"
                                           "close\n"
                                           "ink\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto ink = InkLines(run.out);
    ASSERT_EQ(ink.size(), 2u) << run.out;
    EXPECT_NE(ink[0].find("collectors 1"), std::string::npos) << ink[0];
    // The first view keeps its own capture; the closed one's went with it.
    EXPECT_NE(ink[1].find("collectors 1"), std::string::npos) << ink[1];
}

TEST(PenActions, BadInputIsAUsageErrorAndNoPenARunError) {
    ScratchDir dir;
    struct Case {
        std::string script;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {Open("coollist.pdf") + "stroke 1,2 x\n", 2, "point"},
        {Open("coollist.pdf") + "stroke\n", 2, "at least one point"},
        {Open("coollist.pdf") + "tap 1,1 2,2\n", 2, "one point"},
        {Open("coollist.pdf") + "write \"hi\" at 1\n", 2, "position"},
        {Open("coollist.pdf") + "write \"hi\" at 100,100 hand gothic\n", 2, "print or script"},
        {Open("coollist.pdf") + "write \"hi\" at 100,100 size -3\n", 2, "size"},
        {"stroke 1,1 2,2\n", 1, "no document is open"},
        {Open("coollist.pdf") + "stroke 100,700 150,700\n", 1, "select a pen first"},
        {Open("coollist.pdf") + "press TOVR:VellumixRedInk\nstroke window 10,10 5000,10\n", 1, "outside the page view"},
    };
    for (const Case& c : cases) {
        const HostRun run = RunScript(dir, c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << " -> " << run.err;
    }
}

}  // namespace
