#include "hostapp/core/application.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "hostapp/core/files.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/plugins.h"
#include "hostapp/core/table_server.h"
#include "hostapp/core/ui.h"
#include "hostapp/core/windows.h"
#include "platform/win/registry_file.h"
#include "platform/win/system.h"

namespace hostapp {
namespace {

HostOptions& MutableOptions() {
    static auto* options = new HostOptions;  // never destroyed: plug-in code may call in during exit
    return *options;
}

bool& Running() {
    static bool running = false;
    return running;
}

std::vector<std::function<void()>>& QuitHooks() {
    static auto* hooks = new std::vector<std::function<void()>>;  // never destroyed: plug-in code may call in during exit
    return *hooks;
}

std::filesystem::path ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::filesystem::current_path();
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path();
}

// Points the platform at the folders the options name.
void ConfigurePlatform(HostOptions& options) {
    if (!options.dataDir.empty()) win::SetAppDataFolder(options.dataDir);
    if (options.registryFile.empty()) {
        const std::filesystem::path data = win::AppDataFolder();
        if (!data.empty()) options.registryFile = data / "registry.txt";
    }
    win::SetRegistryFile(options.registryFile);
}

}  // namespace

const HostOptions& Options() { return MutableOptions(); }

void StartApplication(const HostOptions& options) {
    if (Running()) return;
    HostOptions& current = MutableOptions();
    current = options;
    if (current.pluginDir.empty()) current.pluginDir = ExecutableFolder().parent_path() / "plugins";
    ConfigurePlatform(current);
    // Past a file-size limit (a quota, a full small volume) the kernel kills
    // a writer that does not ignore SIGXFSZ; ignored, the write fails and the
    // host reports it, leaving the old file in place.
    ::signal(SIGXFSZ, SIG_IGN);
    ConfigureTables(current);
    ResetUserInterface();
    CreateMainWindow(current.appName);
    Running() = true;
    LoadPlugins(current.pluginDir);
    StartPlugins();
    SendNotification(kNotifyAppDidInitialize);
}

void AddQuitHook(std::function<void()> hook) { QuitHooks().push_back(std::move(hook)); }

void QuitApplication() {
    if (!Running()) return;
    Running() = false;
    auto hooks = std::move(QuitHooks());
    QuitHooks().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    SetActiveTool(nullptr, false);
    ResetTools();   // the tools are withdrawn: they drop whatever state they hold
    UnloadPlugins();
    DestroyMainWindow();
    CloseAllFiles();
}

}  // namespace hostapp
