// Text as a JSON string literal, for the front end's machine-readable output.
#pragma once

#include <string>

namespace hostapp {

// Quotes and escapes text (UTF-8 passes through; control characters become
// \uXXXX).
std::string JsonString(const std::string& text);

}  // namespace hostapp
