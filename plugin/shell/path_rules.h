// Where the plug-in's files are, given its own path and the user's
// application-data folder.
#pragma once

#include <string>

namespace scribova {

// ASCII upper case, as the log shows the plug-in's path.
std::string UpperCasePath(const std::string& path);
// The module path with a final ".api" extension, in any case, replaced by
// ".html". Only the extension is touched: the rest of the path is kept as it
// is, since Linux file names are case sensitive.
std::string HelpPathFor(const std::string& modulePath);
// <appData>/Tovrin/Vellumix and the settings and log files in it.
std::string DataFolderFor(const std::string& appDataFolder);
std::string SettingsPathFor(const std::string& appDataFolder);
std::string LogPathFor(const std::string& appDataFolder);

}  // namespace scribova
