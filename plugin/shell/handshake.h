// The set-up routine and the handshake: binding every required host table and
// handing the host the plug-in's name and life-cycle callbacks.
#pragma once

#include "plugin/host/binding.h"

namespace scribova {

// The set-up routine the host calls after PlugInMain.
ASBool SetupHostInterface(ASUns32 handshakeVersion, PISetupRec* setup);

}  // namespace scribova
