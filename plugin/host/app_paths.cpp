/*
 * Holds the single ApplicationPaths record in a function-local static, which SetAppPaths
 * overwrites and AppPaths reads.
 */
#include "plugin/host/app_paths.h"

namespace scribova {
namespace {

ApplicationPaths& StoredPaths() {
    static ApplicationPaths paths;
    return paths;
}

}  // namespace

const ApplicationPaths& AppPaths() { return StoredPaths(); }
void SetAppPaths(const ApplicationPaths& paths) { StoredPaths() = paths; }

}  // namespace scribova
