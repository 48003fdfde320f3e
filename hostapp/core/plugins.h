// Loading plug-ins: every "*.api" file of the plug-in folder is opened,
// handed PlugInMain, set up, named by its handshake, and then taken through
// its life-cycle callbacks: export tables, import/replace/register, start-up,
// and unload at quit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sdk/callbacks.h"

struct ExtensionIDRec_ {
    std::filesystem::path path;
    void* module = nullptr;           // dlopen handle, also the plug-in's instance
    std::string name;                 // from the handshake
    PIHandshakeRec handshake{};
    bool started = false;
};

namespace hostapp {

// Loads the plug-ins of folder (in name order) and runs their handshakes;
// refusals are reported on stderr and the host goes on without them.
void LoadPlugins(const std::filesystem::path& folder);
// Calls export, import/replace/register, then start-up of every loaded plug-in.
void StartPlugins();
// Calls unload of every started plug-in, then unloads them.
void UnloadPlugins();
// Plug-ins that passed the handshake, in load order.
const std::vector<ExtensionID>& LoadedPlugins();

}  // namespace hostapp
