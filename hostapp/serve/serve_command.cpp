// "serve [FILE...] [--port P] [--open]": the browser front end (server.h).
#include "hostapp/cli/registry.h"
#include "hostapp/web/server.h"

namespace {

// Scans the arguments in any order into ServeOptions, then hands them with the shared command
// options to web::Serve, whose result becomes the command's exit code.
int RunServe(cli::CommandContext& context) {
    web::ServeOptions options;
    const auto& a = context.args;
    for (size_t i = 0; i < a.size(); ++i) {
        // "--port" counts as an option only when a value follows it; a trailing "--port" falls
        // through to the last branch and is reported as unexpected.
        if (a[i] == "--port" && i + 1 < a.size()) {
            options.port = cli::ParseInt(a[++i], "port");
            if (options.port < 0 || options.port > 65535) throw cli::UsageError("serve: the port lies between 0 and 65535");
        } else if (a[i] == "--open") {
            options.open = true;
        } else if (!a[i].empty() && a[i][0] != '-') {
            options.files.emplace_back(a[i]);
        } else {
            throw cli::UsageError("serve: unexpected '" + a[i] + "'");
        }
    }
    return web::Serve(context.options, options);
}

}  // namespace

SCRIBOVA_CLI_COMMAND("serve", "serve [FILE...] [--port P] [--open]  show documents in a browser (127.0.0.1 only)", RunServe);
