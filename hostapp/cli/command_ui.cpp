// "ui": starts the host with its plug-ins and prints the user interface they
// added.
#include <cstdio>

#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "hostapp/core/plugins.h"

namespace {

int RunUi(cli::CommandContext& context) {
    hostapp::StartApplication(context.options);
    for (ExtensionID ext : hostapp::LoadedPlugins()) std::printf("plug-in %s\n", ext->name.c_str());
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("ui", "ui [--json]              print the user interface after start-up", RunUi);
