// "scribova-host serve": the host's browser front end. An HTTP server on
// 127.0.0.1 (cpp-httplib) hands every request that touches the host to the
// UI thread (hub.h); the page it serves (assets/) shows the model and sends
// the user's actions back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapp/core/options.h"

namespace web {

struct ServeOptions {
    std::vector<std::filesystem::path> files;   // opened at start
    int port = 0;                               // 0: any free port
    bool open = false;                          // launch the desktop's browser
    std::string token;                          // the first address's one-time token (empty: a random one)
};

// Runs until SIGINT or SIGTERM; answers the process's exit status.
int Serve(const hostapp::HostOptions& host, const ServeOptions& options);

}  // namespace web
