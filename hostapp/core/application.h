// The host application's life: configure, load and start the plug-ins, run,
// and quit (unload the plug-ins). One application per process.
#pragma once

#include <functional>

#include "hostapp/core/options.h"

namespace hostapp {

const HostOptions& Options();

// Configures the host and the platform, loads the plug-ins of the plug-in
// folder and starts them, then announces that the application is initialised.
void StartApplication(const HostOptions& options);
// Runs the quit hooks (newest first: documents close there), deactivates the
// active tool and resets every tool, runs the plug-ins' unload callbacks and
// unloads them, then drops the windows and any file left open. Safe to call
// twice.
void QuitApplication();

// Work to do at quit before the plug-ins unload (the view layer closes its
// documents here, sending their notifications).
void AddQuitHook(std::function<void()> hook);

}  // namespace hostapp
