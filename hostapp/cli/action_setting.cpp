// "setting NAME VALUE": changes one of the plug-in's settings, where a user
// would open its preferences ("DeleteInk 0", "TextCase 2", "Pen0.Mode 0",
// "WordList "alpha|beta"" ...). The plug-in checks the value as its settings
// model does; a refused value stops the script.
#include <cstdio>

#include "hostapp/cli/registry.h"
#include "platform/win/scripted_settings.h"

namespace {

void CheckSetting(const std::vector<std::string>& words) { cli::CheckArity(words, 2, 2); }

void Setting(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::CheckArity(words, 2, 2);
    std::string why;
    if (!win::ApplySetting(words[1], words[2], why)) throw cli::RunError("setting: " + why);
    std::printf("setting: %s = %s\n", words[1].c_str(), words[2].c_str());
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("setting", "setting NAME VALUE  change a plug-in setting (DeleteInk, TextCase, Pen0.Mode, ...)",
                    Setting, CheckSetting);
