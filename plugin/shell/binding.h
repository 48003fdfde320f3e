// Binding the host function tables at set-up, and the process-wide state the
// rest of the plug-in reads: the extension identifier and the module instance.
#pragma once

#include "plugin/host/calls.h"

namespace scribova {

ExtensionID Extension();
void* ModuleInstance();
void SetModuleInstance(void* instance);

// The set-up routine the host calls after PlugInMain.
ASBool SetupHostInterface(ASUns32 handshakeVersion, PISetupRec* setup);

// Binds one table: at the requested version when the host knows its tables'
// versions, else through the list of older versions. Null table, version 0,
// when nothing was granted.
host::BoundTable RequestHostTable(const char* name, ASUns32 requestedVersion);

}  // namespace scribova
