/*
 * Builds the plug-in's presence in the host: the pen, manage and highlight toolbars from static
 * button tables, the pen and manage submenus under the host's Extensions menu, help and about
 * items in host menus, and the pen notifications. Each procedure handed to the host goes through
 * CallbackFor, which keeps one host callback per procedure for the whole run, so registering and
 * later unregistering a notification use the same callback. SetUpPenCommands registers the
 * notifications and, only when the host reports a "CanEdit" configuration, builds the two pen
 * toolbars and the menus. The pen toolbar's buttons are recorded so DestroyPenToolbarButtons can
 * destroy them, and UnregisterPenNotifications only finds the registered callbacks because the
 * same cache is still in place.
 */
#include "plugin/shell/commands_ui.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/resources.h"
#include "plugin/commands/page_commands.h"
#include "plugin/highlighting/highlight_commands.h"
#include "plugin/host/binding.h"
#include "plugin/host/host_info.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/inking_commands.h"
#include "plugin/inking/enabled_tests.h"
#include "plugin/inking/ink_notifications.h"
#include "plugin/preferences/preferences_command.h"
#include "plugin/recognition/recognition_commands.h"
#include "plugin/resources/resource_ids.h"
#include "plugin/settings/settings.h"
#include "plugin/shell/help_about.h"

namespace scribova {
namespace {

// Pen ids and other small numbers travel as client data.
void* Data(std::intptr_t value) { return reinterpret_cast<void*>(value); }
// The client data of buttons whose handlers ignore it: the string shown.
void* TextData(const char* text) { return const_cast<char*>(text); }

// Every menu item here is added at this position, so items show up in the order the code adds
// them.
constexpr ASInt32 kAppendPosition = 9999;
// Passed as the shortcut character to AVMenuItemNew, so no menu item made here has a keyboard
// shortcut.
constexpr char kNoShortcut = 0;
// The enabled test of every pen-toolbar button gets 8; it ignores it.
constexpr std::intptr_t kPenToolbarEnabledData = 8;

// ---- Host callbacks ----------------------------------------------------------

// One host callback per plug-in procedure, made on first use and kept for the
// run (notifications are unregistered with the same callback).
ASCallback CallbackFor(ASGenericProc proc) {
    // The map lives for the whole run and no entry is ever erased, so ASCallbackCreate runs at
    // most once per procedure and later lookups return that same callback.
    static std::map<ASGenericProc, ASCallback> callbacks;
    auto found = callbacks.find(proc);
    if (found != callbacks.end()) return found->second;
    ASCallback callback = ASCallbackCreate(Extension(), proc);
    callbacks.emplace(proc, callback);
    return callback;
}
// Typed procedures are turned into the generic form first, so CallbackFor(&SelectPen) and a table
// entry holding SelectPen reach the same map key and share one callback.
template <typename Fn>
ASCallback CallbackFor(Fn* fn) {
    return CallbackFor(ToGenericProc(fn));
}

// ---- Notifications -----------------------------------------------------------

void OnAppDidInitialize(void*) { RegisterInkingTool(); }

// One pen notification: the host selector and the procedure the host calls for it.
struct NotificationSpec {
    ASUns32 selector;
    ASGenericProc proc;
};

// The one list used both to register and to unregister. Two selectors share OnPageViewNotification
// and two share OnDocumentNotification; because of the cache, each pair also shares a single
// callback.
const std::vector<NotificationSpec>& PenNotifications() {
    static const std::vector<NotificationSpec> notifications = {
        {kNotifyAppDidInitialize, ToGenericProc(&OnAppDidInitialize)},
        {kNotifyPageViewWillChange, ToGenericProc(&OnPageViewNotification)},
        {kNotifyPDDocWillSave, ToGenericProc(&OnDocumentNotification)},
        {kNotifyPDDocWillClose, ToGenericProc(&OnDocumentNotification)},
        {kNotifyPageViewWillDeactivate, ToGenericProc(&OnPageViewNotification)},
    };
    return notifications;
}

// ---- Toolbars ------------------------------------------------------------------

struct ButtonSpec {
    const char* name;
    std::uint32_t bitmap;
    // Passed to the execute procedure and, when marked is set, to the marked test as well.
    void* clientData;
    const char* tooltip;
    const char* label;
    AVExecuteProc execute;
    AVComputeEnabledProc enabled;   // null: always enabled
    // Passed only to the enabled test.
    void* enabledData;
    AVComputeMarkedProc marked;     // null: never marked
};

struct ToolbarSpec {
    const char* name;
    const char* title;
    // Passed as the dock position in the position record.
    ASInt32 dockPosition;
    const char* floatingWindowName;
    bool layoutFollowsVersion;   // layout 1 for hosts of version 10 and later
    // Passed with the label text, which is only set on hosts of version 10 and later.
    ASInt32 labelPriority;
    bool loadAsImages;           // bitmaps loaded as images in default colours
};

// Pen toolbar: dock position 0, layout 1 on hosts 10 and later, label priority 800, bitmaps loaded
// with LoadBitmap.
const ToolbarSpec kPenToolbar = {"TOVR:VellumixToolbar", "Pen Inking", 0, "Pen Inking Tools", true, 800, false};
const ToolbarSpec kManageToolbar = {"TOVR:VellumixToolbarManage", "Manage Pen Inking", 3, "Manage Pen Inking", true, 800,
                                    false};
// Highlight toolbar: layout 0 on every host and label priority 0, with bitmaps loaded through
// LoadImage.
const ToolbarSpec kHighlightToolbar = {"TOVR:ScribovaTextHighlight", "Highlight Text", 0, "Highlight Text", false, 0,
                                       true};

// The pen id is the client data, and MakeButton passes client data to both SelectPen and
// IsPenMarked, so both get the same pen id.
ButtonSpec PenButton(const char* name, std::uint32_t bitmap, ASInt32 penId, const char* tooltip, const char* label) {
    return {name, bitmap, Data(penId), tooltip, label, &SelectPen, &IsInkingEnabled, Data(kPenToolbarEnabledData),
            &IsPenMarked};
}
// A pen-toolbar command: client data 0, the same enabled test as the pen buttons, and no marked
// test.
ButtonSpec PenToolbarCommand(const char* name, std::uint32_t bitmap, const char* tooltip, const char* label,
                             AVExecuteProc execute) {
    return {name, bitmap, Data(0), tooltip, label, execute, &IsInkingEnabled, Data(kPenToolbarEnabledData), nullptr};
}
// No enabled or marked test, so these buttons are never greyed out or marked; the client data is
// the given text.
ButtonSpec AlwaysEnabled(const char* name, std::uint32_t bitmap, const char* clientText, const char* tooltip,
                         const char* label, AVExecuteProc execute) {
    return {name, bitmap, TextData(clientText), tooltip, label, execute, nullptr, nullptr, nullptr};
}

// Eleven pen buttons come first, then nine commands, then Preferences and Help. On hosts before
// version 9 the black pen, as the first entry, is the only button on the toolbar and the other
// twenty-one sit in its flyout.
const std::vector<ButtonSpec>& PenToolbarButtons() {
    static const std::vector<ButtonSpec> buttons = {
        PenButton("TOVR:VellumixBlackInk", kBmpBlackPen, kBlackPen, "Add black inking to current page", "Black Pen"),
        PenButton("TOVR:VellumixRedInk", kBmpRedPen, kRedPen, "Add red inking to current page", "Red Pen"),
        PenButton("TOVR:VellumixBlueInk", kBmpBluePen, kBluePen, "Add blue inking to current page", "Blue Pen"),
        PenButton("TOVR:VellumixGreenInk", kBmpGreenPen, kGreenPen, "Add green inking to current page", "Green Pen"),
        PenButton("TOVR:VellumixWhiteInk", kBmpWhitePen, kWhitePen, "Add white inking to current page", "White Pen"),
        PenButton("TOVR:VellumixLimeInk", kBmpLimeHighlighter, kGreenHighlighter,
                  "Add green highlighting to current page", "Green Highlighter"),
        PenButton("TOVR:VellumixYellowInk", kBmpYellowHighlighter, kYellowHighlighter,
                  "Add yellow highlighting to current page", "Yellow Highlighter"),
        PenButton("TOVR:VellumixMagentaInk", kBmpMagentaHighlighter, kMagentaHighlighter,
                  "Add magenta highlighting to current page", "Magenta Highlighter"),
        PenButton("TOVR:VellumixCyanInk", kBmpCyanHighlighter, kCyanHighlighter,
                  "Add cyan highlighting to current page", "Cyan Highlighter"),
        PenButton("TOVR:VellumixWhiteHigh", kBmpRedHighlighter, kRedHighlighter,
                  "Add red highlighting to current page", "Red Highlighter"),
        PenButton("TOVR:VellumixEraser", kBmpEraser, kEraserPen, "Erase inking from current page", "Ink Eraser"),
        PenToolbarCommand("TOVR:VellumixEraseAll", kBmpEraseAll, "Erase all inking from current page",
                          "Erase All Ink", &EraseAllInk),
        PenToolbarCommand("TOVR:VellumixInk2Text", kBmpInkToText, "Convert ink to text", "Convert Ink To Text",
                          &ConvertInkToTextCurrentPage),
        PenToolbarCommand("TOVR:VellumixInk2TextPlus", kBmpInkToTextAllPages, "Convert ink to text on all pages",
                          "Convert Ink To Text On All Pages", &ConvertInkToTextAllPages),
        PenToolbarCommand("TOVR:VellumixInsertPage", kBmpInsertPage, "Insert Blank Page", "Insert Blank Page",
                          &InsertBlankPage),
        PenToolbarCommand("TOVR:VellumixInsertNotebookPage", kBmpInsertNotebookPage, "Insert Notebook Page",
                          "Insert Notebook Page", &InsertNotebookPage),
        PenToolbarCommand("TOVR:VellumixInsertYellowPage", kBmpInsertYellowPage, "Insert Yellow Page",
                          "Insert Yellow Page", &InsertYellowPage),
        PenToolbarCommand("TOVR:VellumixInsertGreenPage", kBmpInsertGreenPage, "Insert Green Page",
                          "Insert Green Page", &InsertGreenPage),
        PenToolbarCommand("TOVR:VellumixInsertGridPage", kBmpInsertGridPage, "Insert Grid Page", "Insert Grid Page",
                          &InsertGridPage),
        PenToolbarCommand("TOVR:VellumixFlatten", kBmpFlatten, "Flatten ink annotations", "Flatten Ink Annotations",
                          &FlattenInkAnnotations),
        AlwaysEnabled("TOVR:VellumixPreferences", kBmpPreferences, "Inking Preferences...", "Inking preferences...",
                      "Preferences...", &ShowPreferences),
        AlwaysEnabled("TOVR:VellumixHelp", kBmpHelp, "Help...", "Help...", "Help...", &ShowHelp),
    };
    // The vector is built on the first call, and every later call returns that same vector.
    return buttons;
}

// Client data goes to the execute procedure: a pen id for the per-colour commands, otherwise the
// number listed in the table. The enabled test matches the pen toolbar's, and none of these
// buttons has a marked test.
ButtonSpec ManageButton(const char* name, std::uint32_t bitmap, std::intptr_t clientData, const char* tooltip,
                        const char* label, AVExecuteProc execute) {
    return {name, bitmap, Data(clientData), tooltip, label, execute, &IsInkingEnabled, Data(kPenToolbarEnabledData),
            nullptr};
}

// Twelve buttons: four show-only, show all, hide all, four unlock-only, unlock all and lock all.
const std::vector<ButtonSpec>& ManageToolbarButtons() {
    static const std::vector<ButtonSpec> buttons = {
        ManageButton("TOVR:VellumixManageInk", kBmpShowOnlyBlack, kBlackPen,
                     "Show only Black ink on the current page, hide the rest", "Show Black ink only",
                     &ShowOnlyInkColor),
        ManageButton("TOVR:VellumixShowOnlyRedInk", kBmpShowOnlyRed, kRedPen,
                     "Show only Red ink on the current page, hide the rest", "Show Red ink only", &ShowOnlyInkColor),
        ManageButton("TOVR:VellumixShowOnlyBlueInk", kBmpShowOnlyBlue, kBluePen,
                     "Show only Blue ink on the current page, hide the rest", "Show Blue ink only", &ShowOnlyInkColor),
        ManageButton("TOVR:VellumixShowOnlyGreenInk", kBmpShowOnlyGreen, kGreenPen,
                     "Show only Green ink on the current page, hide the rest", "Show Green ink only",
                     &ShowOnlyInkColor),
        ManageButton("TOVR:VellumixShowAllInk", kBmpShowAll, 3, "Show all ink on the current page", "Show all ink",
                     &ShowAllInk),
        ManageButton("TOVR:VellumixHideAllInk", kBmpHideAll, 0, "Hide all ink on the current page", "Hide all ink",
                     &HideAllInk),
        ManageButton("TOVR:VellumixUnLockBlack", kBmpUnlockBlack, kBlackPen,
                     "Unlock only Black ink on the current page, lock the rest", "Unlock Black ink only",
                     &UnlockOnlyInkColor),
        ManageButton("TOVR:VellumixUnLockRed", kBmpUnlockRed, kRedPen,
                     "Unlock only Red ink on the current page, lock the rest", "Unlock Red ink only",
                     &UnlockOnlyInkColor),
        ManageButton("TOVR:VellumixUnLockBlue", kBmpUnlockBlue, kBluePen,
                     "Unlock only Blue ink on the current page, lock the rest", "Unlock Blue ink only",
                     &UnlockOnlyInkColor),
        ManageButton("TOVR:VellumixUnLockGreen", kBmpUnlockGreen, kGreenPen,
                     "Unlock only Green ink on the current page, lock the rest", "Unlock Green ink only",
                     &UnlockOnlyInkColor),
        ManageButton("TOVR:VellumixUnLockAll", kBmpUnlockAll, 0, "Unlock all ink on the current page",
                     "Unlock all ink", &UnlockAllInk),
        ManageButton("TOVR:VellumixLockAll", kBmpLockAll, 0, "Lock all ink on the current page", "Lock all ink",
                     &LockAllInk),
    };
    return buttons;
}

// Enabled through HasActiveDocument with client data 0, not the inking test, so these buttons only
// depend on having an active document.
ButtonSpec HighlightButton(const char* name, std::uint32_t bitmap, std::intptr_t clientData, const char* tooltip,
                           const char* label, AVExecuteProc execute) {
    return {name, bitmap, Data(clientData), tooltip, label, execute, &HasActiveDocument, Data(0), nullptr};
}

// Seven buttons: five colours, each with its highlighter id, then remove-highlights and
// highlight-by-search with client data 0.
const std::vector<ButtonSpec>& HighlightToolbarButtons() {
    static const std::vector<ButtonSpec> buttons = {
        HighlightButton("TOVR:ScribovaYellowHighlighter", kBmpTextYellow, kYellowHighlighter,
                        "Highlight selected text with yellow highlighter", "Yellow Highlighter",
                        &HighlightSelectedText),
        HighlightButton("TOVR:ScribovaGreenHighlighter", kBmpTextGreen, kGreenHighlighter,
                        "Highlight selected text with green highlighter", "Green Highlighter", &HighlightSelectedText),
        HighlightButton("TOVR:ScribovaRedHighlighter", kBmpTextRed, kRedHighlighter,
                        "Highlight selected text with red highlighter", "Red Highlighter", &HighlightSelectedText),
        HighlightButton("TOVR:ScribovaMagentaHighlighter", kBmpTextMagenta, kMagentaHighlighter,
                        "Highlight selected text with magenta highlighter", "Magenta Highlighter",
                        &HighlightSelectedText),
        HighlightButton("TOVR:ScribovaCyanHighlighter", kBmpTextCyan, kCyanHighlighter,
                        "Highlight selected text with cyan highlighter", "Cyan Highlighter", &HighlightSelectedText),
        HighlightButton("TOVR:ScribovaRemoveTextHighlights", kBmpRemoveHighlights, 0,
                        "Remove all text highlights from a current document", "Remove Text Highlights",
                        &RemoveTextHighlights),
        HighlightButton("TOVR:ScribovaRTextHighlightsBySearch", kBmpHighlightBySearch, 0,
                        "Highlight text by search in the current document", "Highlight by Search",
                        &HighlightBySearch),
    };
    return buttons;
}

// Host text for a button label, destroyed once the host has copied it.
struct TextDeleter {
    // Lets TextOwner hand the text back with ASTextDestroy when it leaves scope, right after
    // AVToolButtonSetLabelText.
    void operator()(ASTextRec_* text) const { ASTextDestroy(text); }
};
using TextOwner = std::unique_ptr<ASTextRec_, TextDeleter>;

// As an image, LoadImage is called with zero width and height, so the bitmap keeps its resource
// size and default colours; otherwise LoadBitmap is used. In both cases the handle is cast to the
// host icon type and passed on without a check.
AVIcon LoadButtonIcon(std::uint32_t bitmap, bool asImage) {
    void* instance = ModuleInstance();
    win::HANDLE handle = asImage ? win::LoadImage(instance, bitmap, win::IMAGE_BITMAP, 0, 0, win::LR_DEFAULTCOLOR)
                                 : static_cast<win::HANDLE>(win::LoadBitmap(instance, bitmap));
    return static_cast<AVIcon>(handle);
}

// Steps: icon, new button, execute procedure, then the enabled and marked tests only when the spec
// has them, then help text. The marked test gets clientData, not enabledData, so a pen button's
// marked test sees its pen id.
AVToolButton MakeButton(const ButtonSpec& spec, const ToolbarSpec& toolbar, ASInt32 hostMajor) {
    AVIcon icon = LoadButtonIcon(spec.bitmap, toolbar.loadAsImages);
    AVToolButton button = AVToolButtonNew(ASAtomFromString(spec.name), icon, true, false);
    AVToolButtonSetExecuteProc(button, CallbackFor(spec.execute), spec.clientData);
    if (spec.enabled != nullptr)
        AVToolButtonSetComputeEnabledProc(button, CallbackFor(spec.enabled), spec.enabledData);
    if (spec.marked != nullptr) AVToolButtonSetComputeMarkedProc(button, CallbackFor(spec.marked), spec.clientData);
    AVToolButtonSetHelpText(button, spec.tooltip);
    // Hosts before version 10 get no label text, only the tooltip set above.
    if (hostMajor >= 10) {
        TextOwner label(ASTextFromScriptText(spec.label, 0));
        AVToolButtonSetLabelText(button, label.get(), toolbar.labelPriority);
    }
    return button;
}

// The record is zeroed first, so any field not set here is 0, and size tells the host how large
// the record is. Example: the pen toolbar on a version 11 host gets layout 1, on version 9 layout
// 0; the highlight toolbar gets layout 0 on every host.
void RegisterToolbarPosition(AVToolBar toolbar, const ToolbarSpec& spec, ASInt32 hostMajor) {
    AVToolBarPositionRec position{};
    position.size = sizeof position;
    position.inDoc = false;
    position.dockPosition = spec.dockPosition;
    position.floatingWindowName = spec.floatingWindowName;
    position.stackNum = 1;
    position.offset = INT_MAX;
    position.order = INT_MAX;
    position.layout = spec.layoutFollowsVersion && hostMajor >= 10 ? 1 : 0;
    AVToolBarRegisterPosition(toolbar, &position);
}

// Builds one toolbar. On hosts before version 9, every button after the
// first goes into a flyout attached to the first. created receives every
// button made, in order, as soon as it exists.
void BuildToolbar(const ToolbarSpec& spec, const std::vector<ButtonSpec>& buttons,
                  std::vector<AVToolButton>* created) {
    // Read again for each toolbar, and used for the flyout choice, the position layout and the
    // button labels.
    const ASInt32 hostMajor = HostMajorVersion();
    // Example: on a version 8 host, useFlyout is true and only the first button goes on the
    // toolbar itself.
    const bool useFlyout = hostMajor < 9;
    AVToolBar toolbar = AVToolBarNew(spec.name, spec.title);
    RegisterToolbarPosition(toolbar, spec, hostMajor);
    AVToolButton first = nullptr;
    AVToolBar flyout = nullptr;
    for (const ButtonSpec& buttonSpec : buttons) {
        AVToolButton button = MakeButton(buttonSpec, spec, hostMajor);
        // Recorded before being added, so the list holds every button in table order, including
        // the first and those in the flyout.
        if (created != nullptr) created->push_back(button);
        if (first == nullptr) {
            first = button;
            AVToolBarAddButton(toolbar, button, false, nullptr);
            // The flyout is made only once, with the first button, and only on hosts before
            // version 9.
            if (useFlyout) flyout = AVToolBarNewFlyout();
        } else {
            // The flyout is non-null only when useFlyout is set, so on newer hosts every button
            // goes straight onto the toolbar.
            AVToolBarAddButton(flyout != nullptr ? flyout : toolbar, button, false, nullptr);
        }
    }
    // Attached after all buttons are in it. With an empty button table, first stays null and
    // nothing is attached.
    if (useFlyout && first != nullptr && flyout != nullptr) AVToolButtonSetFlyout(first, flyout);
}

// Filled only by the pen toolbar's BuildToolbar call and emptied by DestroyPenToolbarButtons; the
// other toolbars' buttons are not recorded.
std::vector<AVToolButton>& PenToolbarButtonHandles() {
    static std::vector<AVToolButton> handles;
    return handles;
}

// ---- Menus ---------------------------------------------------------------------

struct MenuReleaser {
    // Releases a menu reference when its MenuRef leaves scope, which here happens after the menu
    // has been filled and attached.
    void operator()(AVMenuRec_* menu) const { AVMenuRelease(menu); }
};
struct MenuItemReleaser {
    // Releases an item reference when its MenuItemRef leaves scope, right after the item has been
    // added to its menu.
    void operator()(AVMenuItemRec_* item) const { AVMenuItemRelease(item); }
};
using MenuRef = std::unique_ptr<AVMenuRec_, MenuReleaser>;
using MenuItemRef = std::unique_ptr<AVMenuItemRec_, MenuItemReleaser>;

struct ItemSpec {
    const char* label;
    const char* name;
    std::uint32_t icon;   // 0: none
    // Passed to the execute procedure and, when marked is set, to the marked test.
    void* clientData;
    AVExecuteProc execute;          // null: no procedures (separator, submenu holder)
    AVComputeEnabledProc enabled;   // null: always enabled
    void* enabledData;
    AVComputeMarkedProc marked;
};

// Same procedures and enabled data as PenButton, so a menu pen item and its toolbar button share
// callbacks and client data.
ItemSpec PenItem(const char* label, const char* name, std::uint32_t icon, ASInt32 penId) {
    return {label, name, icon, Data(penId), &SelectPen, &IsInkingEnabled, Data(kPenToolbarEnabledData), &IsPenMarked};
}
// Unlike the toolbar buttons, the enabled test gets client data 0 here, not 8.
ItemSpec InkingItem(const char* label, const char* name, std::uint32_t icon, std::intptr_t clientData,
                    AVExecuteProc execute) {
    return {label, name, icon, Data(clientData), execute, &IsInkingEnabled, Data(0), nullptr};
}
// No enabled or marked test: always enabled and never marked.
ItemSpec PlainItem(const char* label, const char* name, std::uint32_t icon, AVExecuteProc execute) {
    return {label, name, icon, Data(0), execute, nullptr, nullptr, nullptr};
}

// Eighteen items: eleven pens, four inking commands, then Flatten, Preferences and Help. Flatten
// is at index 15, which kInsertPagesRow depends on.
const std::vector<ItemSpec>& RootMenuItems() {
    static const std::vector<ItemSpec> items = {
        PenItem("Black Inking Tool", "TOVR:VellumixInkingToolBlack", kBmpBlackPen, kBlackPen),
        PenItem("Red Inking Tool", "TOVR:VellumixInkingToolRed", kBmpRedPen, kRedPen),
        PenItem("Blue Inking Tool", "TOVR:VellumixInkingToolBlue", kBmpBluePen, kBluePen),
        PenItem("Green Inking Tool", "TOVR:VellumixInkingToolGreen", kBmpGreenPen, kGreenPen),
        PenItem("White Inking Tool", "TOVR:VellumixInkingToolWhite", kBmpWhitePen, kWhitePen),
        PenItem("Green Highlighter", "TOVR:VellumixInkingToolLime", kBmpLimeHighlighter, kGreenHighlighter),
        PenItem("Yellow Highlighter", "TOVR:VellumixInkingToolYellow", kBmpYellowHighlighter, kYellowHighlighter),
        PenItem("Magenta Highlighter", "TOVR:VellumixInkingToolMagenta", kBmpMagentaHighlighter, kMagentaHighlighter),
        PenItem("Cyan Highlighter", "TOVR:VellumixInkingToolCyan", kBmpCyanHighlighter, kCyanHighlighter),
        PenItem("Red Highlighter", "TOVR:VellumixInkingToolWhiteHigh", kBmpRedHighlighter, kRedHighlighter),
        PenItem("Eraser", "TOVR:VellumixInkingEraser", kBmpEraser, kEraserPen),
        InkingItem("Erase All Inking From Current Page", "TOVR:VellumixEraseAll", kBmpEraseAll, 0, &EraseAllInk),
        InkingItem("Highlight Words by Search...", "TOVR:VellumixHighlightText", kBmpHighlightBySearch, 0,
                   &HighlightBySearch),
        InkingItem("Remove Word Highlighting", "TOVR:VellumixRemoveHighlight", kBmpRemoveHighlights, 0,
                   &RemoveTextHighlights),
        InkingItem("Convert Ink To Text", "TOVR:VellumixInkToText", kBmpInkToText, 0, &ConvertInkToTextCurrentPage),
        // Row 16, the "Insert Pages" submenu holder, is added separately.
        InkingItem("Flatten Ink Annotations...", "TOVR:VellumixInkFlatten", kBmpFlatten, 0, &FlattenInkAnnotations),
        PlainItem("Preferences...", "TOVR:VellumixInkingPrefs", kBmpPreferences, &ShowPreferences),
        PlainItem("Help...", "TOVR:VellumixInkingHelp", kBmpHelp, &ShowHelp),
    };
    return items;
}
// The submenu holder is added just before rootItems[15], so inserting or removing a root item
// before Flatten moves the holder unless this number changes too.
constexpr size_t kInsertPagesRow = 15;   // zero-based place of "Insert Pages"

// Thirteen items, with a "-" separator between the show/hide and lock/unlock groups. The separator
// has no procedures, so AppendItem only gives it a label and a name.
const std::vector<ItemSpec>& ShowHideMenuItems() {
    static const std::vector<ItemSpec> items = {
        InkingItem("Show only Black ink", "TOVR:VellumixShowBlack", 0, kBlackPen, &ShowOnlyInkColor),
        InkingItem("Show only Red ink", "TOVR:VellumixShowRed", 0, kRedPen, &ShowOnlyInkColor),
        InkingItem("Show only Blue ink", "TOVR:VellumixShowBlue", 0, kBluePen, &ShowOnlyInkColor),
        InkingItem("Show only Green ink", "TOVR:VellumixShowGreen", 0, kGreenPen, &ShowOnlyInkColor),
        InkingItem("Hide all ink on page", "TOVR:VellumixHideAllCurrent", 0, 0, &HideAllInk),
        InkingItem("Show all ink on page", "TOVR:VellumixShowAllCurrent", 0, 0, &ShowAllInk),
        {"-", "TOVR:VellumixSep", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
        InkingItem("Unlock only Black ink", "TOVR:VellumixUnlockBlack", 0, kBlackPen, &UnlockOnlyInkColor),
        InkingItem("Unlock only Red ink", "TOVR:VellumixUnlockRed", 0, kRedPen, &UnlockOnlyInkColor),
        InkingItem("Unlock only Blue ink", "TOVR:VellumixUnlockBlue", 0, kBluePen, &UnlockOnlyInkColor),
        InkingItem("Unlock only Green ink", "TOVR:VellumixUnlockGreen", 0, kGreenPen, &UnlockOnlyInkColor),
        InkingItem("Lock all ink on page", "TOVR:VellumixLockAllCurrent", 0, 0, &LockAllInk),
        InkingItem("Unlock all ink on page", "TOVR:VellumixUnlockAllCurrent", 0, 0, &UnlockAllInk),
    };
    return items;
}

// Five page-insertion items. They share their procedures with the pen toolbar's insert buttons but
// not their names.
const std::vector<ItemSpec>& InsertPagesMenuItems() {
    static const std::vector<ItemSpec> items = {
        InkingItem("Insert Blank Page", "TOVR:VellumixInsertBlankPage", 0, 0, &InsertBlankPage),
        InkingItem("Insert Notebook Page", "TOVR:VellumixInsertBlankPageNotebook", 0, 0, &InsertNotebookPage),
        InkingItem("Insert Yellow Notebook Page", "TOVR:VellumixInsertBlankPageNotebookYellow", 0, 0,
                   &InsertYellowPage),
        InkingItem("Insert Green Notebook Page", "TOVR:VellumixInsertBlankPageNotebookGreen", 0, 0, &InsertGreenPage),
        InkingItem("Insert Grid Page", "TOVR:VellumixInsertBlankPageNotebookGrid", 0, 0, &InsertGridPage),
    };
    return items;
}

// A zero bitmap id gives a null icon. Menu icons always use LoadBitmap, whatever
// toolbar.loadAsImages says.
AVIcon LoadMenuIcon(std::uint32_t bitmap) {
    if (bitmap == 0) return nullptr;
    return static_cast<AVIcon>(static_cast<win::HANDLE>(win::LoadBitmap(ModuleInstance(), bitmap)));
}

// The submenu argument is null for plain items; every item is made with no shortcut and the
// plug-in's extension.
MenuItemRef NewItem(const char* label, const char* name, AVMenu submenu, AVIcon icon) {
    return MenuItemRef(AVMenuItemNew(label, name, submenu, false, kNoShortcut, 0, icon, Extension()));
}

// A procedure is set only when the spec has one, so separators and submenu holders keep none.
void AppendItem(AVMenu menu, const ItemSpec& spec) {
    MenuItemRef item = NewItem(spec.label, spec.name, nullptr, LoadMenuIcon(spec.icon));
    if (spec.execute != nullptr) AVMenuItemSetExecuteProc(item.get(), CallbackFor(spec.execute), spec.clientData);
    if (spec.enabled != nullptr)
        AVMenuItemSetComputeEnabledProc(item.get(), CallbackFor(spec.enabled), spec.enabledData);
    if (spec.marked != nullptr)
        AVMenuItemSetComputeMarkedProc(item.get(), CallbackFor(spec.marked), spec.clientData);
    AVMenuAddMenuItem(menu, item.get(), kAppendPosition);
}

// An item whose only job is to open the given submenu: no icon and no procedures.
void AppendSubmenuItem(AVMenu menu, const char* label, const char* name, AVMenu submenu) {
    MenuItemRef item = NewItem(label, name, submenu, nullptr);
    AVMenuAddMenuItem(menu, item.get(), kAppendPosition);
}

// Creates the menu, then adds the items in table order.
MenuRef NewFilledMenu(const char* title, const char* name, const std::vector<ItemSpec>& items) {
    MenuRef menu(AVMenuNew(title, name, Extension()));
    for (const ItemSpec& item : items) AppendItem(menu.get(), item);
    return menu;
}

// If the host has no "Extensions" menu, nothing is built. The Insert Pages submenu is filled first
// so it exists when the root loop reaches its row, and both submenus are filled before being
// attached to Extensions.
void BuildMenus() {
    MenuRef extensions(AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Extensions"));
    if (!extensions) return;
    MenuRef insertPages(AVMenuNew("Insert Pages", "TOVR:VellumixInsertNewPagesBase", Extension()));
    for (const ItemSpec& item : InsertPagesMenuItems()) AppendItem(insertPages.get(), item);

    MenuRef root(AVMenuNew("Tablet PC Inking...", "TOVR:VellumixRoot", Extension()));
    const std::vector<ItemSpec>& rootItems = RootMenuItems();
    for (size_t i = 0; i < rootItems.size(); ++i) {
        // Example: at i == 15, the Insert Pages holder is added, then Flatten at rootItems[15], so
        // Flatten is one row lower than its index suggests.
        if (i == kInsertPagesRow)
            AppendSubmenuItem(root.get(), "Insert Pages", "TOVR:VellumixInsertNewPages", insertPages.get());
        AppendItem(root.get(), rootItems[i]);
    }
    MenuRef showHide = NewFilledMenu("Manage Pen Inking", "TOVR:VellumixShowHide", ShowHideMenuItems());

    AppendSubmenuItem(extensions.get(), "Pen Inking", "TOVR:VellumixRootMenu", root.get());
    AppendSubmenuItem(extensions.get(), "Manage Pen Inking", "TOVR:VellumixManagePenInking", showHide.get());
}

// Does nothing when the named host menu is missing. The item gets no icon and null client data.
void AddItemToHostMenu(const char* menuName, const char* label, const char* itemName, AVExecuteProc execute) {
    MenuRef menu(AVMenubarAcquireMenuByName(AVAppGetMenubar(), menuName));
    if (!menu) return;
    MenuItemRef item = NewItem(label, itemName, nullptr, nullptr);
    AVMenuItemSetExecuteProc(item.get(), CallbackFor(execute), nullptr);
    AVMenuAddMenuItem(menu.get(), item.get(), kAppendPosition);
}

}  // namespace

// Both items go into host menus found by name, each only if that menu exists. Help runs the same
// ShowHelp as the toolbar button and root menu item.
void AddHelpAndAboutItems() {
    AddItemToHostMenu("UsingExtensions", "Scribova...", "TOVR:VellumixHelp", &ShowHelp);
    AddItemToHostMenu("AboutExtensions", "Scribova Plug-in...", "TOVR:AboutVellumix", &ShowAbout);
}

// Notifications are registered first and the capture mutex is created last, whether or not CanEdit
// is present.
void SetUpPenCommands() {
    for (const NotificationSpec& n : PenNotifications())
        AVAppRegisterNotification(n.selector, nullptr, CallbackFor(n.proc), nullptr);
    // These callbacks are made up front; when CanEdit is present, the buttons and menu items built
    // next get these same callbacks from the cache.
    CallbackFor(&SelectPen);
    CallbackFor(&IsInkingEnabled);
    CallbackFor(&IsPenMarked);
    // Without a "CanEdit" configuration, no toolbar or menu is built, but notifications and the
    // mutex still are.
    if (ASGetConfiguration(ASAtomFromString("CanEdit")) != nullptr) {
        // Only the pen toolbar records its buttons; the manage toolbar passes null and its buttons
        // are not kept.
        BuildToolbar(kPenToolbar, PenToolbarButtons(), &PenToolbarButtonHandles());
        BuildToolbar(kManageToolbar, ManageToolbarButtons(), nullptr);
        BuildMenus();
    }
    CreateCaptureMutexOnce();
}

void SetUpHighlightToolbar() {
    // Any raise while building stops the build here and does not reach the caller.
    DURING
        BuildToolbar(kHighlightToolbar, HighlightToolbarButtons(), nullptr);
    HANDLER
        // The highlight toolbar is optional: the rest of the plug-in works without it.
    END_HANDLER
}

// Registered apart from PenNotifications, so UnregisterPenNotifications leaves this one
// registered.
void RegisterDocViewClosing() {
    AVAppRegisterNotification(kNotifyAVDocWillClose, nullptr, CallbackFor(&OnDocViewWillClose), nullptr);
}

// Needs the callbacks SetUpPenCommands registered; the cache hands back those same callbacks, so
// the host can match each one.
void UnregisterPenNotifications() {
    for (const NotificationSpec& n : PenNotifications())
        AVAppUnregisterNotification(n.selector, nullptr, CallbackFor(n.proc), nullptr);
}

// Destroys each recorded pen-toolbar button, then clears the list, so a second call destroys
// nothing.
void DestroyPenToolbarButtons() {
    for (AVToolButton button : PenToolbarButtonHandles()) AVToolButtonDestroy(button);
    PenToolbarButtonHandles().clear();
}

}  // namespace scribova
