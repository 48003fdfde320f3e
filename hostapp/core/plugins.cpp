/*
 * Loads each ".api" file of a folder with dlopen, in sorted path order, and runs its PlugInMain,
 * set-up and handshake; only plug-ins that pass all three enter the loaded list, in that order.
 * Every extension record is kept for the rest of the process, even for a refused plug-in, so an
 * ExtensionID a plug-in was given stays a valid address. StartPlugins runs each life-cycle phase
 * across all loaded plug-ins before the next phase begins. UnloadPlugins calls unload only on
 * started plug-ins and then takes back their registrations and closes their libraries.
 */
#include "hostapp/core/plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/table_server.h"
#include "hostapp/core/ui.h"
#include "hostapp/text/batch_commands.h"
#include "platform/win/resources.h"

namespace hostapp {
namespace {

// Records are never erased, so their addresses, which serve as ExtensionIDs, stay valid after a
// refusal or unload.
std::vector<std::unique_ptr<ExtensionIDRec_>>& Extensions() {
    static auto* extensions = new std::vector<std::unique_ptr<ExtensionIDRec_>>;  // never destroyed: plug-in code may call in during exit
    return *extensions;
}

std::vector<ExtensionID>& Loaded() {
    static auto* loaded = new std::vector<ExtensionID>;  // never destroyed: plug-in code may call in during exit
    return *loaded;
}

// Takes back everything the plug-in registered, then closes its library. The
// registrations point into the plug-in's memory or at its callbacks, so they
// go before the callbacks are destroyed and the library is closed.
void Forget(ExtensionIDRec_& ext) {
    UnregisterNotificationsOf(&ext);
    UnregisterToolsOf(&ext);
    UnregisterBatchCommandsOf(&ext);
    DestroyCallbacksOf(&ext);
    win::ForgetModuleResources(ext.module);
    if (ext.module != nullptr) dlclose(ext.module);
    ext.module = nullptr;
}

// Reports first, then takes back whatever set-up may already have registered.
void Refuse(ExtensionIDRec_& ext, const char* why) {
    std::fprintf(stderr, "scribova-host: plug-in %s not loaded: %s\n", ext.path.c_str(), why);
    Forget(ext);
}

// Runs the entry point, the set-up routine and the handshake of one plug-in.
bool Handshake(ExtensionIDRec_& ext) {
    // RTLD_NOW resolves every symbol here, so an unresolved one fails the load instead of a later
    // call; RTLD_LOCAL keeps the plug-in's symbols from the other plug-ins.
    ext.module = dlopen(ext.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (ext.module == nullptr) {
        // Nothing was opened, so there is nothing to take back.
        std::fprintf(stderr, "scribova-host: plug-in %s not loaded: %s\n", ext.path.c_str(), dlerror());
        return false;
    }
    auto main = reinterpret_cast<PlugInMainProc>(dlsym(ext.module, "PlugInMain"));
    if (main == nullptr) {
        Refuse(ext, "no PlugInMain");
        return false;
    }
    HostPlatformData platform{nullptr, ext.module};
    ASUns32 pluginVersion = 0;
    PISetupSDKProc setup = nullptr;
    bool ok = false;
    // An exception thrown by the plug-in counts as a failure and does not leave the loader.
    try {
        ok = main(kHandshakeVersion, &pluginVersion, &setup, &platform);
    } catch (...) {
        ok = false;
    }
    if (!ok || setup == nullptr) {
        Refuse(ext, "PlugInMain failed");
        return false;
    }
    // Only the exact handshake version of the host is accepted.
    if (pluginVersion != kHandshakeVersion) {
        Refuse(ext, "it speaks another handshake version");
        return false;
    }
    // Set-up receives the extension record as its ID and the "Core" table granted at 0x00020000;
    // handshakeCallback starts null and is for set-up to fill.
    PISetupRec setupRec{kHandshakeVersion, &ext, GrantTable(InternAtom("Core"), 0x00020000), nullptr};
    try {
        ok = setup(kHandshakeVersion, &setupRec);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        Refuse(ext, "it refused set-up (a host function table it needs is not offered)");
        return false;
    }
    ext.handshake.handshakeVersion = kHandshakeVersion;
    ext.handshake.extensionName = ASAtomNull;
    auto named = Invoke<PIHandshakeProc>(setupRec.handshakeCallback, kHandshakeVersion, &ext.handshake);
    // An empty result counts as a failure, just as false does.
    if (!named.value_or(false)) {
        Refuse(ext, "its handshake failed");
        return false;
    }
    const char* name = AtomString(ext.handshake.extensionName);
    // Without a name from the handshake, the file name serves; for example, "/p/foo.api" gives
    // "foo.api".
    ext.name = name != nullptr ? name : ext.path.filename().string();
    return true;
}

}  // namespace

void LoadPlugins(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // If the folder cannot be opened, the loop sees no entries and ec is reported below;
    // non-regular files and other extensions are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".api") files.push_back(entry.path());
    if (ec) std::fprintf(stderr, "scribova-host: cannot read plug-in folder %s\n", folder.c_str());
    // All paths share the folder, so sorting full paths sorts by file name.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Extensions().push_back(std::make_unique<ExtensionIDRec_>());
        ExtensionIDRec_& ext = *Extensions().back();
        ext.path = file;
        if (Handshake(ext)) Loaded().push_back(&ext);
    }
}

// Every plug-in exports its tables before any plug-in imports, and every plug-in has registered
// before any is initialized. started is set only after a plug-in's init callback has run.
void StartPlugins() {
    for (ExtensionID ext : Loaded()) Invoke<PILifecycleProc>(ext->handshake.exportHFTsCallback);
    for (ExtensionID ext : Loaded()) Invoke<PILifecycleProc>(ext->handshake.importReplaceAndRegisterCallback);
    for (ExtensionID ext : Loaded()) {
        Invoke<PILifecycleProc>(ext->handshake.initCallback);
        ext->started = true;
    }
}

void UnloadPlugins() {
    for (ExtensionID ext : Loaded()) {
        // Only plug-ins whose init ran get unload. Clearing started keeps a repeated call from
        // calling unload twice.
        if (ext->started) Invoke<PILifecycleProc>(ext->handshake.unloadCallback);
        ext->started = false;
    }
    // Libraries close only after every unload has run, so a plug-in's unload can still reach
    // tables or callbacks of another plug-in.
    for (ExtensionID ext : Loaded()) Forget(*ext);
    Loaded().clear();
}

const std::vector<ExtensionID>& LoadedPlugins() { return Loaded(); }

}  // namespace hostapp
