// "ui": starts the host with its plug-ins and prints the user interface they
// built: text for a person, or JSON (--json) for programs and tests.
#include <cstdio>

#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "hostapp/core/ui_description.h"

namespace {

int RunUi(cli::CommandContext& context) {
    bool json = false;
    for (const std::string& a : context.args) {
        if (a == "--json") json = true;
        else throw cli::UsageError("ui: unexpected argument '" + a + "'");
    }
    hostapp::StartApplication(context.options);
    std::fputs(hostapp::DescribeUi(json).c_str(), stdout);
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("ui", "ui [--json]              print the user interface after start-up", RunUi);
