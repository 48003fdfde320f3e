// The host application's life: configure, load and start the plug-ins, run,
// and quit (unload the plug-ins). One application per process.
#pragma once

#include "hostapp/core/options.h"

namespace hostapp {

const HostOptions& Options();

// Configures the host and the platform, loads the plug-ins of the plug-in
// folder and starts them, then announces that the application is initialised.
void StartApplication(const HostOptions& options);
// Runs the plug-ins' unload callbacks and unloads them. Safe to call twice.
void QuitApplication();

}  // namespace hostapp
