// "quit": ends the script; the host quits (the plug-ins unload).
#include "hostapp/cli/registry.h"

namespace {

void CheckQuit(const std::vector<std::string>& words) { cli::CheckArity(words, 0, 0); }

void Quit(cli::ScriptContext& script, const std::vector<std::string>& words) {
    cli::CheckArity(words, 0, 0);
    script.quit = true;
}

}  // namespace

SCRIBOVA_CLI_ACTION("quit", "quit                     quit the host", Quit, CheckQuit);
