// "quit": ends the script; the host quits (the plug-ins unload).
#include "hostapp/cli/registry.h"

namespace {

void Quit(cli::ScriptContext& script, const std::vector<std::string>& words) {
    if (words.size() != 1) throw cli::UsageError("quit: takes no arguments");
    script.quit = true;
}

}  // namespace

SCRIBOVA_CLI_ACTION("quit", "quit                     quit the host", Quit);
