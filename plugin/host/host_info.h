// What the host says about itself, for the log's closing block.
#pragma once

#include <string>

#include "sdk/types.h"

namespace scribova {

// Written in place of what an unbound or silent host cannot tell.
inline constexpr const char* kUnknownHostValue = "unknown";

struct HostInfo {
    bool known = false;  // false: the host tables were never bound
    std::string name = kUnknownHostValue;
    std::string language = kUnknownHostValue;
    ASInt32 major = 0;
    ASInt32 minor = 0;
};

// Asks the bound application table; never raises.
HostInfo QueryHostInfo();

// The host's major version, 0 when it cannot be had.
ASInt32 HostMajorVersion();

}  // namespace scribova
