/*
 * Derives the plug-in's help, data, settings and log paths from the module path and the
 * application-data folder.
 */
#include "plugin/shell/path_rules.h"

#include <cctype>
#include <filesystem>

namespace scribova {

std::string UpperCasePath(const std::string& path) {
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string HelpPathFor(const std::string& modulePath) {
    std::filesystem::path help(modulePath);
    // The compare is done in upper case, so a module ending in .api or .API gets an .html help
    // file beside it, and any other extension is kept.
    if (UpperCasePath(help.extension().string()) == ".API") help.replace_extension(".html");
    return help.string();
}

// The settings and log files both live in this folder.
std::string DataFolderFor(const std::string& appDataFolder) { return appDataFolder + "/Tovrin/Vellumix"; }
std::string SettingsPathFor(const std::string& appDataFolder) { return DataFolderFor(appDataFolder) + "/Vellumix.cfs"; }
std::string LogPathFor(const std::string& appDataFolder) { return DataFolderFor(appDataFolder) + "/Vellumix.log"; }

}  // namespace scribova
