// The four life-cycle callbacks the handshake hands to the host.
#pragma once

#include "sdk/types.h"

namespace scribova {

ASBool ExportTables();
ASBool ImportOptionalTables();
ASBool PluginStartup();
ASBool PluginShutdown();

}  // namespace scribova
