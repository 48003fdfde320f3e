// UTF-8 / UTF-16 conversion for the highlighting code. Ill-formed input is
// replaced by U+FFFD rather than dropped, so nothing silently disappears.
#pragma once

#include <string>
#include <string_view>

namespace scribova::highlighting {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

}  // namespace scribova::highlighting
