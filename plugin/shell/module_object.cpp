#include "plugin/shell/module_object.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/win/system.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/shell/com_init.h"
#include "plugin/shell/log.h"
#include "plugin/shell/path_rules.h"

namespace scribova {
namespace {

// The file this code was loaded from.
std::string OwnModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : absolute.lexically_normal().string();
}

// The roaming application-data folder, created when missing; empty when it
// cannot be had.
std::string RoamingAppDataFolder() {
    char folder[win::MAX_PATH] = {};
    if (win::SHGetFolderPath(nullptr, win::CSIDL_APPDATA | win::CSIDL_FLAG_CREATE, nullptr, 0, folder) != win::S_OK)
        return {};
    return folder;
}

// One static instance: its construction is the library load, its
// destruction the library unload.
class Application {
public:
    Application() {
        // There are no class factories to register and no rich-edit controls.
        paths_.modulePath = OwnModulePath();
        paths_.modulePathUpper = UpperCasePath(paths_.modulePath);
        const std::string appData = RoamingAppDataFolder();
        if (!appData.empty()) {
            // Without the folder the paths stay empty rather than pointing
            // at the root of the file system.
            paths_.dataFolder = DataFolderFor(appData);
            paths_.settingsPath = SettingsPathFor(appData);
            paths_.logPath = LogPathFor(appData);
        }
        paths_.helpPath = HelpPathFor(paths_.modulePath);
        SetAppPaths(paths_);
        logStarted_ = !paths_.logPath.empty() && StartLog(paths_.logPath);
        comInitialized_ = InitializeComForThread();
    }

    ~Application() {
        if (comInitialized_) UninitializeComForThread();
        if (logStarted_) StopLog(paths_.modulePathUpper.c_str());
        CloseCaptureMutex();
    }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    ApplicationPaths paths_;
    bool logStarted_ = false;
    bool comInitialized_ = false;
};

Application& TheApplication() {
    static Application application;
    return application;
}

// Constructs the application object when the library loads, before the host
// calls PlugInMain.
[[maybe_unused]] const Application& kLoadTimeApplication = TheApplication();

}  // namespace

}  // namespace scribova
