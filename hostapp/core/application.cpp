#include "hostapp/core/application.h"

#include <unistd.h>

#include <climits>

#include "hostapp/core/notifications.h"
#include "hostapp/core/plugins.h"
#include "hostapp/core/table_server.h"

namespace hostapp {
namespace {

HostOptions& MutableOptions() {
    static HostOptions options;
    return options;
}

bool& Running() {
    static bool running = false;
    return running;
}

std::filesystem::path ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::filesystem::current_path();
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path();
}

}  // namespace

const HostOptions& Options() { return MutableOptions(); }

void StartApplication(const HostOptions& options) {
    HostOptions& current = MutableOptions();
    current = options;
    if (current.pluginDir.empty()) current.pluginDir = ExecutableFolder().parent_path() / "plugins";
    ConfigureTables(current);
    LoadPlugins(current.pluginDir);
    StartPlugins();
    Running() = true;
    SendNotification(kNotifyAppDidInitialize);
}

void QuitApplication() {
    if (!Running()) return;
    UnloadPlugins();
    Running() = false;
}

}  // namespace hostapp
