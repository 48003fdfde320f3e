// The front end's command and script-action registries. Each command
// ("ui", "run", "annots", ...) and each script action ("press", "open",
// "stroke", ...) lives in a file of its own and registers itself with
// SCRIBOVA_CLI_COMMAND / SCRIBOVA_CLI_ACTION, so that areas grow without
// touching a shared dispatcher.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "hostapp/core/options.h"

namespace cli {

// Bad input from the user: reported as one line "scribova-host: <message>",
// exit status 2. Never a crash.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failure of the work itself (a file that cannot be opened or saved):
// one line "scribova-host: <message>", exit status 1.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandContext {
    hostapp::HostOptions options;      // from the global options
    std::vector<std::string> args;     // the words after the command name
};
using CommandFn = int (*)(CommandContext& context);

struct CommandInfo {
    const char* name;
    const char* usage;                 // one line, shown by --help
    CommandFn run;
};

// One script being run: where it is, and what the actions share.
struct ScriptContext {
    std::string source;                // file name, or "-" for standard input
    int line = 0;
    bool quit = false;                 // set by "quit"
};
using ActionFn = void (*)(ScriptContext& script, const std::vector<std::string>& words);
// Checks an action's words (its name first) without running it: raises
// UsageError for what "run" would refuse as malformed. Every line of a script
// is checked before the first one runs, so a typo costs nothing.
using CheckFn = void (*)(const std::vector<std::string>& words);

// One entry per action: its name, its usage (shown by "run --help"; starts
// with the name, then two or more blanks before the description), how it
// runs and how its words are checked (no checker: any words are accepted
// until the action runs).
struct ActionInfo {
    const char* name;
    const char* usage;
    ActionFn run;
    CheckFn check = nullptr;
};

void RegisterCommand(const CommandInfo& info);
void RegisterAction(const ActionInfo& info);
const CommandInfo* FindCommand(const std::string& name);
const ActionInfo* FindAction(const std::string& name);
std::vector<CommandInfo> Commands();
std::vector<ActionInfo> Actions();
// The known names closest to a mistyped one (by edit distance, at most three,
// none when nothing is near), for "did you mean" hints.
std::vector<std::string> ClosestNames(const std::string& wrong, const std::vector<std::string>& known);
// " (did you mean 'a' or 'b'?)", or "" without suggestions.
std::string DidYouMean(const std::vector<std::string>& suggestions);
// Words after the name must number between min and max; else UsageError with
// the action's usage line.
void CheckArity(const std::vector<std::string>& words, size_t min, size_t max);

// Splits a script line into words: blanks separate, double quotes group (with
// \" and \\ inside), '#' outside quotes starts a comment. Raises UsageError on
// an unterminated quote.
std::vector<std::string> SplitWords(const std::string& line);

// Small parsers shared by actions; each raises UsageError naming what is wrong.
double ParseNumber(const std::string& text, const char* what);
int ParseInt(const std::string& text, const char* what);
// "x,y" into two numbers.
void ParsePair(const std::string& text, double& x, double& y, const char* what);
// A file name given by the user: not empty, no NUL byte (which would cut the
// name short where the system reads it). UsageError "<what>: ..." otherwise.
void CheckFileName(const std::string& name, const char* what);
// A name as it can be shown in a message: control bytes (NUL included) as \xHH.
std::string Printable(const std::string& name);
// "key=value" into its two halves; false when there is no '='.
bool SplitKeyValue(const std::string& word, std::string& key, std::string& value);

struct Registrar {
    explicit Registrar(const CommandInfo& info) { RegisterCommand(info); }
    explicit Registrar(const ActionInfo& info) { RegisterAction(info); }
};

}  // namespace cli

#define SCRIBOVA_CLI_CONCAT_(a, b) a##b
#define SCRIBOVA_CLI_CONCAT(a, b) SCRIBOVA_CLI_CONCAT_(a, b)
#define SCRIBOVA_CLI_COMMAND(name, usage, fn) \
    static const ::cli::Registrar SCRIBOVA_CLI_CONCAT(cliCommand_, __COUNTER__){::cli::CommandInfo{name, usage, fn}}
// SCRIBOVA_CLI_ACTION(name, usage, run[, check])
#define SCRIBOVA_CLI_ACTION(name, usage, ...) \
    static const ::cli::Registrar SCRIBOVA_CLI_CONCAT(cliAction_, __COUNTER__){::cli::ActionInfo{name, usage, __VA_ARGS__}}
