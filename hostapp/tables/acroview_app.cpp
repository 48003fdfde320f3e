// The "AcroView" table, application part: version, name, language, menus,
// toolbars, tools, notifications, alerts, cursors and the modal state.
#include <algorithm>
#include <cstring>
#include <string>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/application.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/host_text.h"
#include "hostapp/core/ui.h"
#include "hostapp/tables/impl.h"
#include "platform/win/resources.h"
#include "platform/win/system.h"

namespace {

// Plug-ins hand the host 8-bit text in the host encoding; the host model
// keeps UTF-8.
std::string HostText(const char* text) {
    // Null raises; otherwise the bytes are read as code page 1252 and converted through UTF-16
    // into UTF-8.
    if (text == nullptr) ASRaise(genErrBadParm);
    return win::FromUtf16(win::ToUtf16(text, win::CP_1252), win::CP_UTF8);
}

// Validating before the dereference turns an unknown handle into genErrBadParm, and the returned
// reference lets the setters assign in place.
AVMenuItemRec_& CheckedItem(AVMenuItem item) {
    if (!hostapp::IsKnownMenuItem(item)) ASRaise(genErrBadParm);
    return *item;
}

AVToolButtonRec_& CheckedButton(AVToolButton button) {
    if (!hostapp::IsLiveButton(button)) ASRaise(genErrBadParm);
    return *button;
}

}  // namespace

namespace hostimpl {

// Either pointer may be null; only the non-null ones are written.
void AVAppGetVersion(ASInt32* major, ASInt32* minor) {
    if (major != nullptr) *major = hostapp::Options().versionMajor;
    if (minor != nullptr) *minor = hostapp::Options().versionMinor;
}

ASAtom AVAppGetName() { return hostapp::InternAtom(hostapp::Options().appName.c_str()); }

void AVAppGetLanguage(char* buffer4) {
    if (buffer4 == nullptr) ASRaise(genErrBadParm);
    const std::string& language = hostapp::Options().language;
    // The four-byte buffer always ends up terminated: "ENU" fills three bytes plus a zero, "de"
    // gives 'd','e',0,0, and a longer setting is cut to its first three characters.
    std::memset(buffer4, 0, 4);
    std::memcpy(buffer4, language.data(), std::min<size_t>(language.size(), 3));
}

AVMenubar AVAppGetMenubar() { return hostapp::Menubar(); }

AVDoc AVAppGetActiveDoc() { return hostapp::ActiveDocView(); }

void AVAppRegisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData) {
    hostapp::RegisterNotification(selector, owner, proc, clientData);
}

void AVAppUnregisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData) {
    hostapp::UnregisterNotification(selector, owner, proc, clientData);
}

void AVAppRegisterTool(AVTool tool) { hostapp::RegisterTool(tool); }

void AVAppSetActiveTool(AVTool tool, ASBool persistent) { hostapp::SetActiveTool(tool, persistent); }

AVTool AVAppGetActiveTool() { return hostapp::ActiveTool(); }

ASAtom AVToolGetType(AVTool tool) { return hostapp::ToolType(tool); }

// A null message raises inside HostText before anything is shown.
void AVAlertNote(const char* message) { hostapp::AlertNote(HostText(message)); }

ASBool AVAlertConfirm(const char* message) { return hostapp::AlertConfirm(HostText(message)); }

void AVSysSetWaitCursor(ASBool on) { hostapp::SetWaitCursor(on); }

void AVSysSetCursor(AVCursor cursor) {
    // Cursors are platform cursors; anything else is ignored.
    auto hcursor = reinterpret_cast<win::HCURSOR>(cursor);
    win::CursorInfo info{};
    // A null cursor goes straight to SetCursor; any other handle must first pass GetCursorInfo.
    if (cursor == nullptr || win::GetCursorInfo(hcursor, &info)) win::SetCursor(hcursor);
}

AVMenu AVMenubarAcquireMenuByName(AVMenubar menubar, const char* name) {
    // Only the single menubar that AVAppGetMenubar returns is accepted.
    if (menubar != hostapp::Menubar() || name == nullptr) ASRaise(genErrBadParm);
    return hostapp::FindMenu(name);
}

AVMenu AVMenuNew(const char* title, const char* name, ExtensionID owner) {
    // Only the title is re-encoded; the name passes through unchanged, and a null title raises.
    return hostapp::NewMenu(HostText(title).c_str(), name, owner);
}

void AVMenuRelease(AVMenu menu) {
    // The host keeps menus for the whole run; releasing gives up the claim only.
    if (menu != nullptr && !hostapp::IsKnownMenu(menu)) ASRaise(genErrBadParm);
}

void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 position) { hostapp::AddMenuItem(menu, item, position); }

// The unnamed ASBool parameter is ignored.
AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu, ASBool, char shortcut, ASUns32 flags,
                         AVIcon icon, ExtensionID owner) {
    return hostapp::NewMenuItem(HostText(title).c_str(), name, submenu, shortcut, flags, icon, owner);
}

void AVMenuItemRelease(AVMenuItem item) {
    // Release only validates a non-null item; nothing is freed or removed.
    if (item != nullptr) CheckedItem(item);
}

void AVMenuItemSetExecuteProc(AVMenuItem item, ASCallback proc, void* clientData) {
    // Each setter replaces the stored callback and client-data pair, so a later call overrides an
    // earlier one.
    CheckedItem(item).execute = {proc, clientData};
}

void AVMenuItemSetComputeEnabledProc(AVMenuItem item, ASCallback proc, void* clientData) {
    CheckedItem(item).enabled = {proc, clientData};
}

void AVMenuItemSetComputeMarkedProc(AVMenuItem item, ASCallback proc, void* clientData) {
    CheckedItem(item).marked = {proc, clientData};
}

AVToolBar AVToolBarNew(const char* name, const char* title) {
    if (name == nullptr) ASRaise(genErrBadParm);
    return hostapp::NewToolBar(name, HostText(title).c_str());
}

AVToolBar AVToolBarNewFlyout() { return hostapp::NewFlyout(); }

void AVToolBarRegisterPosition(AVToolBar toolbar, const AVToolBarPositionRec* position) {
    // A position record smaller than this host's struct raises, as does an unknown toolbar.
    if (!hostapp::IsKnownToolBar(toolbar) || position == nullptr || position->size < sizeof(AVToolBarPositionRec))
        ASRaise(genErrBadParm);
    toolbar->position = *position;
    // The name is re-encoded into a string the toolbar owns; a null name becomes empty.
    toolbar->floatingWindowName = position->floatingWindowName != nullptr ? HostText(position->floatingWindowName) : "";
    toolbar->position->floatingWindowName = nullptr;   // the copy above is what the host keeps
}

void AVToolBarAddButton(AVToolBar toolbar, AVToolButton button, ASBool before, AVToolButton otherButton) {
    hostapp::AddToolButton(toolbar, button, before, otherButton);
}

AVToolButton AVToolButtonNew(ASAtom name, AVIcon icon, ASBool longOnly, ASBool isSeparator) {
    return hostapp::NewToolButton(name, icon, longOnly, isSeparator);
}

void AVToolButtonDestroy(AVToolButton button) { hostapp::DestroyToolButton(button); }

void AVToolButtonSetExecuteProc(AVToolButton button, ASCallback proc, void* clientData) {
    CheckedButton(button).execute = {proc, clientData};
}

void AVToolButtonSetComputeEnabledProc(AVToolButton button, ASCallback proc, void* clientData) {
    CheckedButton(button).enabled = {proc, clientData};
}

void AVToolButtonSetComputeMarkedProc(AVToolButton button, ASCallback proc, void* clientData) {
    CheckedButton(button).marked = {proc, clientData};
}

// A null text raises inside HostText; the button is validated first.
void AVToolButtonSetHelpText(AVToolButton button, const char* text) { CheckedButton(button).tooltip = HostText(text); }

void AVToolButtonSetLabelText(AVToolButton button, ASText label, ASInt32 priority) {
    AVToolButtonRec_& b = CheckedButton(button);
    b.label = hostapp::TextToUtf8(label);
    b.labelPriority = priority;
    // hasLabel marks the label as set even when the converted text is empty.
    b.hasLabel = true;
}

void AVToolButtonSetFlyout(AVToolButton button, AVToolBar flyout) {
    AVToolButtonRec_& b = CheckedButton(button);
    // The button is checked before the flyout; a null flyout detaches it, any other value must be
    // a known toolbar.
    if (flyout != nullptr && !hostapp::IsKnownToolBar(flyout)) ASRaise(genErrBadParm);
    b.flyout = flyout;
}

ASBool AVAppIsModal() { return hostapp::IsModal(); }

AVTool AVAppGetDefaultTool() { return hostapp::DefaultTool(); }

AVMenuItem AVMenubarAcquireMenuItemByName(AVMenubar menubar, const char* name) {
    if (menubar != hostapp::Menubar() || name == nullptr) ASRaise(genErrBadParm);
    return hostapp::FindMenuItem(name);
}

// Runs the item's marked callback now rather than reading a stored flag.
ASBool AVMenuItemIsMarked(AVMenuItem item) { return hostapp::ComputeMarked(CheckedItem(item).marked); }

void AVMenuItemExecute(AVMenuItem item) { hostapp::ExecuteMenuItem(&CheckedItem(item)); }

}  // namespace hostimpl
