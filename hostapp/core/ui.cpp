/*
 * Holds the host's menus, items, toolbars, buttons and tools in one never-freed UiState, whose
 * deques give each record a fixed address that serves as its handle. Creation functions append
 * records. AddMenuItem and AddToolButton first detach a record from any previous parent and then
 * link it into the new one, and the IsKnown and IsLive checks validate a handle by scanning for
 * its address. Press and ExecuteMenuItem run a button or item through PressWith, which asks its
 * enabled procedure first. ResetUserInterface puts the host's menus and default tool in place.
 */
#include "hostapp/core/ui.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>

#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/edit_commands.h"
#include "hostapp/core/user_action.h"
#include "platform/win/resources.h"

namespace hostapp {
namespace {

struct UiState {
    // Deques: records stay at stable addresses for the life of the run.
    std::deque<AVMenuRec_> menus;
    std::deque<AVMenuItemRec_> items;
    std::deque<AVToolBarRec_> toolbars;
    std::deque<AVToolButtonRec_> buttons;
    AVMenubarRec_ menubar;
    // Only toolbars made by NewToolBar, in creation order; flyouts are not added here.
    std::vector<AVToolBarRec_*> named;
    // SetActiveTool accepts only tools in this list; after ResetUserInterface the default tool is
    // its first entry.
    std::vector<AVTool> tools;
    AVToolRec defaultTool{};
    // While a switch is under way, or after an activation fails, this holds the default tool.
    AVTool active = nullptr;
    bool activePersistent = false;
    bool commentsPanelOpen = false;
};

UiState& State() {
    static auto* state = new UiState;  // never destroyed: plug-in code may call in during exit
    return *state;
}

// A linear scan of addresses; since records are never removed, the cost grows with every record
// ever made.
template <typename Rec>
bool Holds(const std::deque<Rec>& records, const void* handle) {
    if (handle == nullptr) return false;
    for (const Rec& r : records)
        if (&r == handle) return true;
    return false;
}

// emplace_back on a deque leaves earlier elements where they are, which is why the returned
// pointer can serve as a lasting handle.
AVMenu MakeMenu(const std::string& title, const std::string& name) {
    AVMenuRec_& m = State().menus.emplace_back();
    m.title = title;
    m.name = name;
    return &m;
}

// A host menu hanging from the menu bar, or from an item of parent.
AVMenu HostMenu(const std::string& title, const std::string& name, AVMenu parent) {
    AVMenu menu = MakeMenu(title, name);
    if (parent == nullptr) {
        menu->onMenubar = true;
        State().menubar.menus.push_back(menu);
    } else {
        // 9999 lies past any list AddMenuItem is likely to meet, and AddMenuItem treats a position
        // past the end as an append.
        AddMenuItem(parent, NewMenuItem(title.c_str(), (name + "Item").c_str(), menu, 0, 0, nullptr, nullptr),
                    9999);
    }
    return menu;
}

// Searches depth first, the menu itself before its items' submenus in item order, so among
// duplicate names the first one met wins.
AVMenu FindIn(AVMenu menu, const std::string& name) {
    if (menu->name == name) return menu;
    for (AVMenuItem item : menu->items)
        if (item->submenu != nullptr)
            if (AVMenu found = FindIn(item->submenu, name)) return found;
    return nullptr;
}

// AddMenuItem uses this to refuse a cycle, which would make FindIn, FindItem and VisitItems
// recurse without end.
bool Contains(AVMenu menu, AVMenu target) {
    if (menu == target) return true;
    for (AVMenuItem item : menu->items)
        if (item->submenu != nullptr && Contains(item->submenu, target)) return true;
    return false;
}

// Every occurrence is removed from the old parent and the link is cleared, so a later insert
// cannot leave the item in two lists.
void Detach(AVMenuItem item) {
    if (item->parent == nullptr) return;
    auto& list = item->parent->items;
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    item->parent = nullptr;
}

void Detach(AVToolButton button) {
    if (button->toolbar == nullptr) return;
    auto& list = button->toolbar->buttons;
    list.erase(std::remove(list.begin(), list.end(), button), list.end());
    button->toolbar = nullptr;
}

// Runs a button's or item's procedure as one user action, named by its
// label. The host's own items (Undo, Redo, the comments panel) make no
// document change of their own.
bool Run(const HostProc& execute, const std::string& label) {
    // A missing procedure makes PressWith report NoAction.
    if (execute.proc == nullptr) return false;
    // A callback with no owner is one the host made itself, such as those in AddCommentsPanelItem,
    // so it runs without opening a user action.
    if (execute.proc->owner == nullptr) {
        Invoke<AVExecuteProc>(execute.proc, execute.clientData);
        return true;
    }
    // The UserAction lives until the procedure returns, so the plug-in's changes form one action
    // named from the label.
    const UserAction action(StepNameFromLabel(label));
    Invoke<AVExecuteProc>(execute.proc, execute.clientData);
    return true;
}

// Because the enabled check comes first, a disabled entry reports Disabled and its execute
// procedure is never called.
PressResult PressWith(const HostProc& enabled, const HostProc& execute, const std::string& label) {
    if (!ComputeEnabled(enabled)) return PressResult::Disabled;
    return Run(execute, label) ? PressResult::Ran : PressResult::NoAction;
}

// What the user reads on a button: its label, else its tooltip, else its name.
std::string ButtonLabel(const AVToolButtonRec_& b) {
    if (b.hasLabel && !b.label.empty()) return b.label;
    return !b.tooltip.empty() ? b.tooltip : ButtonName(b);
}

// A button can be found only while it is alive, placed on a toolbar or flyout, and not a
// separator; among equal names the first created wins.
AVToolButton FindButton(const std::string& name) {
    for (AVToolButtonRec_& b : State().buttons)
        if (b.alive && b.toolbar != nullptr && !b.separator && ButtonName(b) == name) return &b;
    return nullptr;
}

// Depth first: an item's own submenu is searched before its later siblings.
AVMenuItem FindItem(AVMenu menu, const std::string& name) {
    for (AVMenuItem item : menu->items) {
        if (item->name == name) return item;
        if (item->submenu != nullptr)
            if (AVMenuItem found = FindItem(item->submenu, name)) return found;
    }
    return nullptr;
}

// A tool record has no owner field, so the owner is taken from the first non-null callback in this
// order. A tool with no callbacks gives null.
ExtensionID OwnerOf(AVTool tool) {
    for (ASCallback cb : {tool->activate, tool->deactivate, tool->getType, tool->adjustCursor, tool->reset})
        if (cb != nullptr) return cb->owner;
    return nullptr;
}

}  // namespace

namespace {

// The comments panel: the host's "Comments" item of its View menu opens and
// closes it, and is marked while it is open.
void ToggleCommentsPanel(void*) { State().commentsPanelOpen = !State().commentsPanelOpen; }
ASBool CommentsPanelMarked(void*) { return State().commentsPanelOpen; }

// HostMenu with no parent always adds a new View menu to the bar.
void AddCommentsPanelItem() {
    AVMenu view = HostMenu("View", "View", nullptr);
    AVMenuItem item = NewMenuItem("Comments", "ShowHideAnnotManager", nullptr, 0, 0, nullptr, nullptr);
    item->execute = {CreateCallback(nullptr, reinterpret_cast<ASGenericProc>(&ToggleCommentsPanel)), nullptr};
    item->marked = {CreateCallback(nullptr, reinterpret_cast<ASGenericProc>(&CommentsPanelMarked)), nullptr};
    AddMenuItem(view, item, 9999);
}

}  // namespace

// Clears the bar, the named toolbars and the tools, but the records stay in their deques, so old
// handles remain valid while no longer shown. The default tool is rebuilt, registered first and
// made active without calling any deactivate procedure.
void ResetUserInterface() {
    UiState& s = State();
    s.menubar.menus.clear();
    s.named.clear();
    s.tools.clear();
    s.defaultTool = AVToolRec{};
    s.defaultTool.size = sizeof(AVToolRec);
    s.tools.push_back(&s.defaultTool);
    s.active = &s.defaultTool;
    s.activePersistent = false;
    HostMenu("Plug-Ins", "Extensions", nullptr);
    AVMenu help = HostMenu("Help", "Help", nullptr);
    HostMenu("Plug-In Help", "UsingExtensions", help);
    HostMenu("About Plug-Ins", "AboutExtensions", help);
    // Cleared before the item is added, so the new Comments item starts unmarked.
    State().commentsPanelOpen = false;
    AddCommentsPanelItem();
    AddEditCommands();
}

// Only menus on the bar are searched; items of menus made by NewMenu but never attached are not
// reached.
AVMenuItem FindMenuItem(const std::string& name) {
    for (AVMenu menu : State().menubar.menus)
        if (AVMenuItem item = FindItem(menu, name)) return item;
    return nullptr;
}

// Unlike Press, this does not skip an item that only opens a submenu: with no execute procedure,
// Run gives NoAction and this returns false.
bool ExecuteMenuItem(AVMenuItem item) {
    if (!IsKnownMenuItem(item)) return false;
    return PressWith(item->enabled, item->execute, item->title) == PressResult::Ran;
}

AVMenubar Menubar() { return &State().menubar; }

AVMenu FindMenu(const std::string& name) {
    for (AVMenu menu : State().menubar.menus)
        if (AVMenu found = FindIn(menu, name)) return found;
    return nullptr;
}

AVMenu NewMenu(const char* title, const char* name, ExtensionID owner) {
    if (title == nullptr || name == nullptr) ASRaise(genErrBadParm);
    AVMenu menu = MakeMenu(title, name);
    menu->owner = owner;
    return menu;
}

AVMenuItem NewMenuItem(const char* title, const char* name, AVMenu submenu, char shortcut, ASUns32 flags,
                       AVIcon icon, ExtensionID owner) {
    if (title == nullptr || name == nullptr) ASRaise(genErrBadParm);
    // The submenu must be a record from this module; the parentItem link set below keeps only the
    // item most recently given that submenu.
    if (submenu != nullptr && !IsKnownMenu(submenu)) ASRaise(genErrBadParm);
    AVMenuItemRec_& item = State().items.emplace_back();
    item.title = title;
    item.name = name;
    item.submenu = submenu;
    item.shortcut = shortcut;
    item.flags = flags;
    item.icon = icon;
    item.owner = owner;
    if (submenu != nullptr) submenu->parentItem = &item;
    return &item;
}

void AddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 position) {
    // Both checks raise before Detach, so a refused call leaves the item where it was.
    if (!IsKnownMenu(menu) || !IsKnownMenuItem(item)) ASRaise(genErrBadParm);
    if (item->submenu != nullptr && Contains(item->submenu, menu)) ASRaise(genErrBadParm);
    Detach(item);
    auto& list = menu->items;
    // position indexes the list after the item was detached. With three items, 1 inserts before
    // the second, while -1, or 3 and above, appends.
    const bool append = position < 0 || static_cast<size_t>(position) >= list.size();
    list.insert(append ? list.end() : list.begin() + position, item);
    item->parent = menu;
}

AVToolBar NewToolBar(const char* name, const char* title) {
    if (name == nullptr || title == nullptr) ASRaise(genErrBadParm);
    for (AVToolBar t : State().named)
        if (t->name == name) return t;   // one toolbar per name
    AVToolBarRec_& t = State().toolbars.emplace_back();
    t.name = name;
    t.title = title;
    State().named.push_back(&t);
    return &t;
}

// Flyouts are not added to named, so ToolBars never lists them.
AVToolBar NewFlyout() {
    AVToolBarRec_& t = State().toolbars.emplace_back();
    t.flyout = true;
    return &t;
}

AVToolButton NewToolButton(ASAtom name, AVIcon icon, bool longOnly, bool separator) {
    AVToolButtonRec_& b = State().buttons.emplace_back();
    b.name = name;
    b.icon = icon;
    b.longOnly = longOnly;
    b.separator = separator;
    return &b;
}

void AddToolButton(AVToolBar toolbar, AVToolButton button, bool before, AVToolButton other) {
    if (!IsKnownToolBar(toolbar) || !IsLiveButton(button)) ASRaise(genErrBadParm);
    Detach(button);
    auto& list = toolbar->buttons;
    // other is looked up after button has been detached, so passing button itself as other counts
    // as no neighbour. With [A, B], other A and before false gives [A, X, B].
    auto at = other != nullptr ? std::find(list.begin(), list.end(), other) : list.end();
    if (at == list.end()) {
        // No (or a foreign) neighbour: before means first, otherwise last.
        at = before ? list.begin() : list.end();
    } else if (!before) {
        ++at;
    }
    list.insert(at, button);
    button->toolbar = toolbar;
}

// The record stays in the deque, so the handle still resolves. alive false makes FindButton, Press
// and PressableNames skip the button and makes a second destroy do nothing.
void DestroyToolButton(AVToolButton button) {
    if (!IsLiveButton(button)) return;
    Detach(button);
    button->alive = false;
}

bool IsLiveButton(AVToolButton button) { return Holds(State().buttons, button) && button->alive; }
bool IsKnownMenuItem(AVMenuItem item) { return Holds(State().items, item); }
bool IsKnownMenu(AVMenu menu) { return Holds(State().menus, menu); }
bool IsKnownToolBar(AVToolBar toolbar) { return Holds(State().toolbars, toolbar); }

const std::vector<AVToolBarRec_*>& ToolBars() { return State().named; }

std::string ButtonName(const AVToolButtonRec_& button) {
    const char* s = AtomString(button.name);
    return s != nullptr ? s : "";
}

int IconBitmapNumber(AVIcon icon) {
    win::BitmapInfo info{};
    return icon != nullptr && win::GetBitmapInfo(icon, &info) ? static_cast<int>(info.resourceId) : 0;
}

// When Invoke yields no value, the entry counts as disabled; in ComputeMarked, it counts as not
// marked.
bool ComputeEnabled(const HostProc& enabled) {
    if (enabled.proc == nullptr) return true;
    return Invoke<AVComputeEnabledProc>(enabled.proc, enabled.clientData).value_or(false);
}

bool ComputeMarked(const HostProc& marked) {
    if (marked.proc == nullptr) return false;
    return Invoke<AVComputeMarkedProc>(marked.proc, marked.clientData).value_or(false);
}

namespace {

// A label as a user reads it: without '&' mnemonic marks, in lower case.
std::string FoldedLabel(const std::string& label) {
    std::string out;
    for (const char c : label)
        if (c != '&') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Visits in pre-order: each item comes before the items of its submenu.
template <typename Visit>
void VisitItems(AVMenu menu, Visit&& visit) {
    for (AVMenuItem item : menu->items) {
        visit(item);
        if (item->submenu != nullptr) VisitItems(item->submenu, visit);
    }
}

// An item that only opens a submenu gives NoAction without its enabled procedure being asked.
PressResult PressItem(AVMenuItem item) {
    if (item->submenu != nullptr && item->execute.proc == nullptr) return PressResult::NoAction;
    return PressWith(item->enabled, item->execute, item->title);
}

}  // namespace

// Stages in order: an exact button name, an exact item name anywhere on the bar, then the folded
// text against button labels and tooltips, then against item titles. The first match of a stage
// wins, so a button beats an item with the same text. Text of only '&' marks folds to empty and
// gives NotFound rather than matching empty labels.
PressResult Press(const std::string& name) {
    if (AVToolButton b = FindButton(name)) return PressWith(b->enabled, b->execute, ButtonLabel(*b));
    for (AVMenu menu : State().menubar.menus)
        if (AVMenuItem item = FindItem(menu, name)) return PressItem(item);
    const std::string label = FoldedLabel(name);
    if (label.empty()) return PressResult::NotFound;
    for (AVToolButtonRec_& b : State().buttons)
        if (b.alive && b.toolbar != nullptr && !b.separator &&
            ((b.hasLabel && FoldedLabel(b.label) == label) || FoldedLabel(b.tooltip) == label))
            return PressWith(b.enabled, b.execute, ButtonLabel(b));
    AVMenuItem found = nullptr;
    for (AVMenu menu : State().menubar.menus)
        VisitItems(menu, [&](AVMenuItem item) {
            if (found == nullptr && FoldedLabel(item->title) == label) found = item;
        });
    return found != nullptr ? PressItem(found) : PressResult::NotFound;
}

// Titles lose their '&' marks but keep their case, and separators ("-") are left out. Entries can
// repeat, for example when a button's tooltip equals its name.
std::vector<std::string> PressableNames() {
    std::vector<std::string> names;
    for (const AVToolButtonRec_& b : State().buttons) {
        if (!b.alive || b.toolbar == nullptr || b.separator) continue;
        names.push_back(ButtonName(b));
        if (b.hasLabel && !b.label.empty()) names.push_back(b.label);
        if (!b.tooltip.empty()) names.push_back(b.tooltip);
    }
    for (AVMenu menu : State().menubar.menus)
        VisitItems(menu, [&](AVMenuItem item) {
            if (!item->name.empty()) names.push_back(item->name);
            std::string title;
            for (const char c : item->title)
                if (c != '&') title += c;
            if (!title.empty() && title != "-") names.push_back(title);
        });
    return names;
}

void RegisterTool(AVTool tool) {
    if (tool == nullptr) ASRaise(genErrBadParm);
    auto& tools = State().tools;
    // A tool registered twice keeps a single entry.
    if (std::find(tools.begin(), tools.end(), tool) == tools.end()) tools.push_back(tool);
}

const std::vector<AVTool>& Tools() { return State().tools; }

void SetActiveTool(AVTool tool, bool persistent) {
    UiState& s = State();
    if (tool == nullptr) tool = &s.defaultTool;
    // The check happens before anything changes, so an unregistered tool raises while the old tool
    // is still active.
    if (std::find(s.tools.begin(), s.tools.end(), tool) == s.tools.end()) ASRaise(genErrBadParm);
    AVTool old = s.active;
    // The default tool is made active before the old tool's deactivate procedure runs. So when
    // activation answers false, switching from A to B leaves the default tool active, not A.
    s.active = &s.defaultTool;
    if (old != nullptr && old != &s.defaultTool) Invoke<AVToolDeactivateProc>(old->deactivate, old);
    if (tool == &s.defaultTool) {
        s.activePersistent = false;
        return;
    }
    // A tool without an activate procedure simply becomes active.
    const bool ok = tool->activate == nullptr || Invoke<AVToolActivateProc>(tool->activate, tool, persistent).value_or(false);
    if (ok) {
        s.active = tool;
        s.activePersistent = persistent;
    }
}

AVTool ActiveTool() { return State().active; }
bool ActiveToolPersistent() { return State().activePersistent; }
AVTool DefaultTool() { return &State().defaultTool; }

ASAtom ToolType(AVTool tool) {
    if (tool == nullptr) return ASAtomNull;
    // The default tool answers "Hand" itself; for any other tool, a type procedure that yields no
    // value gives ASAtomNull.
    if (tool == &State().defaultTool) return InternAtom("Hand");
    return Invoke<AVToolGetTypeProc>(tool->getType, tool).value_or(ASAtomNull);
}

bool AdjustActiveToolCursor(AVPageView pageView, AVDevCoord x, AVDevCoord y) {
    AVTool tool = State().active;
    if (tool == nullptr || tool->adjustCursor == nullptr) return false;
    return Invoke<AVToolAdjustCursorProc>(tool->adjustCursor, tool, pageView, x, y).value_or(false);
}

void ResetTools() {
    // Iterates over a copy, so a reset procedure that registers or unregisters tools does not
    // disturb the loop.
    const std::vector<AVTool> tools = State().tools;
    for (AVTool tool : tools)
        if (tool->reset != nullptr) Invoke<AVToolResetProc>(tool->reset, tool);
}

void UnregisterToolsOf(ExtensionID owner) {
    UiState& s = State();
    // The active tool is switched to the default through SetActiveTool, so its deactivate
    // procedure runs before it leaves the list. The default tool itself is never removed, and a
    // null owner matches tools whose callbacks are all null.
    if (s.active != &s.defaultTool && OwnerOf(s.active) == owner) SetActiveTool(nullptr, false);
    s.tools.erase(std::remove_if(s.tools.begin(), s.tools.end(),
                                 [&](AVTool t) { return t != &s.defaultTool && OwnerOf(t) == owner; }),
                  s.tools.end());
}

}  // namespace hostapp
