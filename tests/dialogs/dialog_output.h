// Reading what "print dialog" shows in the dialog tests.
#pragma once

#include <string>

#include "../plugin_shell/host_output.h"

namespace scribova::test {

// The line the last "print dialog" of out shows for control id.
inline std::string ControlLine(const std::string& out, int id) {
    const std::string prefix = "  " + std::to_string(id) + " ";
    std::string found;
    for (const std::string& line : Lines(out))
        if (line.rfind(prefix, 0) == 0) found = line;
    return found;
}

}  // namespace scribova::test
