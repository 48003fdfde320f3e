// The host's user-interface model: the menu bar with its menus and items,
// the toolbars with their buttons and flyouts, and the tools. Plug-ins build
// it through the AcroView entries; front ends read it (to print or show it)
// and act on it (a press runs a button or item as a click would).
//
// The host keeps every menu, item, toolbar and button record until the
// application quits: releasing a handle only gives up the caller's claim, so
// a handle a plug-in still holds never dangles. A destroyed button leaves
// its toolbar and is no longer shown or pressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/callbacks.h"

// A procedure with its client data, as menu items and buttons hold them.
struct HostProc {
    ASCallback proc = nullptr;
    void* clientData = nullptr;
};

struct AVMenuItemRec_;

struct AVMenuRec_ {
    std::string title;
    std::string name;
    ExtensionID owner = nullptr;
    std::vector<AVMenuItemRec_*> items;
    AVMenuItemRec_* parentItem = nullptr;    // the item it is the submenu of
    bool onMenubar = false;
};

struct AVMenuItemRec_ {
    std::string title;      // UTF-8, "-" for a separator
    std::string name;
    AVMenuRec_* submenu = nullptr;
    AVMenuRec_* parent = nullptr;             // the menu it was added to
    ASUns32 flags = 0;
    char shortcut = 0;
    AVIcon icon = nullptr;                    // a platform bitmap, or null
    ExtensionID owner = nullptr;
    HostProc execute, enabled, marked;
};

struct AVToolBarRec_;

struct AVToolButtonRec_ {
    bool alive = true;
    ASAtom name = ASAtomNull;
    AVIcon icon = nullptr;
    bool longOnly = false;
    bool separator = false;
    std::string tooltip;
    std::string label;                        // UTF-8
    ASInt32 labelPriority = 0;
    bool hasLabel = false;
    AVToolBarRec_* toolbar = nullptr;         // where it sits
    AVToolBarRec_* flyout = nullptr;          // attached flyout, if any
    HostProc execute, enabled, marked;
};

struct AVToolBarRec_ {
    std::string name;                         // empty for a flyout
    std::string title;
    bool flyout = false;
    std::vector<AVToolButtonRec_*> buttons;
    std::optional<AVToolBarPositionRec> position;
    std::string floatingWindowName;           // copied from the position record
    bool alsoInMenus = false;                 // every button is also a menu item
};

struct AVMenubarRec_ {
    std::vector<AVMenuRec_*> menus;
};

namespace hostapp {

// ---- Building (the AcroView entries use these) ----------------------------

// Builds the host's own menus ("Extensions", "Help" with "UsingExtensions"
// and "AboutExtensions") and its default tool. Called at start-up.
void ResetUserInterface();
AVMenubar Menubar();
// Finds a menu anywhere below the menu bar by its name.
AVMenu FindMenu(const std::string& name);
AVMenu NewMenu(const char* title, const char* name, ExtensionID owner);
AVMenuItem NewMenuItem(const char* title, const char* name, AVMenu submenu, char shortcut, ASUns32 flags,
                       AVIcon icon, ExtensionID owner);
// Adds item to menu at position (past the end or negative: at the end).
// An item already in a menu is moved. Raises genErrBadParm for null handles
// or an item whose submenu would contain its own menu.
void AddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 position);

AVToolBar NewToolBar(const char* name, const char* title);
AVToolBar NewFlyout();
AVToolButton NewToolButton(ASAtom name, AVIcon icon, bool longOnly, bool separator);
void AddToolButton(AVToolBar toolbar, AVToolButton button, bool before, AVToolButton other);
void DestroyToolButton(AVToolButton button);
bool IsLiveButton(AVToolButton button);
bool IsKnownMenuItem(AVMenuItem item);
bool IsKnownMenu(AVMenu menu);
bool IsKnownToolBar(AVToolBar toolbar);

// ---- Reading (front ends) --------------------------------------------------

const std::vector<AVToolBarRec_*>& ToolBars();       // named toolbars, in creation order
// The button's name as a string ("" for none).
std::string ButtonName(const AVToolButtonRec_& button);
// The resource number of an icon that is a platform bitmap; 0 for none.
int IconBitmapNumber(AVIcon icon);
// Asks the enabled / marked procedure; no procedure means enabled, not marked.
bool ComputeEnabled(const HostProc& enabled);
bool ComputeMarked(const HostProc& marked);

// ---- Acting ----------------------------------------------------------------

enum class PressResult { Ran, Disabled, NotFound, NoAction };
// Runs the live toolbar button (on any toolbar or flyout) or menu item named
// name, as a click would: not when its enabled procedure answers false. A
// name that is no button's or item's is taken as a label, whatever its case:
// a button's label or tooltip, a menu item's title ('&' marks ignored).
PressResult Press(const std::string& name);
// A menu item by name anywhere in the menu bar, or null.
AVMenuItem FindMenuItem(const std::string& name);
// Runs the item as a click would; false when it is disabled or does nothing.
bool ExecuteMenuItem(AVMenuItem item);
// Every name and label Press takes, for suggestions.
std::vector<std::string> PressableNames();

// ---- Tools -----------------------------------------------------------------

void RegisterTool(AVTool tool);
const std::vector<AVTool>& Tools();
// Deactivates the active tool and activates tool (null: the host's default
// tool). When the new tool's activation fails, the default tool is active.
void SetActiveTool(AVTool tool, bool persistent);
AVTool ActiveTool();
bool ActiveToolPersistent();
AVTool DefaultTool();
// The tool's type atom: its type procedure's answer, or the host's own.
ASAtom ToolType(AVTool tool);
// Asks the active tool's cursor procedure (pen input and pointer moves over a
// page view). False when the tool has none or it answers false.
bool AdjustActiveToolCursor(AVPageView pageView, AVDevCoord x, AVDevCoord y);
// Calls every registered tool's reset procedure (all document views closed,
// or shut-down).
void ResetTools();
// Forgets the tools of an extension that is being unloaded.
void UnregisterToolsOf(ExtensionID owner);

}  // namespace hostapp
