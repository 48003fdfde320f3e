// Scripted preferences: a front end's script (or a test) changes one of a
// plug-in's settings by name, where a user would open its preferences. The
// plug-in that keeps the settings installs the handler while it is loaded;
// the handler applies the value through its settings model, with the same
// checks, and answers "" or why it refused.
#pragma once

#include <functional>
#include <string>

namespace win {

using SettingHandler = std::function<std::string(const std::string& name, const std::string& value)>;

// Installs the handler (an empty one removes it); returns the previous.
SettingHandler SetSettingHandler(SettingHandler handler);
// False, with why, when no handler is installed or it refused the value.
bool ApplySetting(const std::string& name, const std::string& value, std::string& why);

}  // namespace win
