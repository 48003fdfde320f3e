// "run SCRIPT": starts the host and runs a script of user actions, one a
// line ('#' starts a comment), from a file or standard input ("-"). Each
// action lives in a file of its own (action_*.cpp) and registers itself. An
// error stops the script with its name and line.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "sdk/except.h"

namespace {

std::string Where(const cli::ScriptContext& script) {
    return (script.source == "-" ? std::string("<stdin>") : script.source) + ":" + std::to_string(script.line) + ": ";
}

void RunLine(cli::ScriptContext& script, const std::string& line) {
    const std::vector<std::string> words = cli::SplitWords(line);
    if (words.empty()) return;
    const cli::ActionInfo* action = cli::FindAction(words[0]);
    if (action == nullptr) throw cli::UsageError("unknown action '" + words[0] + "'");
    action->run(script, words);
}

void RunScript(cli::ScriptContext& script, std::istream& in) {
    std::string line;
    while (!script.quit && std::getline(in, line)) {
        ++script.line;
        try {
            RunLine(script, line);
        } catch (const cli::UsageError& e) {
            throw cli::UsageError(Where(script) + e.what());
        } catch (const cli::RunError& e) {
            throw cli::RunError(Where(script) + e.what());
        } catch (const sdk::HostError& e) {
            throw cli::RunError(Where(script) + "host error " + std::to_string(e.code));
        }
    }
}

int RunRun(cli::CommandContext& context) {
    if (context.args.size() != 1) throw cli::UsageError("run: want one script (a file, or - for standard input)");
    cli::ScriptContext script;
    script.source = context.args[0];
    std::ifstream file;
    if (script.source != "-") {
        file.open(script.source);
        if (!file) throw cli::UsageError("run: cannot open script '" + script.source + "'");
    }
    hostapp::StartApplication(context.options);
    RunScript(script, script.source == "-" ? std::cin : file);
    if (const int unused = cli::UnusedAnswers())
        std::fprintf(stderr, "scribova-host: %s%d answer(s) left unused\n", Where(script).c_str(), unused);
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("run", "run SCRIPT|-             run a script of user actions", RunRun);
