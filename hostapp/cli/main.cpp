// scribova-host: the host application's command-line front end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapp/core/application.h"
#include "hostapp/core/plugins.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: scribova-host [options] ui\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    hostapp::HostOptions options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--plugins" && i + 1 < args.size()) options.pluginDir = args[++i];
        else if (args[i] == "--data-dir" && i + 1 < args.size()) options.dataDir = args[++i];
        else return Usage();
    }
    if (i >= args.size()) return Usage();
    if (args[i] == "ui") {
        hostapp::StartApplication(options);
        for (ExtensionID ext : hostapp::LoadedPlugins()) std::printf("plug-in %s\n", ext->name.c_str());
        hostapp::QuitApplication();
        return 0;
    }
    return Usage();
}
