// How the host is configured for one run: by the front end (command-line
// options of scribova-host) or by tests.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "sdk/types.h"

namespace hostapp {

struct HostOptions {
    std::filesystem::path pluginDir;        // empty: "plugins" beside the executable
    std::filesystem::path dataDir;          // application-data folder; empty: XDG data home
    std::filesystem::path registryFile;     // registry stand-in; empty: <dataDir>/registry.txt
    ASInt32 versionMajor = 11;
    ASInt32 versionMinor = 0;
    bool canEdit = true;
    std::string language = "ENU";
    std::string appName = "Scribova Host";
    // Tables offered only at exactly this version, as an older host would.
    std::map<std::string, ASUns32> exactTableVersions;
    // Tables not offered at all.
    std::set<std::string> withheldTables;
};

}  // namespace hostapp
