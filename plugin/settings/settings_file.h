// Persistence of the settings record and the pen table: the "Inking" entry of
// the settings file, a host cabinet in the plug-in's data folder. Other
// top-level entries of that file are carried through unchanged. The registry
// lock on the ink output form is applied when stored settings are loaded.
#pragma once

#include <string>
#include <vector>

#include "sdk/types.h"

namespace scribova {

// Reads the "Inking" sub-cabinet into the settings record and the pen table.
// A null cabinet returns false and changes nothing.
bool LoadSettings(ASCab inking);
// Writes the settings record and the pen table into an empty cabinet. False
// only for a null cabinet.
bool SaveSettings(ASCab inking);

// The top-level cabinet of a settings file (the caller destroys it), or null
// when it cannot be read. Never raises.
ASCab ReadSettingsFile(const std::string& path);
// True when the file was written. Never raises.
bool WriteSettingsFile(const std::string& path, ASCab cabinet);
// Creates the folder holding path, with all missing parents; errors ignored.
void EnsureDataFolder(const std::string& path);

// A string list as a sub-cabinet: "NumItems" and the items under "0", "1", ...
void LoadStringList(ASCab cab, const char* key, std::vector<std::string>& list);
void SaveStringList(ASCab cab, const char* key, const std::vector<std::string>& list);
std::string LoadText(ASCab cab, const char* key, const std::string& defaultValue);
void SaveText(ASCab cab, const char* key, const std::string& value);

// The registry value an administrator sets to lock the ink output form:
// 1 ink annotations, 2 line graphics; 0 for no lock (absent, another type or
// another number).
ASInt32 ReadOutputTypeLock();

// Start-up: the data folder, then the settings file's "Inking" entry; what
// fails leaves the values in force. Unload: the same folder, then the file
// with "Inking" replaced.
void LoadSettingsAtStartup();
void SaveSettingsAtUnload();

}  // namespace scribova
