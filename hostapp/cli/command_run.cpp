// "run SCRIPT": starts the host and runs a script of user actions, one a
// line ('#' starts a comment), from a file or standard input ("-"). Each
// action lives in a file of its own (action_*.cpp) and registers itself.
//
// The whole script is read and checked before anything runs: every unknown
// action and malformed line is reported with its line, and then nothing
// runs. An error while running stops the script with its name and line.
// Dialogs the plug-in opens are answered by the lines that follow the action
// that opened them, run through the same step.
// When the script ends (or quits) with changes that no save wrote (to the
// document's file or to a copy), the host asks, as on closing a document,
// whether to save them: the script answers with
// "answer yes|no"; a script that does not answer fails, nothing is saved.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/doc_errors.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/application.h"
#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"
#include "hostapp/view/views.h"
#include "sdk/except.h"

namespace {

// A script is read whole before it runs; past this size it is refused.
constexpr std::streamsize kMaxScriptBytes = 256 << 20;

struct ScriptLine {
    int number;
    std::string text;
};

std::string SourceName(const cli::ScriptContext& script) {
    return script.source == "-" ? std::string("<stdin>") : script.source;
}

std::string Where(const cli::ScriptContext& script, int line) {
    return SourceName(script) + ":" + std::to_string(line) + ": ";
}

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (const cli::ActionInfo& a : cli::Actions()) names.push_back(a.name);
    return names;
}

const cli::ActionInfo& FindActionOrFail(const std::string& name) {
    const cli::ActionInfo* action = cli::FindAction(name);
    if (action == nullptr)
        throw cli::UsageError("unknown action '" + name + "'" + cli::DidYouMean(cli::ClosestNames(name, ActionNames())) +
                              " (see 'run --help')");
    return *action;
}

// Reads the script's lines that hold an action, with their numbers.
std::vector<ScriptLine> ReadScript(const cli::ScriptContext& script, std::istream& in) {
    std::vector<ScriptLine> lines;
    std::string text;
    std::streamsize total = 0;
    for (int number = 1; std::getline(in, text); ++number) {
        total += static_cast<std::streamsize>(text.size()) + 1;
        if (total > kMaxScriptBytes)
            throw cli::UsageError(SourceName(script) + ": the script is larger than 256 MB; split it");
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        lines.push_back({number, std::move(text)});
    }
    if (in.bad()) throw cli::RunError(SourceName(script) + ": cannot read the script");
    return lines;
}

// Checks every line; all problems are reported together, one a line.
void CheckScript(const cli::ScriptContext& script, const std::vector<ScriptLine>& lines) {
    std::string problems;
    int count = 0;
    for (const ScriptLine& line : lines) {
        try {
            const std::vector<std::string> words = cli::SplitWords(line.text);
            if (words.empty()) continue;
            const cli::ActionInfo& action = FindActionOrFail(words[0]);
            if (action.check != nullptr) action.check(words);
        } catch (const cli::UsageError& e) {
            if (++count <= 20) problems += (problems.empty() ? "" : "\nscribova-host: ") + Where(script, line.number) + e.what();
        }
    }
    if (count == 0) return;
    if (count > 20) problems += "\nscribova-host: ... and " + std::to_string(count - 20) + " more";
    throw cli::UsageError(problems + "\nscribova-host: nothing was run");
}

// Errors that already name their script line (raised while a dialog was
// being answered by later lines): passed on as they are.
struct LocatedUsageError : cli::UsageError {
    using cli::UsageError::UsageError;
};
struct LocatedRunError : cli::RunError {
    using cli::RunError::RunError;
};

void RunLine(cli::ScriptContext& script, const ScriptLine& line) {
    const std::vector<std::string> words = cli::SplitWords(line.text);
    if (words.empty()) return;
    const cli::ActionInfo& action = FindActionOrFail(words[0]);
    if (ui::ModalSession* dialog = cli::OpenDialog(); dialog != nullptr && !cli::AllowedWhileDialogOpen(words[0]))
        throw cli::UsageError("'" + words[0] + "' cannot run while a dialog is open (\"" + dialog->State().caption +
                              "\"): close it with ok, cancel or click first");
    const int openedAt = script.line;
    action.run(script, words);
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

// The checked script's lines, run one at a time.
struct ScriptCursor {
    const std::vector<ScriptLine>& lines;
    size_t next = 0;
};

// Runs the next line; false at the end of the script.
bool RunNextLine(cli::ScriptContext& script, ScriptCursor& cursor) {
    if (script.quit || cursor.next >= cursor.lines.size()) return false;
    const ScriptLine& line = cursor.lines[cursor.next++];
    script.line = line.number;
    try {
        RunLine(script, line);
    } catch (const LocatedUsageError&) {
        throw;
    } catch (const LocatedRunError&) {
        throw;
    } catch (const cli::UsageError& e) {
        throw cli::UsageError(Where(script, script.line) + e.what());
    } catch (const cli::RunError& e) {
        throw cli::RunError(Where(script, script.line) + e.what());
    } catch (const sdk::HostError& e) {
        throw cli::RunError(Where(script, script.line) + "host error " + std::to_string(e.code));
    }
    return true;
}

std::vector<AVDoc> ViewsWithUnsavedChanges() {
    std::vector<AVDoc> out;
    for (AVDoc view : hostapp::view::DocViews())
        if (cli::HasUnsavedWork(hostapp::view::CheckView(view).doc)) out.push_back(view);
    return out;
}

// The host's question on closing a document with unsaved changes, answered
// by the script.
void CloseWithUnsavedChanges(const cli::ScriptContext& script, AVDoc view) {
    PDDoc doc = hostapp::view::CheckView(view).doc;
    const std::string name = doc->path.string();
    const std::string where = Where(script, script.line);
    if (cli::UnusedAnswers() == 0)
        throw cli::RunError(where + "'" + name +
                            "' has unsaved changes and the script does not say whether to save them; they were not "
                            "saved (end the script with 'save', or answer the question with 'answer yes' or 'answer no')");
    if (hostapp::AlertConfirm("Save changes to '" + name + "' before closing?")) {
        cli::WithDocErrors(where + "save", [&] { hostimpl::PDDocSave(doc, nullptr); });
        std::printf("save: %s\n", name.c_str());
        std::fflush(stdout);
    }
    hostapp::view::CloseDocView(view);
    cli::ForgetDocument(doc);
}

void WarnOfDiscardedChanges() {
    for (AVDoc view : ViewsWithUnsavedChanges())
        std::fprintf(stderr, "scribova-host: unsaved changes to '%s' were not saved\n",
                     hostapp::view::CheckView(view).doc->path.c_str());
}

void PrintRunHelp() {
    std::printf(
        "usage: scribova-host [options] run SCRIPT|-\n\n"
        "Runs a script of user actions, one a line, from a file or standard input (-).\n"
        "Words are separated by blanks; double quotes group words (\\\" and \\\\ inside);\n"
        "'#' outside quotes starts a comment. The whole script is checked before the\n"
        "first action runs. Pages count from 1. Page coordinates are PDF points\n"
        "(1/72 inch) in the page's own space, x to the right and y up from the\n"
        "bottom-left; after 'window', points are page-view window pixels from the\n"
        "top-left. A new view is 800x1000 pixels at zoom 1, single page.\n"
        "Encrypted files open with\n"
        "'open FILE password=PW'. When the script ends with unsaved changes, the host\n"
        "asks whether to save them: answer with 'answer yes' or 'answer no' (a script\n"
        "that does not answer fails and saves nothing).\n\nactions:\n");
    for (const cli::ActionInfo& a : cli::Actions()) std::printf("  %s\n", a.usage);
    std::fflush(stdout);
}

int RunRun(cli::CommandContext& context) {
    if (context.args.size() == 1 && (context.args[0] == "--help" || context.args[0] == "-h")) {
        PrintRunHelp();
        return 0;
    }
    if (context.args.size() != 1) throw cli::UsageError("run: want one script (a file, or - for standard input)");
    cli::ScriptContext script;
    script.source = context.args[0];
    std::ifstream file;
    if (script.source != "-") {
        file.open(script.source);
        if (!file) throw cli::UsageError("run: cannot open script '" + script.source + "'");
    }
    const std::vector<ScriptLine> lines = ReadScript(script, script.source == "-" ? std::cin : file);
    CheckScript(script, lines);

    hostapp::StartApplication(context.options);
    ScriptCursor cursor{lines};
    cli::SetScriptPump([&script, &cursor] { return RunNextLine(script, cursor); });
    try {
        while (RunNextLine(script, cursor)) {
        }
        for (AVDoc view : ViewsWithUnsavedChanges()) CloseWithUnsavedChanges(script, view);
    } catch (const cli::RunError&) {
        cli::SetScriptPump({});
        WarnOfDiscardedChanges();
        throw;
    } catch (const cli::UsageError&) {
        cli::SetScriptPump({});
        WarnOfDiscardedChanges();
        throw;
    }
    cli::SetScriptPump({});
    if (const int unused = cli::UnusedAnswers())
        std::fprintf(stderr, "scribova-host: %s%d answer(s) left unused\n", Where(script, script.line).c_str(), unused);
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("run", "run SCRIPT|-             run a script of user actions (run --help lists them)", RunRun);
