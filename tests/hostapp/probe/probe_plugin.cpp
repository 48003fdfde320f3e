// A small plug-in that the host's own tests load instead of the real one: it
// binds a few tables, builds a toolbar (with a flyout), a menu item and a
// tool, and shows alerts and message boxes when its buttons are pressed, so
// that the host's user interface and its command-line front end can be
// checked on their own. It carries a bitmap and a cursor resource, and offers
// a batch command from as early as it can (set-up), so that a plug-in refused
// after set-up leaves something behind that the host must take back.
#include <cstdio>
#include <iterator>

#include "platform/win/msgbox.h"
#include "platform/win/registry_file.h"
#include "platform/win/resources.h"
#include "platform/win/system.h"
#include "sdk/hft.h"

namespace {

// ---- Resources --------------------------------------------------------------

constexpr std::uint8_t kBitmap7[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
constexpr std::uint8_t kCursor9[3 * 3] = {3, 3, 3, 3, 0, 3, 3, 3, 3};
// The entry declares 2x2 pixels but holds 5 bytes. CheckBadResource expects LoadBitmap to return
// null for it.
constexpr std::uint8_t kBadBitmap8[5] = {1, 2, 3, 4, 5};   // wrong size: must be treated as missing
// After the type and id, each entry gives a size and a hot spot. The cursor's 3x3 and 1,1 are what
// ShowCursor reports.
constexpr win::ResourceEntry kEntries[] = {
    {win::RT_BITMAP, 7, 2, 2, 0, 0, kBitmap7, sizeof kBitmap7},
    {win::RT_CURSOR, 9, 3, 3, 1, 1, kCursor9, sizeof kCursor9},
    {win::RT_BITMAP, 8, 2, 2, 0, 0, kBadBitmap8, sizeof kBadBitmap8},
};

}  // namespace

// Exported under a fixed C name so the host can find the table in the library. The count comes
// from kEntries, so adding an entry needs no other change.
extern "C" SCRIBOVA_RESOURCE_EXPORT const win::ResourceTable ScribovaModuleResources = {
    win::kResourceTableVersion, static_cast<std::uint32_t>(std::size(kEntries)), kEntries};

namespace {

// PlugInMain sets gInstance and Setup sets the rest. Every CALL through a table needs that table
// to be set first.
ExtensionID gSelf = nullptr;
void* gInstance = nullptr;
HFT gCore = nullptr, gAcroView = nullptr, gASExtra = nullptr;
// The host is given this record's address, so the record lives for the whole run.
AVToolRec gTool{};

// Casts a table's entry at a selector to that entry's proc type. The table pointer must be
// non-null, which holds for AcroView and ASExtra only when Setup succeeded.
#define CALL(table, Name) \
    reinterpret_cast<sdk::tables::table::Name##_Proc>(g##table->entries[sdk::tables::table::Name##_SEL])

ASAtom Atom(const char* s) { return CALL(Core, ASAtomFromString)(s); }
// Ties each callback to this plug-in's extension id, so gSelf must already be set.
ASCallback Callback(ASGenericProc proc) { return CALL(Core, ASCallbackCreate)(gSelf, proc); }
template <typename Fn>
ASCallback Callback(Fn* fn) {
    return Callback(ToGenericProc(fn));
}
void Note(const char* text) { CALL(AcroView, AVAlertNote)(text); }

// ---- Commands ---------------------------------------------------------------

void ShowNote(void*) { Note("note from the probe: caf\xe9"); }
// The host's answer picks the note. Under the command-line front end that answer comes from the
// script's queued answers.
void AskConfirm(void*) { Note(CALL(AcroView, AVAlertConfirm)("Proceed?") ? "confirmed" : "declined"); }
void AskBox(void*) {
    char text[64];
    std::snprintf(text, sizeof text, "box answered %d",
                  win::MessageBox(nullptr, "Save changes?", "Probe", win::MB_YESNOCANCEL));
    Note(text);
}
void NeverRuns(void*) { Note("a disabled button ran"); }
// Used as the compute-enabled proc, so the host treats PROBE:Disabled as disabled and refuses to
// press it.
ASBool Never(void*) { return false; }
ASBool Always(void*) { return true; }
void InnerRuns(void*) { Note("inner button ran"); }
void ItemRuns(void*) { Note("menu item ran"); }
// Raises a host error from inside a button's proc. The CLI script expects no output line from it.
void Raises(void*) { ASRaise(genErrGeneral); }
void SelectTool(void*) { CALL(AcroView, AVAppSetActiveTool)(&gTool, true); }
void ShowCursor(void*) {
    win::HCURSOR cursor = win::LoadCursor(gInstance, 9);
    // Sets the cursor through the host, then reads it back from the platform layer. Size and hot
    // spot are reported only if the two handles match and the cursor info is readable.
    CALL(AcroView, AVSysSetCursor)(reinterpret_cast<AVCursor>(cursor));
    win::CursorInfo info{};
    char text[64];
    if (win::GetCursor() == cursor && win::GetCursorInfo(cursor, &info))
        std::snprintf(text, sizeof text, "cursor %u: %dx%d hot %d,%d", info.resourceId, info.width, info.height,
                      info.hotX, info.hotY);
    else
        std::snprintf(text, sizeof text, "no cursor");
    Note(text);
}
void ShowModule(void*) {
    char path[win::MAX_PATH];
    // n is the full path length. The second call, into 6 bytes, keeps only the first 5 characters.
    const win::DWORD n = win::GetModuleFileName(gInstance, path, sizeof path);
    char tiny[6];
    win::GetModuleFileName(gInstance, tiny, sizeof tiny);
    char text[win::MAX_PATH + 64];
    std::snprintf(text, sizeof text, "module %s (%u characters, cut to '%s')", path, n, tiny);
    Note(text);
}
void ShowWaitCursor(void*) {
    win::HCURSOR before = win::GetCursor();
    CALL(AcroView, AVSysSetWaitCursor)(true);
    win::CursorInfo info{};
    // While waiting, the current cursor must be the system wait cursor. After it is turned off,
    // the cursor must be the same one as before.
    const bool waiting = win::GetCursorInfo(win::GetCursor(), &info) && info.system && info.resourceId == win::IDC_WAIT;
    CALL(AcroView, AVSysSetWaitCursor)(false);
    Note(waiting && win::GetCursor() == before ? "wait cursor shown and restored" : "wait cursor wrong");
}
void ShowRegistryValue(void*) {
    win::HKEY key = nullptr;
    // Kept as "no key" when the key cannot be opened, for example when --registry names a missing
    // file.
    char text[96] = "no key";
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tovrin\\Scribova\\Settings", 0,
                          win::KEY_READ | win::KEY_WOW64_64KEY, &key) == win::ERROR_SUCCESS) {
        // value starts at zero and size at 4, so a shorter value fills only the low bytes.
        win::DWORD type = 0, value = 0, size = sizeof value;
        const win::LONG status = win::RegQueryValueEx(key, "LockOutputInkType", nullptr, &type,
                                                      reinterpret_cast<win::BYTE*>(&value), &size);
        // The status is printed even if the query failed, so a missing value shows up as a
        // non-zero status.
        std::snprintf(text, sizeof text, "registry status %d type %u value %u", status, type, value);
        win::RegCloseKey(key);
    }
    Note(text);
}
// The batch command's answer, 7, is checked by the plug-in unload tests.
ASInt32 BatchAnswers(AVDoc, void*, void*) { return 7; }
void CheckBadResource(void*) { Note(win::LoadBitmap(gInstance, 8) == nullptr ? "bitmap 8 refused" : "bitmap 8 loaded"); }

// ---- Tool ---------------------------------------------------------------------

ASBool ToolActivate(AVTool, ASBool persistent) {
    Note(persistent ? "tool activated (persistent)" : "tool activated");
    return true;
}
void ToolDeactivate(AVTool) { Note("tool deactivated"); }
ASAtom ToolType(AVTool) { return Atom("PROBE:Tool"); }
void ToolReset(AVTool) { Note("tool reset"); }

void Initialised(void*) { Note("application initialised"); }

// ---- User interface --------------------------------------------------------------

AVToolButton Button(AVToolBar bar, const char* name, AVExecuteProc execute, const char* tooltip, AVIcon icon = nullptr) {
    // The button gets its execute proc and tooltip, then goes at the end of the bar, so the call
    // order sets the toolbar order.
    AVToolButton b = CALL(AcroView, AVToolButtonNew)(Atom(name), icon, true, false);
    CALL(AcroView, AVToolButtonSetExecuteProc)(b, Callback(execute), nullptr);
    CALL(AcroView, AVToolButtonSetHelpText)(b, tooltip);
    CALL(AcroView, AVToolBarAddButton)(bar, b, false, nullptr);
    return b;
}

void BuildToolbar() {
    AVToolBar bar = CALL(AcroView, AVToolBarNew)("PROBE:Bar", "Probe Bar");
    AVToolBarPositionRec position{};
    position.size = sizeof position;
    // The dock position and floating window name reappear in "ui --json".
    position.dockPosition = 3;
    position.floatingWindowName = "Probe Window";
    position.stackNum = 1;
    position.layout = 1;
    CALL(AcroView, AVToolBarRegisterPosition)(bar, &position);
    auto icon = reinterpret_cast<AVIcon>(win::LoadBitmap(gInstance, 7));
    AVToolButton note = Button(bar, "PROBE:Note", ShowNote, "Shows a note", icon);
    ASText label = CALL(ASExtra, ASTextFromScriptText)("Note", 0);
    // Label priority 5 is what "ui --json" reports for this button.
    CALL(AcroView, AVToolButtonSetLabelText)(note, label, 5);
    CALL(ASExtra, ASTextDestroy)(label);
    CALL(AcroView, AVToolButtonSetComputeMarkedProc)(note, Callback(Always), nullptr);
    Button(bar, "PROBE:Confirm", AskConfirm, "Asks");
    Button(bar, "PROBE:Box", AskBox, "Message box");
    AVToolButton disabled = Button(bar, "PROBE:Disabled", NeverRuns, "Never enabled");
    CALL(AcroView, AVToolButtonSetComputeEnabledProc)(disabled, Callback(Never), nullptr);
    Button(bar, "PROBE:Tool", SelectTool, "Selects the probe tool");
    Button(bar, "PROBE:Cursor", ShowCursor, "Shows cursor 9");
    Button(bar, "PROBE:Raise", Raises, "Raises a host error");
    Button(bar, "PROBE:BadResource", CheckBadResource, "Loads a damaged bitmap");
    Button(bar, "PROBE:Module", ShowModule, "Names its module");
    Button(bar, "PROBE:Registry", ShowRegistryValue, "Reads the registry");
    Button(bar, "PROBE:Wait", ShowWaitCursor, "Shows the wait cursor");
    // The flyout is made and filled on its own, then attached to PROBE:Outer. That is why the bar
    // counts 12 buttons and the flyout 1.
    AVToolBar flyout = CALL(AcroView, AVToolBarNewFlyout)();
    Button(flyout, "PROBE:Inner", InnerRuns, "Inside the flyout");
    AVToolButton outer = Button(bar, "PROBE:Outer", InnerRuns, "Has a flyout");
    CALL(AcroView, AVToolButtonSetFlyout)(outer, flyout);
}

void BuildMenu() {
    AVMenu extensions = CALL(AcroView, AVMenubarAcquireMenuByName)(CALL(AcroView, AVAppGetMenubar)(), "Extensions");
    // Without an Extensions menu, no menu item is added.
    if (extensions == nullptr) return;
    AVMenuItem item = CALL(AcroView, AVMenuItemNew)("Probe Item", "PROBE:Item", nullptr, false, 0, 0, nullptr, gSelf);
    CALL(AcroView, AVMenuItemSetExecuteProc)(item, Callback(ItemRuns), nullptr);
    CALL(AcroView, AVMenuAddMenuItem)(extensions, item, 9999);
    // Both the new item and the acquired menu are released once the item has been added.
    CALL(AcroView, AVMenuItemRelease)(item);
    CALL(AcroView, AVMenuRelease)(extensions);
}

void BuildTool() {
    // Fills the record before registering it. The host calls reset at quit, after deactivating the
    // tool and before the plug-in unloads.
    gTool.size = sizeof gTool;
    gTool.activate = Callback(ToolActivate);
    gTool.deactivate = Callback(ToolDeactivate);
    gTool.getType = Callback(ToolType);
    gTool.reset = Callback(ToolReset);
    CALL(AcroView, AVAppRegisterTool)(&gTool);
}

// ---- Life cycle -----------------------------------------------------------------

ASBool Export() { return true; }
ASBool Import() { return true; }
ASBool Startup() {
    BuildToolbar();
    BuildMenu();
    BuildTool();
    // Registers the notification that shows "application initialised" once the host has finished
    // starting.
    CALL(AcroView, AVAppRegisterNotification)(kNotifyAppDidInitialize, gSelf, Callback(Initialised), nullptr);
    return true;
}
ASBool Unload() {
    Note("probe unloading");
    return true;
}

// Like a real plug-in's library clean-up, this calls the host when the library
// goes away, which may be as late as the process's exit.
struct LibraryCleanup {
    ~LibraryCleanup() {
        // Runs when the library goes away, possibly at process exit. It is skipped if Setup never
        // obtained AcroView.
        if (gAcroView != nullptr) Note(CALL(Core, ASAtomGetString)(CALL(AcroView, AVAppGetName)()));
    }
} gCleanup;

ASBool Handshake(ASUns32 version, PIHandshakeRec* record) {
    // Any other handshake version is refused. On success the host gets the extension name and the
    // life-cycle callbacks.
    if (version != kHandshakeVersion) return false;
    record->extensionName = Atom("PROBE:Probe");
    record->exportHFTsCallback = Callback(Export);
    record->importReplaceAndRegisterCallback = Callback(Import);
    record->initCallback = Callback(Startup);
    record->unloadCallback = Callback(Unload);
    return true;
}

// Asks Core's extension manager for a named table at a version. The result is null when that table
// is withheld or offered at another version.
HFT Grant(const char* name, ASUns32 version) { return CALL(Core, ASExtensionMgrGetHFT)(Atom(name), version); }

ASBool Setup(ASUns32 version, PISetupRec* setup) {
    if (version != kHandshakeVersion || setup == nullptr) return false;
    gSelf = setup->extensionID;
    gCore = setup->coreHFT;
    gAcroView = Grant("AcroView", 0x00060000);
    gASExtra = Grant("ASExtra", 0x00060000);
    if (gASExtra != nullptr)
        CALL(ASExtra, AVAppRegisterBatchCommand)(Atom("PROBE:Batch"), Callback(BatchAnswers), nullptr);
    // The handshake callback is set only when both tables were granted.
    if (gAcroView == nullptr || gASExtra == nullptr) return false;
    setup->handshakeCallback = Callback(Handshake);
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(ASUns32 hostVersion, ASUns32* pluginVersion,
                                                                    PISetupSDKProc* setup, void* platformData) {
    // Keeps the platform instance handle that the resource and module lookups use. platformData is
    // not checked for null.
    gInstance = static_cast<HostPlatformData*>(platformData)->instance;
    *pluginVersion = hostVersion < kHandshakeVersion ? hostVersion : kHandshakeVersion;
    *setup = Setup;
    // Setup is handed back, and the handshake version agreed is the lower of the host's and the
    // probe's own.
    return true;
}
