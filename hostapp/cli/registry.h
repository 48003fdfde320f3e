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

struct ActionInfo {
    const char* name;
    const char* usage;
    ActionFn run;
};

void RegisterCommand(const CommandInfo& info);
void RegisterAction(const ActionInfo& info);
const CommandInfo* FindCommand(const std::string& name);
const ActionInfo* FindAction(const std::string& name);
std::vector<CommandInfo> Commands();
std::vector<ActionInfo> Actions();

// Splits a script line into words: blanks separate, double quotes group (with
// \" and \\ inside), '#' outside quotes starts a comment. Raises UsageError on
// an unterminated quote.
std::vector<std::string> SplitWords(const std::string& line);

// Small parsers shared by actions; each raises UsageError naming what is wrong.
double ParseNumber(const std::string& text, const char* what);
int ParseInt(const std::string& text, const char* what);
// "x,y" into two numbers.
void ParsePair(const std::string& text, double& x, double& y, const char* what);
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
    static const ::cli::Registrar SCRIBOVA_CLI_CONCAT(cliCommand_, __LINE__){::cli::CommandInfo{name, usage, fn}}
#define SCRIBOVA_CLI_ACTION(name, usage, fn) \
    static const ::cli::Registrar SCRIBOVA_CLI_CONCAT(cliAction_, __LINE__){::cli::ActionInfo{name, usage, fn}}
