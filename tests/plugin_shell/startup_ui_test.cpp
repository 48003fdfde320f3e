// The plug-in's toolbars, menus and notifications, as the real host holds
// them after start-up.
#include <gtest/gtest.h>

#include "host_output.h"

using namespace scribova::test;

namespace {

// One expected toolbar button. ButtonLine turns each field into the host's text, and
// enabledWithoutDocument becomes "enabled yes" or "enabled no" because these runs open no
// document.
struct ButtonRow {
    const char* name;
    // The number printed after "bitmap". The root menu items below reuse the same numbers for the
    // matching tools, for example 1001 for both the Black Pen button and the Black Inking Tool.
    int bitmap;
    const char* label;
    const char* tooltip;
    bool enabledWithoutDocument;
};

// The rows must stay in toolbar order, because ExpectToolbar compares entry i with row i under the
// number i + 1. The 22 rows must also match the "22 buttons" in the header. Only Preferences and
// Help are enabled when no document is open.
const ButtonRow kPenButtons[] = {
    {"TOVR:VellumixBlackInk", 1001, "Black Pen", "Add black inking to current page", false},
    {"TOVR:VellumixRedInk", 1003, "Red Pen", "Add red inking to current page", false},
    {"TOVR:VellumixBlueInk", 1004, "Blue Pen", "Add blue inking to current page", false},
    {"TOVR:VellumixGreenInk", 1011, "Green Pen", "Add green inking to current page", false},
    {"TOVR:VellumixWhiteInk", 1025, "White Pen", "Add white inking to current page", false},
    {"TOVR:VellumixLimeInk", 1012, "Green Highlighter", "Add green highlighting to current page", false},
    {"TOVR:VellumixYellowInk", 1014, "Yellow Highlighter", "Add yellow highlighting to current page", false},
    {"TOVR:VellumixMagentaInk", 1015, "Magenta Highlighter", "Add magenta highlighting to current page", false},
    {"TOVR:VellumixCyanInk", 1013, "Cyan Highlighter", "Add cyan highlighting to current page", false},
    {"TOVR:VellumixWhiteHigh", 1027, "Red Highlighter", "Add red highlighting to current page", false},
    {"TOVR:VellumixEraser", 1016, "Ink Eraser", "Erase inking from current page", false},
    {"TOVR:VellumixEraseAll", 1009, "Erase All Ink", "Erase all inking from current page", false},
    {"TOVR:VellumixInk2Text", 1008, "Convert Ink To Text", "Convert ink to text", false},
    {"TOVR:VellumixInk2TextPlus", 1055, "Convert Ink To Text On All Pages", "Convert ink to text on all pages", false},
    {"TOVR:VellumixInsertPage", 1026, "Insert Blank Page", "Insert Blank Page", false},
    {"TOVR:VellumixInsertNotebookPage", 1065, "Insert Notebook Page", "Insert Notebook Page", false},
    {"TOVR:VellumixInsertYellowPage", 1062, "Insert Yellow Page", "Insert Yellow Page", false},
    {"TOVR:VellumixInsertGreenPage", 1063, "Insert Green Page", "Insert Green Page", false},
    {"TOVR:VellumixInsertGridPage", 1064, "Insert Grid Page", "Insert Grid Page", false},
    {"TOVR:VellumixFlatten", 1017, "Flatten Ink Annotations", "Flatten ink annotations", false},
    {"TOVR:VellumixPreferences", 1002, "Preferences...", "Inking preferences...", true},
    {"TOVR:VellumixHelp", 1022, "Help...", "Help...", true},
};

// Twelve rows, in the order the host prints them, to match the "12 buttons" header. Every one is
// disabled when no document is open.
const ButtonRow kManageButtons[] = {
    {"TOVR:VellumixManageInk", 1066, "Show Black ink only", "Show only Black ink on the current page, hide the rest", false},
    {"TOVR:VellumixShowOnlyRedInk", 1067, "Show Red ink only", "Show only Red ink on the current page, hide the rest", false},
    {"TOVR:VellumixShowOnlyBlueInk", 1068, "Show Blue ink only", "Show only Blue ink on the current page, hide the rest", false},
    {"TOVR:VellumixShowOnlyGreenInk", 1069, "Show Green ink only", "Show only Green ink on the current page, hide the rest", false},
    {"TOVR:VellumixShowAllInk", 1070, "Show all ink", "Show all ink on the current page", false},
    {"TOVR:VellumixHideAllInk", 1071, "Hide all ink", "Hide all ink on the current page", false},
    {"TOVR:VellumixUnLockBlack", 1075, "Unlock Black ink only", "Unlock only Black ink on the current page, lock the rest", false},
    {"TOVR:VellumixUnLockRed", 1076, "Unlock Red ink only", "Unlock only Red ink on the current page, lock the rest", false},
    {"TOVR:VellumixUnLockBlue", 1077, "Unlock Blue ink only", "Unlock only Blue ink on the current page, lock the rest", false},
    {"TOVR:VellumixUnLockGreen", 1078, "Unlock Green ink only", "Unlock only Green ink on the current page, lock the rest", false},
    {"TOVR:VellumixUnLockAll", 1074, "Unlock all ink", "Unlock all ink on the current page", false},
    {"TOVR:VellumixLockAll", 1073, "Lock all ink", "Lock all ink on the current page", false},
};

// Seven rows, to match the "7 buttons" header. The order here does not follow the bitmap numbers
// (1059 comes after 1060), so sorting the rows would break the comparison.
const ButtonRow kHighlightButtons[] = {
    {"TOVR:ScribovaYellowHighlighter", 1056, "Yellow Highlighter", "Highlight selected text with yellow highlighter", false},
    {"TOVR:ScribovaGreenHighlighter", 1057, "Green Highlighter", "Highlight selected text with green highlighter", false},
    {"TOVR:ScribovaRedHighlighter", 1058, "Red Highlighter", "Highlight selected text with red highlighter", false},
    {"TOVR:ScribovaMagentaHighlighter", 1060, "Magenta Highlighter", "Highlight selected text with magenta highlighter", false},
    {"TOVR:ScribovaCyanHighlighter", 1059, "Cyan Highlighter", "Highlight selected text with cyan highlighter", false},
    {"TOVR:ScribovaRemoveTextHighlights", 1053, "Remove Text Highlights", "Remove all text highlights from a current document", false},
    {"TOVR:ScribovaRTextHighlightsBySearch", 1061, "Highlight by Search", "Highlight text by search in the current document", false},
};

// The "ui" line of a button, as the host prints it.
std::string ButtonLine(int number, const ButtonRow& row, bool withLabel, int priority) {
    // The whole line is compared with EXPECT_EQ, so the double-space separators must match
    // exactly. For example, (1, first pen row, true, 800) gives "1. TOVR:VellumixBlackInk  bitmap
    // 1001  label "Black Pen" (priority 800)  tooltip "Add black inking to current page"  enabled
    // no  marked no".
    std::string line = std::to_string(number) + ". " + row.name + "  bitmap " + std::to_string(row.bitmap);
    // The label and its priority appear only together. The host 9.0 and 8.0 runs pass false, so
    // their lines go straight from bitmap to tooltip.
    if (withLabel) line += std::string("  label \"") + row.label + "\" (priority " + std::to_string(priority) + ")";
    // Every button line ends in "marked no". No row can ask for a marked button.
    line += std::string("  tooltip \"") + row.tooltip + "\"  enabled " + (row.enabledWithoutDocument ? "yes" : "no") +
            "  marked no";
    return line;
}

// N is deduced from the array, so the count check always uses the table's own length and never a
// separate constant.
template <size_t N>
void ExpectToolbar(const std::string& out, const std::string& header, const ButtonRow (&rows)[N], bool withLabels,
                   int priority) {
    // The header includes the button count, dock and layout, so any difference in those shows up
    // as an empty block rather than as a line-by-line mismatch.
    const std::vector<std::string> block = Block(out, header);
    // ASSERT_* inside a void helper returns only from the helper. The calling test goes on to its
    // next toolbar, and the failure still marks the test.
    ASSERT_FALSE(block.empty()) << header << "\n" << out;
    const std::vector<std::string> buttons = DirectEntries(block);
    // The count is checked before the loop so that buttons[i] is never read past its end.
    ASSERT_EQ(buttons.size(), N) << header;
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(buttons[i], ButtonLine(static_cast<int>(i + 1), rows[i], withLabels, priority));
}

// On the default host, both pen toolbars use priority 800 and layout 1. The highlight toolbar uses
// priority 0 and layout 0, and its docking differs only from the manage toolbar (dock 3).
TEST(PluginUi, ToolbarsOnACurrentHost) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"ui"});
    // Stops before any output is parsed when the host failed, and shows its error stream in the
    // message.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectToolbar(run.out,
                  "toolbar TOVR:VellumixToolbar \"Pen Inking\" (22 buttons; floating \"Pen Inking Tools\", dock 0, "
                  "layout 1)",
                  kPenButtons, true, 800);
    ExpectToolbar(run.out,
                  "toolbar TOVR:VellumixToolbarManage \"Manage Pen Inking\" (12 buttons; floating \"Manage Pen "
                  "Inking\", dock 3, layout 1)",
                  kManageButtons, true, 800);
    ExpectToolbar(run.out,
                  "toolbar TOVR:ScribovaTextHighlight \"Highlight Text\" (7 buttons; floating \"Highlight Text\", "
                  "dock 0, layout 0)",
                  kHighlightButtons, true, 0);
}

// With --host-version 9.0, labels disappear and the pen toolbars switch to layout 0. The highlight
// toolbar is not checked here.
TEST(PluginUi, HostNineHasNoLabelsAndLayoutZero) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"--host-version", "9.0", "ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectToolbar(run.out,
                  "toolbar TOVR:VellumixToolbar \"Pen Inking\" (22 buttons; floating \"Pen Inking Tools\", dock 0, "
                  "layout 0)",
                  kPenButtons, false, 0);
    ExpectToolbar(run.out,
                  "toolbar TOVR:VellumixToolbarManage \"Manage Pen Inking\" (12 buttons; floating \"Manage Pen "
                  "Inking\", dock 3, layout 0)",
                  kManageButtons, false, 0);
    // The whole output is searched, so no toolbar on this host may print a flyout.
    EXPECT_FALSE(Contains(run.out, "flyout"));
}

// With --host-version 8.0, each toolbar shows only its first button at top level and nests the
// rest in a flyout.
TEST(PluginUi, HostsBeforeNinePutAllButTheFirstButtonIntoAFlyout) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"--host-version", "8.0", "ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The header prefixes stop at the button count. Dock and layout are checked only once, at the
    // end, across the whole output.
    struct Expected {
        const char* header;
        const ButtonRow* rows;
        size_t count;
    };
    const Expected toolbars[] = {
        {"toolbar TOVR:VellumixToolbar \"Pen Inking\" (1 buttons;", kPenButtons, std::size(kPenButtons)},
        {"toolbar TOVR:VellumixToolbarManage \"Manage Pen Inking\" (1 buttons;", kManageButtons,
         std::size(kManageButtons)},
        {"toolbar TOVR:ScribovaTextHighlight \"Highlight Text\" (1 buttons;", kHighlightButtons,
         std::size(kHighlightButtons)},
    };
    // For each toolbar, the top level must hold exactly row 0, and the flyout must hold the
    // remaining count - 1 rows. For the pen toolbar, 22 rows give "flyout (21 buttons)".
    for (const Expected& toolbar : toolbars) {
        SCOPED_TRACE(toolbar.header);
        const std::vector<std::string> block = Block(run.out, toolbar.header);
        ASSERT_FALSE(block.empty()) << run.out;
        const std::vector<std::string> top = DirectEntries(block);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0], ButtonLine(1, toolbar.rows[0], false, 0));
        // The block is joined back into text so that the flyout search sees only this toolbar.
        // Searching run.out instead would find the first toolbar's flyout every time.
        std::string blockText;
        for (const std::string& line : block) blockText += line + "\n";
        const std::vector<std::string> flyout =
            DirectEntries(Block(blockText, "flyout (" + std::to_string(toolbar.count - 1) + " buttons)"));
        ASSERT_EQ(flyout.size(), toolbar.count - 1) << blockText;
        // Flyout numbering starts again at 1 while the rows are offset by one. Flyout entry 1 is
        // row 1, the Red Pen for the pen toolbar.
        for (size_t i = 0; i < flyout.size(); ++i)
            EXPECT_EQ(flyout[i], ButtonLine(static_cast<int>(i + 1), toolbar.rows[i + 1], false, 0));
    }
    // Contains only needs one occurrence, so this shows that at least one toolbar has dock 0 and
    // layout 0, not all three.
    EXPECT_TRUE(Contains(run.out, "dock 0, layout 0)"));
    // No label appears anywhere, which also covers the flyout entries.
    EXPECT_FALSE(Contains(run.out, "label \""));
}

// The Extensions menu must hold exactly the two submenu entries, both enabled with no document
// open.
TEST(PluginUi, MenusUnderExtensions) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::vector<std::string> extensions = DirectEntries(Block(run.out, "menu Extensions"));
    ASSERT_EQ(extensions.size(), 2u) << run.out;
    EXPECT_EQ(extensions[0], "1. \"Pen Inking\" TOVR:VellumixRootMenu  enabled yes  marked no");
    EXPECT_EQ(extensions[1], "2. \"Manage Pen Inking\" TOVR:VellumixManagePenInking  enabled yes  marked no");

    // Every root item is disabled except the Insert Pages submenu, Preferences and Help. Insert
    // Pages is the only item without a bitmap.
    const std::vector<std::string> root = DirectEntries(Block(run.out, "menu TOVR:VellumixRoot \"Tablet PC Inking...\""));
    const char* const rootItems[] = {
        "1. \"Black Inking Tool\" TOVR:VellumixInkingToolBlack  bitmap 1001  enabled no",
        "2. \"Red Inking Tool\" TOVR:VellumixInkingToolRed  bitmap 1003  enabled no",
        "3. \"Blue Inking Tool\" TOVR:VellumixInkingToolBlue  bitmap 1004  enabled no",
        "4. \"Green Inking Tool\" TOVR:VellumixInkingToolGreen  bitmap 1011  enabled no",
        "5. \"White Inking Tool\" TOVR:VellumixInkingToolWhite  bitmap 1025  enabled no",
        "6. \"Green Highlighter\" TOVR:VellumixInkingToolLime  bitmap 1012  enabled no",
        "7. \"Yellow Highlighter\" TOVR:VellumixInkingToolYellow  bitmap 1014  enabled no",
        "8. \"Magenta Highlighter\" TOVR:VellumixInkingToolMagenta  bitmap 1015  enabled no",
        "9. \"Cyan Highlighter\" TOVR:VellumixInkingToolCyan  bitmap 1013  enabled no",
        "10. \"Red Highlighter\" TOVR:VellumixInkingToolWhiteHigh  bitmap 1027  enabled no",
        "11. \"Eraser\" TOVR:VellumixInkingEraser  bitmap 1016  enabled no",
        "12. \"Erase All Inking From Current Page\" TOVR:VellumixEraseAll  bitmap 1009  enabled no",
        "13. \"Highlight Words by Search...\" TOVR:VellumixHighlightText  bitmap 1061  enabled no",
        "14. \"Remove Word Highlighting\" TOVR:VellumixRemoveHighlight  bitmap 1053  enabled no",
        "15. \"Convert Ink To Text\" TOVR:VellumixInkToText  bitmap 1008  enabled no",
        "16. \"Insert Pages\" TOVR:VellumixInsertNewPages  enabled yes",
        "17. \"Flatten Ink Annotations...\" TOVR:VellumixInkFlatten  bitmap 1017  enabled no",
        "18. \"Preferences...\" TOVR:VellumixInkingPrefs  bitmap 1002  enabled yes",
        "19. \"Help...\" TOVR:VellumixInkingHelp  bitmap 1022  enabled yes",
    };
    // The size is asserted first so that the indexed loop cannot read past either array.
    ASSERT_EQ(root.size(), std::size(rootItems)) << run.out;
    // rfind(prefix, 0) == 0 is a starts-with test. Each expectation stops after "enabled", so the
    // rest of the line (such as "marked") is not checked.
    for (size_t i = 0; i < root.size(); ++i) EXPECT_EQ(root[i].rfind(rootItems[i], 0), 0u) << root[i];

    // Insert Pages is a submenu of its own. Its header uses a different name from the root item
    // that opens it.
    const std::vector<std::string> insert =
        DirectEntries(Block(run.out, "menu TOVR:VellumixInsertNewPagesBase \"Insert Pages\""));
    // Contains only asks for a substring, and the first name is also inside the four names after
    // it. That first check therefore holds for any of the five entries, and position alone ties
    // the first name to entry 1.
    const char* const insertNames[] = {"TOVR:VellumixInsertBlankPage", "TOVR:VellumixInsertBlankPageNotebook",
                                       "TOVR:VellumixInsertBlankPageNotebookYellow",
                                       "TOVR:VellumixInsertBlankPageNotebookGreen",
                                       "TOVR:VellumixInsertBlankPageNotebookGrid"};
    ASSERT_EQ(insert.size(), std::size(insertNames)) << run.out;
    for (size_t i = 0; i < insert.size(); ++i) {
        EXPECT_TRUE(Contains(insert[i], insertNames[i])) << insert[i];
        // Each page type is disabled with no document open, even though the submenu itself is
        // enabled.
        EXPECT_TRUE(Contains(insert[i], "enabled no")) << insert[i];
    }

    // Thirteen show, hide, lock and unlock entries. None of them carries a bitmap, unlike the
    // matching toolbar buttons.
    const std::vector<std::string> showHide = DirectEntries(Block(run.out, "menu TOVR:VellumixShowHide \"Manage Pen Inking\""));
    const char* const showHideNames[] = {
        "TOVR:VellumixShowBlack",   "TOVR:VellumixShowRed",        "TOVR:VellumixShowBlue",
        "TOVR:VellumixShowGreen",   "TOVR:VellumixHideAllCurrent", "TOVR:VellumixShowAllCurrent",
        "TOVR:VellumixSep",         "TOVR:VellumixUnlockBlack",    "TOVR:VellumixUnlockRed",
        "TOVR:VellumixUnlockBlue",  "TOVR:VellumixUnlockGreen",    "TOVR:VellumixLockAllCurrent",
        "TOVR:VellumixUnlockAllCurrent"};
    ASSERT_EQ(showHide.size(), std::size(showHideNames)) << run.out;
    for (size_t i = 0; i < showHide.size(); ++i) {
        EXPECT_TRUE(Contains(showHide[i], showHideNames[i])) << showHide[i];
        EXPECT_FALSE(Contains(showHide[i], "bitmap")) << showHide[i];
    }
    // Index 6 is the seventh entry, the separator, whose label is "-" and which stays enabled.
    // Indexing it is safe only because the size was asserted above.
    EXPECT_EQ(showHide[6], "7. \"-\" TOVR:VellumixSep  enabled yes  marked no");
}

// Each of the two host help menus must receive exactly one plug-in entry. The help entry reuses
// the toolbar's TOVR:VellumixHelp command name.
TEST(PluginUi, HelpAndAboutItemsInTheHostMenus) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> help = DirectEntries(Block(run.out, "menu UsingExtensions"));
    ASSERT_EQ(help.size(), 1u) << run.out;
    EXPECT_EQ(help[0], "1. \"Scribova...\" TOVR:VellumixHelp  enabled yes  marked no");
    const std::vector<std::string> about = DirectEntries(Block(run.out, "menu AboutExtensions"));
    ASSERT_EQ(about.size(), 1u) << run.out;
    EXPECT_EQ(about[0], "1. \"Scribova Plug-in...\" TOVR:AboutVellumix  enabled yes  marked no");
}

// With --no-edit, the substring "TOVR:VellumixToolbar" also occurs in TOVR:VellumixToolbarManage,
// and "TOVR:VellumixRoot" occurs in TOVR:VellumixRootMenu. So each check rules out both related
// names at once.
TEST(PluginUi, HostThatCannotEditGetsOnlyTheHighlightToolbar) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"--no-edit", "ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(run.out, "TOVR:VellumixToolbar"));
    EXPECT_FALSE(Contains(run.out, "TOVR:VellumixRoot"));
    // All that is asked of the Extensions menu is an empty list of entries.
    EXPECT_TRUE(DirectEntries(Block(run.out, "menu Extensions")).empty()) << run.out;
    ExpectToolbar(run.out,
                  "toolbar TOVR:ScribovaTextHighlight \"Highlight Text\" (7 buttons; floating \"Highlight Text\", "
                  "dock 0, layout 0)",
                  kHighlightButtons, true, 0);
    // Notifications and the help items do not depend on editing.
    for (const char* selector : {"0", "7", "14", "32", "57", "95"})
        EXPECT_TRUE(Contains(run.out, std::string("notification ") + selector + ": 1 handler")) << selector;
    // The About command name must still appear somewhere in the output on a host without editing.
    EXPECT_TRUE(Contains(run.out, "TOVR:AboutVellumix"));
}

// Each listed selector must report exactly "1 handler". Selectors not in the list are neither
// required nor ruled out.
TEST(PluginUi, SixNotificationsRegistered) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"ui"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* selector : {"0", "7", "14", "32", "57", "95"})
        EXPECT_TRUE(Contains(run.out, std::string("notification ") + selector + ": 1 handler")) << run.out;
}

// The script runs in order. The About dialog is printed, then closed with ok, before Preferences
// opens and is cancelled. Only after that come the two presses that need a document.
TEST(PluginCommands, HelpAboutAndLaterCommandsWhenPressed) {
    ScratchDir dir;
    const HostRun run = RunScriptIn(dir,
                                    "press TOVR:VellumixHelp\n"
                                    "press TOVR:AboutVellumix\n"
                                    "print dialog\n"
                                    "ok\n"
                                    "press TOVR:VellumixPreferences\n"
                                    "cancel\n"
                                    "press TOVR:VellumixBlackInk\n"
                                    "press TOVR:ScribovaRTextHighlightsBySearch\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The printed help path must match, and the same path must exist as a regular file, so a
    // correct message about a missing file still fails.
    const std::string help = (PluginFolder() / "scribova.html").string();
    EXPECT_TRUE(Contains(run.out, "help: " + help)) << run.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(help));
    // The whole dialog dump is matched as one multi-line string, so the item order, the ids, the
    // enabled states and the focus on the OK button all count.
    EXPECT_TRUE(Contains(run.out,
                         "dialog \"About Scribova Plug-in\" (template 1006)\n"
                         "  -1 group-box \"About Scribova Plug-in\" enabled yes\n"
                         "  -1 icon \"1020\" enabled yes\n"
                         "  1001 centred-text \"Scribova Plug-in for Adobe Acrobat\" enabled yes\n"
                         "  1002 centred-text \"Version 1.9, Build date: Jan 11 2022, 64-bit\" enabled yes\n"
                         "  1 default-button \"OK\" enabled yes focus\n"))
        << run.out;
    // Preferences is checked only for opening its property sheet. Its contents are not inspected.
    EXPECT_TRUE(Contains(run.out, "dialog: the property sheet \"Scribova Plug-in Preferences\" opens")) << run.out;
    // Without a document the pen and highlight commands stay disabled.
    EXPECT_TRUE(Contains(run.out, "press: TOVR:VellumixBlackInk is disabled")) << run.out;
    // With no document open, the host reports the press as disabled instead of running the
    // command.
    EXPECT_TRUE(Contains(run.out, "press: TOVR:ScribovaRTextHighlightsBySearch is disabled")) << run.out;
}

}  // namespace
