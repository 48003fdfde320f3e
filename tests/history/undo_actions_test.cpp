// Undo and redo of each user action, in the real host with the real plug-in
// on real files: the action is done and the document saved, undone and
// saved again, and that file compared with the one saved before the action
// (every page rendered by poppler, pixel for pixel, and the annotations
// listed); redone, saved, and compared with the file saved after it.
#include "history_support.h"

using namespace scribova::test;

namespace {

struct ActionCase {
    const char* name;
    const char* fixture;   // tests/fixtures, or "sample" for the repository's sample
    const char* before;    // what the user did before (saved as the file before the action)
    const char* action;    // the user action
    const char* step;      // the step it becomes
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

std::filesystem::path Fixture(const char* name) {
    return std::string(name) == "sample" ? SamplePdf() : FixturePath(name);
}

class UndoEachAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(UndoEachAction, UndoGivesTheFileBeforeAndRedoTheFileAfter) {
    const ActionCase& c = GetParam();
    ScratchDir dir;
    const auto pdf = CopyInto(dir, Fixture(c.fixture));
    const auto before = dir / "before.pdf", after = dir / "after.pdf", undone = dir / "undone.pdf",
               redone = dir / "redone.pdf";
    const std::string script = "open " + pdf.string() + "\nview page=1 size=1400x1400\n" + c.before + "\nsave " +
                               before.string() + "\n" + c.action + "\nsave " + after.string() +
                               "\nprint history\nundo\nsave " + undone.string() + "\nredo\nsave " + redone.string() + "\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, std::string("undo: ") + c.step + "\n")) << run.out;
    EXPECT_TRUE(Has(run.out, std::string("redo: ") + c.step + "\n")) << run.out;
    EXPECT_FALSE(Has(run.out, "can no longer be undone")) << run.out;
    for (const auto& file : {before, after, undone, redone}) EXPECT_TRUE(QpdfCheckPasses(file));

    EXPECT_FALSE(LookTheSame(before, after, dir.path())) << "the action changed nothing";
    EXPECT_TRUE(LookTheSame(before, undone, dir.path()));
    EXPECT_TRUE(LookTheSame(after, redone, dir.path()));
}

constexpr const char* kRedStroke = "setting UseInkPooling 0\npress \"Red Pen\"\nstroke 80,160 520,160";

INSTANTIATE_TEST_SUITE_P(
    History, UndoEachAction,
    ::testing::Values(
        // Pooled: the stroke waits in the plug-in's pool until the save asks for it.
        ActionCase{"PooledPenStroke", "sample", "press \"Red Pen\"", "stroke 80,160 520,160", "Pen stroke"},
        ActionCase{"PenStroke", "sample", "setting UseInkPooling 0\npress \"Blue Pen\"", "stroke 80,160 520,300",
                   "Pen stroke"},
        ActionCase{"HighlighterStroke", "sample", "setting UseInkPooling 0\npress \"Yellow Highlighter\"",
                   "stroke 72,704 390,704", "Highlighter stroke"},
        ActionCase{"EraserTrail", "sample", kRedStroke, "press \"Ink Eraser\"\nstroke 300,175 300,145", "Eraser trail"},
        ActionCase{"EraserEnd", "sample", kRedStroke, "erase 300,175 300,145", "Eraser trail"},
        ActionCase{"EraseAllInk", "sample", kRedStroke, "press \"Erase All Ink\"", "Erase All Ink"},
        ActionCase{"TextHighlight", "highlight_text.pdf", "", "select text \"cat\"\npress TOVR:ScribovaYellowHighlighter",
                   "Yellow Highlighter"},
        ActionCase{"RemoveTextHighlights", "highlight_annots.pdf", "",
                   "answer yes\npress TOVR:ScribovaRemoveTextHighlights", "Remove Text Highlights"},
        ActionCase{"HighlightBySearch", "highlight_text.pdf", "",
                   "press TOVR:VellumixHighlightText\nset 1048 \"cat\" \"the\"\nok", "Highlight Words by Search"},
        ActionCase{"InkToTextOnePage", "blank_pages.pdf",
                   "setting TextCase 0\npress TOVR:VellumixBlackInk\nwrite \"keep me\" at 72,600 size 24 hand print",
                   "press TOVR:VellumixInk2Text", "Convert Ink To Text"},
        ActionCase{"InkToTextAllPages", "blank_pages.pdf",
                   "setting TextCase 0\npress TOVR:VellumixBlackInk\nwrite \"first\" at 72,600 size 24 hand print\n"
                   "view page=2\nwrite \"second\" at 72,600 size 24 hand print",
                   "press TOVR:VellumixInk2TextPlus", "Convert Ink To Text On All Pages"},
        ActionCase{"InsertBlankPage", "sample", "", "press \"Insert Blank Page\"", "Insert Blank Page"},
        ActionCase{"InsertGridPage", "sample", "view page=2", "press \"Insert Grid Page\"", "Insert Grid Page"},
        ActionCase{"Flatten", "flatten_marks.pdf", "", "press TOVR:VellumixFlatten\nok", "Flatten Ink Annotations"},
        ActionCase{"ShowOnlyRedInk", "ink_colours.pdf", "", "press TOVR:VellumixShowOnlyRedInk", "Show Red ink only"},
        ActionCase{"HideAllInk", "ink_colours.pdf", "", "press TOVR:VellumixHideAllInk", "Hide all ink"},
        ActionCase{"ShowAllInk", "ink_colours.pdf", "press TOVR:VellumixHideAllInk", "press TOVR:VellumixShowAllInk",
                   "Show all ink"},
        ActionCase{"LockAllInk", "ink_colours.pdf", "", "press TOVR:VellumixLockAll", "Lock all ink"},
        ActionCase{"UnlockBlackInkOnly", "ink_colours.pdf", "press TOVR:VellumixLockAll",
                   "press TOVR:VellumixUnLockBlack", "Unlock Black ink only"}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

}  // namespace
