// The one converter between UTF-8, UTF-16 and code points, shared by the host
// and the plug-in. Malformed input never stops a conversion: each maximal
// subpart of an ill-formed sequence becomes one U+FFFD, the practice Unicode
// recommends (so "E2 82 41" reads as U+FFFD 'A', and "E0 80 80" as three
// U+FFFD). Surrogate code points are not characters: encoded in UTF-8 they
// are malformed, and an unpaired UTF-16 surrogate reads as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[at], advancing `at` past it (past the
// maximal subpart when it is malformed, which reads as U+FFFD).
char32_t NextFromUtf8(std::string_view text, std::size_t& at);
char32_t NextFromUtf16(std::u16string_view text, std::size_t& at);

// Appends a code point; a surrogate or a value past U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code);
void AppendUtf16(std::u16string& out, char32_t code);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToCodePoints(std::string_view text);

// The text with each malformed part replaced by U+FFFD; well-formed UTF-8
// comes back unchanged.
std::string ValidUtf8(std::string_view text);
// Whether the text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

}  // namespace utf
