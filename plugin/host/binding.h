// The process-wide records every subsystem reads once the host has bound the
// plug-in: the extension identifier, the module instance, and the request of
// one host table by name and version.
#pragma once

#include "plugin/host/calls.h"

namespace scribova {

ExtensionID Extension();
void SetExtension(ExtensionID extension);
void* ModuleInstance();
void SetModuleInstance(void* instance);

// Binds one table: at the requested version when the host knows its tables'
// versions, else through the list of older versions. Null table, version 0,
// when nothing was granted.
host::BoundTable RequestHostTable(const char* name, ASUns32 requestedVersion);

}  // namespace scribova
