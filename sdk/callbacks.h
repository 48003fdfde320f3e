// Procedure types handed to the host, the records of the load handshake, the
// tool record, the toolbar position record and the notification selectors.
#pragma once

#include "sdk/types.h"

struct HFTRec;

// ---- Load handshake -------------------------------------------------------

inline constexpr ASUns32 kHandshakeVersion = 0x00020000;

// What the host passes to PlugInMain as its platform data record: the second
// pointer-sized field is the plug-in's instance handle.
struct HostPlatformData {
    void* reserved;        // unused
    void* instance;        // the plug-in's module instance (its dlopen handle)
};

// Filled by the plug-in during the handshake.
struct PIHandshakeRec {
    ASUns32 handshakeVersion;
    ASAtom extensionName;
    ASCallback exportHFTsCallback;
    ASCallback importReplaceAndRegisterCallback;
    ASCallback initCallback;
    ASCallback unloadCallback;
};

// Passed by the host to the set-up routine; the plug-in fills handshakeCallback.
struct PISetupRec {
    ASUns32 handshakeVersion;
    ExtensionID extensionID;
    const HFTRec* coreHFT;
    ASCallback handshakeCallback;
};

using PISetupSDKProc = ASBool (*)(ASUns32 handshakeVersion, PISetupRec* setup);
using PIHandshakeProc = ASBool (*)(ASUns32 handshakeVersion, PIHandshakeRec* record);
using PILifecycleProc = ASBool (*)();
// The exported entry point, looked up by the name "PlugInMain".
using PlugInMainProc = ASBool (*)(ASUns32 hostHandshakeVersion, ASUns32* pluginHandshakeVersion,
                                  PISetupSDKProc* setupProc, void* platformData);

// ---- Commands -------------------------------------------------------------

using AVExecuteProc = void (*)(void* clientData);
using AVComputeEnabledProc = ASBool (*)(void* clientData);
using AVComputeMarkedProc = ASBool (*)(void* clientData);

// ---- Notifications --------------------------------------------------------
// Selectors are fixed by number. Each handler receives the arguments named
// here followed by its client data.
enum NotificationSelector : ASUns32 {
    // (clientData) The host has finished starting: every plug-in is loaded.
    kNotifyAppDidInitialize = 0,
    // (AVDoc, clientData) A document view is about to close.
    kNotifyAVDocWillClose = 7,
    // (AVPageView, clientData) A page view is about to change what it shows:
    // another page, zoom, rotation or layout.
    kNotifyPageViewWillChange = 14,
    // (PDDoc, clientData) A document is about to be saved.
    kNotifyPDDocWillSave = 32,
    // (PDDoc, clientData) A document is about to be closed.
    kNotifyPDDocWillClose = 57,
    // (AVPageView, clientData) A document view is about to stop being the
    // active one (another view becomes active, or the view goes away).
    kNotifyPageViewWillDeactivate = 95,
};
using NotifyAppProc = void (*)(void* clientData);
using NotifyAVDocProc = void (*)(AVDoc doc, void* clientData);
using NotifyPageViewProc = void (*)(AVPageView pageView, void* clientData);
using NotifyPDDocProc = void (*)(PDDoc doc, void* clientData);

// ---- Tools ----------------------------------------------------------------

struct AVToolRec;
using AVTool = AVToolRec*;
using AVToolActivateProc = ASBool (*)(AVTool tool, ASBool persistent);
using AVToolDeactivateProc = void (*)(AVTool tool);
using AVToolDoClickProc = ASBool (*)(AVTool tool, AVPageView pageView, AVDevCoord x, AVDevCoord y,
                                     ASInt16 flags, ASInt16 clickNo);
using AVToolGetTypeProc = ASAtom (*)(AVTool tool);
using AVToolComputeEnabledProc = ASBool (*)(void* clientData);
using AVToolAdjustCursorProc = ASBool (*)(AVTool tool, AVPageView pageView, AVDevCoord x, AVDevCoord y);
// Called when the host drops every tool state it holds: all document views
// have closed, or the tool is withdrawn at shut-down.
using AVToolResetProc = void (*)(AVTool tool);

// The host's tool structure. Callback slots hold ASCallbacks made from the
// procedure types above; unused slots are null.
struct AVToolRec {
    ASSize_t size;
    ASCallback activate;        // AVToolActivateProc
    ASCallback deactivate;      // AVToolDeactivateProc
    ASCallback doClick;         // AVToolDoClickProc
    ASCallback doKeyDown;       // reserved
    ASCallback getType;         // AVToolGetTypeProc
    ASCallback computeEnabled;  // AVToolComputeEnabledProc
    void* computeEnabledData;
    ASCallback adjustCursor;    // AVToolAdjustCursorProc
    ASCallback reset;           // AVToolResetProc
};

// ---- Toolbars -------------------------------------------------------------

struct AVToolBarPositionRec {
    ASSize_t size;
    ASBool inDoc;
    ASInt32 dockPosition;        // 0 top, 1 bottom, 2 left, 3 right
    const char* floatingWindowName;
    ASInt32 stackNum;
    ASInt32 offset;
    ASInt32 order;
    AVDevRect windowFrame;
    ASInt32 layout;
    ASBool hidden;
    ASBool windowHidden;
};

// ---- Alerts ---------------------------------------------------------------

enum AVAlertAnswer : ASInt32 { kAlertNo = 0, kAlertYes = 1, kAlertOk = 2, kAlertCancel = 3 };
