// scribova-host: the host application's command-line front end.
//
//   scribova-host [global options] COMMAND [arguments]
//
// Global options configure the host (see Usage); each command lives in a file
// of its own and registers itself (registry.h).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: scribova-host [options] COMMAND [arguments]\n\noptions:\n"
                     "  --plugins DIR              plug-in folder (default: plugins beside bin/)\n"
                     "  --data-dir DIR             application-data folder\n\ncommands:\n");
    for (const cli::CommandInfo& c : cli::Commands()) std::fprintf(to, "  %s\n", c.usage);
}

// Consumes the global options; returns the index of the command word.
size_t ParseGlobalOptions(const std::vector<std::string>& args, hostapp::HostOptions& options) {
    size_t i = 0;
    auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size()) throw cli::UsageError(option + " needs a value");
        return args[++i];
    };
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a == "--plugins") options.pluginDir = value(a);
        else if (a == "--data-dir") options.dataDir = value(a);
        else if (a == "--help") {
            PrintUsage(stdout);
            std::exit(0);
        } else throw cli::UsageError("unknown option " + a);
    }
    return i;
}

}  // namespace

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
        const int rc = command->run(context);
        hostapp::QuitApplication();
        return rc;
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "scribova-host: %s\n", e.what());
        hostapp::QuitApplication();
        return 2;
    } catch (const cli::RunError& e) {
        std::fprintf(stderr, "scribova-host: %s\n", e.what());
        hostapp::QuitApplication();
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scribova-host: %s\n", e.what());
        hostapp::QuitApplication();
        return 1;
    }
}
