/*
 * Starts xdg-open on the address through posix_spawnp, which searches PATH, without waiting for
 * it; a failure to start is only reported on stderr.
 */
#include "hostapp/web/browser_launch.h"

#include <spawn.h>

#include <cstdio>

extern char** environ;

namespace web {

void LaunchBrowser(const std::string& url) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        std::fprintf(stderr, "scribova-host: could not launch a browser (xdg-open); open the address yourself\n");
}

}  // namespace web
