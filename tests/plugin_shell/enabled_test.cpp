// Which commands are enabled depends on the active document and on whether
// it lets the user add annotations.
#include <gtest/gtest.h>

#include "host_output.h"

using namespace scribova::test;

namespace {

// "enabled yes" / "enabled no" of the first ui line naming item.
std::string EnabledStateOf(const std::string& out, const std::string& item) {
    // Only the first line naming the item counts, even if later lines name it again.
    for (const std::string& line : Lines(out)) {
        // Spaces on both sides keep an item from matching a longer name that contains it.
        if (!Contains(line, " " + item + " ")) continue;
        if (Contains(line, "enabled yes")) return "yes";
        if (Contains(line, "enabled no")) return "no";
    }
    // A distinct answer lets a command absent from the output fail against both "yes" and "no".
    return "missing";
}

// Pen commands need a document that allows annotations.
const char* const kPenCommands[] = {"TOVR:VellumixBlackInk",  "TOVR:VellumixEraser",
                                    "TOVR:VellumixEraseAll",  "TOVR:VellumixFlatten",
                                    "TOVR:VellumixLockAll",   "TOVR:VellumixInkingToolRed",
                                    "TOVR:VellumixShowBlack", "TOVR:VellumixInsertBlankPageNotebookGrid"};
// Highlight commands need only an open document, even one that refuses annotations.
const char* const kHighlightCommands[] = {"TOVR:ScribovaYellowHighlighter", "TOVR:ScribovaRemoveTextHighlights",
                                          "TOVR:ScribovaRTextHighlightsBySearch"};
// These stay enabled with or without a document.
const char* const kAlwaysEnabled[] = {"TOVR:VellumixPreferences", "TOVR:VellumixHelp", "TOVR:VellumixInsertNewPages",
                                      "TOVR:VellumixInkingPrefs", "TOVR:VellumixInkingHelp"};

// The expected "yes" or "no" for the pen group and for the highlight group under one script.
struct Case {
    const char* name;
    std::string script;
    const char* pen;
    const char* highlight;
};

TEST(EnabledCommands, FollowTheDocumentAndItsAnnotationPermission) {
    const std::string permitted = FixturePath("040_annotation.pdf").string();
    const std::string refused = FixturePath("no_annotate.pdf").string();
    const Case cases[] = {
        {"no document", "print ui\n", "no", "no"},
        {"document allowing annotations", "open " + permitted + "\nprint ui\n", "yes", "yes"},
        {"document refusing annotations", "open " + refused + "\nprint ui\n", "no", "yes"},
        // The owner password grants every permission.
        {"document refusing annotations, opened by its owner", "open " + refused + " password=owner-secret\nprint ui\n",
         "yes", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const HostRun run = RunScriptIn(dir, c.script);
        // If the host fails, the line checks that follow would only repeat "missing", so the case
        // stops here.
        ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
        for (const char* item : kPenCommands) EXPECT_EQ(EnabledStateOf(run.out, item), c.pen) << item;
        for (const char* item : kHighlightCommands) EXPECT_EQ(EnabledStateOf(run.out, item), c.highlight) << item;
        for (const char* item : kAlwaysEnabled) EXPECT_EQ(EnabledStateOf(run.out, item), "yes") << item;
    }
}

}  // namespace

namespace {

// The fixture is copied first because saving writes the stroke back into the opened file.
TEST(EnabledCommands, TheOwnerPasswordLetsThePenWrite) {
    ScratchDir dir;
    const auto pdf = dir / "locked.pdf";
    std::filesystem::copy_file(FixturePath("no_annotate.pdf"), pdf);
    const HostRun run = RunScriptIn(dir, "open " + pdf.string() +
                                             " password=owner-secret\npress TOVR:VellumixRedInk\n"
                                             "stroke 100,300 200,300\nsave\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    // A separate host run lists the saved file's annotations, showing the stroke was stored as an
    // Ink annotation.
    const HostRun listed = RunHost({"annots", pdf.string()});
    EXPECT_TRUE(Contains(listed.out, " Ink ")) << listed.out << listed.err;

    // A wrong password stops the script with exit code 1 before any command runs.
    const HostRun wrong = RunScriptIn(dir, "open " + pdf.string() + " password=guess\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(Contains(wrong.err, "wrong password")) << wrong.err;
}

}  // namespace
