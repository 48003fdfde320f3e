// Text as a JSON string literal: the one quoting used by every description
// the platform and the host hand to front ends.
#pragma once

#include <string>

namespace ui {

// Quotes and escapes text (UTF-8 passes through; control characters become
// \uXXXX).
std::string JsonString(const std::string& text);

}  // namespace ui
