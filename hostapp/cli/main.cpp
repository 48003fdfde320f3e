// scribova-host: the host application's command-line front end.
//
//   scribova-host [global options] COMMAND [arguments]
//
// Global options configure the host (see Usage); each command lives in a file
// of its own and registers itself (registry.h). Whatever happens, the host
// quits properly: the plug-ins' unload runs on every path.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "hostapp/core/files.h"
#include "sdk/hft.h"

namespace {

// Writes to stdout for --help and to stderr when no command word follows the options. The command
// lines come from Commands(), so they appear sorted by name.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: scribova-host [options] COMMAND [arguments]\n\noptions:\n"
                 "  --plugins DIR              plug-in folder (default: plugins beside bin/)\n"
                 "  --data-dir DIR             application-data folder (default: $XDG_DATA_HOME or ~/.local/share)\n"
                 "  --registry FILE            registry file (default: <data-dir>/registry.txt)\n"
                 "  --host-version X.Y         the version the host reports (default 11.0)\n"
                 "  --no-edit                  a host that cannot edit documents\n"
                 "  --table-version NAME=0xV   offer table NAME only at exactly version V\n"
                 "  --withhold NAME            do not offer table NAME\n"
                 "  -h, --help                 this help\n"
                 "  --version                  the host's version\n\ncommands:\n");
    for (const cli::CommandInfo& c : cli::Commands()) std::fprintf(to, "  %s\n", c.usage);
    std::fprintf(to,
                 "\nPages count from 1. Coordinates are PDF points (1/72 inch) in the page's own space, x to the\n"
                 "right and y up from the bottom-left corner. A document view starts 800x1000 pixels, zoom 1,\n"
                 "single page. Encrypted files: --password PW, or 'open FILE password=PW' in a script (the\n"
                 "owner password grants every permission). 'scribova-host run --help' lists the script\n"
                 "actions. Term files (highlight --terms) hold one search term a line, with inline options\n"
                 "such as ',{color:RRGGBB}' or ',{note:TEXT}': see \"Term files\" in README.md.\n");
}

// Printed by --version; separate from the version the host reports, which --host-version sets in
// versionMajor and versionMinor.
constexpr const char* kVersion = "0.9.0";

// SDK_TABLES expands to one comparison per table it lists, so exactly those names are accepted;
// the version argument is ignored here.
bool IsTableName(const std::string& name) {
#define SCRIBOVA_TABLE_NAME(Id, tableName, version) \
    if (name == tableName) return true;
    SDK_TABLES(SCRIBOVA_TABLE_NAME)
#undef SCRIBOVA_TABLE_NAME
    return false;
}

// Shared by --table-version and --withhold, so a misspelled table name fails as a usage error
// instead of silently configuring nothing.
std::string CheckedTableName(const std::string& name, const std::string& option) {
    if (!IsTableName(name)) throw cli::UsageError(option + ": no table named '" + name + "'");
    return name;
}

// Only one to three decimal digits pass, so signs, blanks and values over 999 are refused before
// std::stoi, which then cannot throw. The message quotes the whole option value.
int ParseVersionPart(const std::string& text, const std::string& whole) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        throw cli::UsageError("--host-version: bad version '" + whole + "' (want MAJOR or MAJOR.MINOR)");
    return std::stoi(text);
}

// "12" gives 12.0 and "12.3" gives 12.3. "12." fails on its empty minor part, and "1.2.3" fails
// because the minor part "2.3" holds a dot.
void ParseHostVersion(const std::string& text, hostapp::HostOptions& options) {
    const size_t dot = text.find('.');
    options.versionMajor = ParseVersionPart(text.substr(0, dot), text);
    options.versionMinor = dot == std::string::npos ? 0 : ParseVersionPart(text.substr(dot + 1), text);
}

void ParseTableVersion(const std::string& text, hostapp::HostOptions& options) {
    std::string name, version;
    if (!cli::SplitKeyValue(text, name, version) || name.empty())
        throw cli::UsageError("--table-version: want NAME=0xVERSION, got '" + text + "'");
    // Cleared so that the ERANGE test below reflects this call alone.
    errno = 0;
    char* end = nullptr;
    // Base 0 reads 0x-prefixed hex, leading-0 octal or decimal: "0x10" is 16. The leading '-' is
    // refused separately because strtoull would accept and negate it.
    const unsigned long long v = std::strtoull(version.c_str(), &end, 0);
    if (version.empty() || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull || version[0] == '-')
        throw cli::UsageError("--table-version: bad version '" + version + "'");
    // Repeating --table-version for one name overwrites the earlier value.
    options.exactTableVersions[CheckedTableName(name, "--table-version")] = static_cast<ASUns32>(v);
}

// Consumes the global options; returns the index of the command word.
size_t ParseGlobalOptions(const std::vector<std::string>& args, hostapp::HostOptions& options) {
    // The value lambda advances i past the option's value, so the loop's ++i lands on the next
    // option.
    size_t i = 0;
    auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size()) throw cli::UsageError(option + " needs a value");
        return args[++i];
    };
    // Options end at the first word that neither starts with "--" nor is "-h". That word is the
    // command, and every later word goes to it, even one starting with "--".
    for (; i < args.size() && (args[i].rfind("--", 0) == 0 || args[i] == "-h"); ++i) {
        const std::string& a = args[i] == "-h" ? std::string("--help") : args[i];
        if (a == "--plugins") options.pluginDir = value(a);
        else if (a == "--data-dir") options.dataDir = value(a);
        else if (a == "--registry") options.registryFile = value(a);
        else if (a == "--host-version") ParseHostVersion(value(a), options);
        else if (a == "--no-edit") options.canEdit = false;
        else if (a == "--table-version") ParseTableVersion(value(a), options);
        else if (a == "--withhold") options.withheldTables.insert(CheckedTableName(value(a), a));
        else if (a == "--help") {
            // --help and --version print and exit during option parsing, before any command or
            // presenter is set up.
            PrintUsage(stdout);
            std::exit(0);
        } else if (a == "--version") {
            std::printf("scribova-host %s\n", kVersion);
            std::exit(0);
        } else throw cli::UsageError("unknown option " + a + " (see --help)");
    }
    // A plug-in folder named on the command line must be there: running
    // without plug-ins because of a typing error would only puzzle.
    std::error_code ec;
    // Passing ec keeps is_directory from throwing, so a folder that cannot be inspected counts as
    // missing. An empty pluginDir means the default folder and is not checked.
    if (!options.pluginDir.empty() && !std::filesystem::is_directory(options.pluginDir, ec))
        throw cli::UsageError("--plugins: no folder '" + options.pluginDir.string() + "'");
    return i;
}

// Every error path in main returns through here, so the host is quit after the one-line message;
// the returned code becomes the exit status.
int Fail(const char* message, int code) {
    std::fprintf(stderr, "scribova-host: %s\n", message);
    hostapp::QuitApplication();
    return code;
}

}  // namespace

// Exit status: 2 for usage errors and a missing command word, 1 for run and host failures,
// otherwise the command's own result.
int main(int argc, char** argv) {
    try {
        cli::CommandContext context;
        const std::vector<std::string> args(argv + 1, argv + argc);
        const size_t at = ParseGlobalOptions(args, context.options);
        if (at >= args.size()) {
            PrintUsage(stderr);
            return 2;
        }
        const cli::CommandInfo* command = cli::FindCommand(args[at]);
        if (command == nullptr) throw cli::UsageError("unknown command '" + args[at] + "' (see --help)");
        context.args.assign(args.begin() + static_cast<long>(at) + 1, args.end());
        // Installed only once a known command is found, and before it runs, so every alert, box or
        // dialog it causes is printed and answered from the script.
        cli::InstallPresenters();
        cli::InstallDialogPresenter();
        int rc = command->run(context);
        // Quitting comes before the FailedWrites check, so a write that fails while plug-ins save
        // their settings also turns a status of 0 into 1.
        hostapp::QuitApplication();   // the plug-ins save their settings here
        std::fflush(stdout);
        // A file the host could not write was reported already; the run did not succeed.
        if (rc == 0 && hostapp::FailedWrites() > 0) rc = 1;
        return rc;
    } catch (const cli::UsageError& e) {
        return Fail(e.what(), 2);
    } catch (const cli::RunError& e) {
        return Fail(e.what(), 1);
    } catch (const sdk::HostError& e) {
        // A host error that escapes the command carries only a code here, so the code is reported;
        // 128 bytes is ample for the text and any int.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "host error %d", static_cast<int>(e.code));
        return Fail(buffer, 1);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    } catch (...) {
        // Even an exception of an unknown type ends in the same quit and status 1.
        return Fail("unexpected failure", 1);
    }
}
