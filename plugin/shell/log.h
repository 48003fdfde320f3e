// The diagnostic log: one plain-text file per run of the host, recording when
// the plug-in was loaded and unloaded and, at the end, which plug-in file,
// host, language, build and host version were in use. Only the library's
// load and unload write to it, both on the thread that loads the library, so
// it takes no lock.
#pragma once

#include <string>

#include "plugin/shell/log_format.h"

namespace scribova {

// Opens (creating or truncating) the log and writes the opening line. An
// already open log is stopped first, without a plug-in path. The folder is
// never created: when it is missing the log stays closed and every later
// write is skipped.
bool StartLog(const std::string& path);
// Writes the closing line and, unless switched off, the closing block, then
// closes the file. pluginPath may be null. Returns true.
bool StopLog(const char* pluginPath);
// Writes one numbered line when the log is open. Write errors are ignored.
void WriteLogLine(const std::string& text);
// Writes "name : value".
void WriteLogField(const std::string& name, const std::string& value);

}  // namespace scribova
