// Text as the dialog framework matches it: labels and item texts compared
// without regard to ASCII case, and whole numbers read from edit controls.
#pragma once

#include <charconv>
#include <string>

namespace ui::dialog_text {

inline std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The whole text is one decimal number.
inline bool ParseIndex(const std::string& text, int& index) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, index);
    return ec == std::errc() && p == end;
}

inline std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace ui::dialog_text
