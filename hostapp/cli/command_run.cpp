// "run SCRIPT": starts the host and runs a script of user actions, one a
// line ('#' starts a comment), from a file or standard input ("-"). Each
// action lives in a file of its own (action_*.cpp) and registers itself. An
// error stops the script with its name and line.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "sdk/except.h"

namespace {

// Errors that already name their script line (raised while a dialog was
// being answered by later lines): passed on as they are.
struct LocatedUsageError : cli::UsageError {
    using cli::UsageError::UsageError;
};
struct LocatedRunError : cli::RunError {
    using cli::RunError::RunError;
};

std::string Where(const cli::ScriptContext& script) {
    return (script.source == "-" ? std::string("<stdin>") : script.source) + ":" + std::to_string(script.line) + ": ";
}

void RunLine(cli::ScriptContext& script, const std::string& line) {
    const std::vector<std::string> words = cli::SplitWords(line);
    if (words.empty()) return;
    const cli::ActionInfo* action = cli::FindAction(words[0]);
    if (action == nullptr) throw cli::UsageError("unknown action '" + words[0] + "'");
    if (ui::ModalSession* dialog = cli::OpenDialog(); dialog != nullptr && !cli::AllowedWhileDialogOpen(words[0]))
        throw cli::UsageError("'" + words[0] + "' cannot run while a dialog is open (\"" + dialog->State().caption +
                              "\"): close it with ok, cancel or click first");
    const int openedAt = script.line;
    action->run(script, words);
    // A dialog the action opened and the script could not answer.
    if (std::optional<cli::DialogFailure> failure = cli::TakeDialogFailure()) {
        if (!failure->located) {
            script.line = openedAt;  // named after the line that opened the dialog
            throw cli::UsageError(failure->message);
        }
        if (failure->usage) throw LocatedUsageError(failure->message);
        throw LocatedRunError(failure->message);
    }
}

// Runs the next line; false at the end of the script. Dialogs the plug-in
// opens are answered by the following lines through this same step.
bool RunNextLine(cli::ScriptContext& script, std::istream& in) {
    std::string line;
    if (script.quit || !std::getline(in, line)) return false;
    ++script.line;
    try {
        RunLine(script, line);
    } catch (const LocatedUsageError&) {
        throw;
    } catch (const LocatedRunError&) {
        throw;
    } catch (const cli::UsageError& e) {
        throw cli::UsageError(Where(script) + e.what());
    } catch (const cli::RunError& e) {
        throw cli::RunError(Where(script) + e.what());
    } catch (const sdk::HostError& e) {
        throw cli::RunError(Where(script) + "host error " + std::to_string(e.code));
    }
    return true;
}

void RunScript(cli::ScriptContext& script, std::istream& in) {
    cli::SetScriptPump([&script, &in] { return RunNextLine(script, in); });
    try {
        while (RunNextLine(script, in)) {
        }
    } catch (...) {
        cli::SetScriptPump({});
        throw;
    }
    cli::SetScriptPump({});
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
