// The exported entry point.
#include <algorithm>

#include "plugin/shell/handshake.h"

// The host calls this first and gets back the handshake version both sides support and the set-up
// routine to call next.
extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(ASUns32 hostHandshakeVersion,
                                                                    ASUns32* pluginHandshakeVersion,
                                                                    PISetupSDKProc* setupProc,
                                                                    void* platformData) {
    // Both out-parameters are written below, so a null one refuses the load.
    if (pluginHandshakeVersion == nullptr || setupProc == nullptr) return false;
    if (platformData != nullptr) scribova::SetModuleInstance(static_cast<HostPlatformData*>(platformData)->instance);
    *pluginHandshakeVersion = std::min(hostHandshakeVersion, kHandshakeVersion);
    *setupProc = &scribova::SetupHostInterface;
    return true;
}
