#include "platform/text/utf.h"

namespace utf {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Well-formed UTF-8 (Unicode table 3-7): a lead byte fixes the length and
// the range allowed for the second byte, which rules out overlong forms,
// surrogates and values past U+10FFFF at the earliest byte possible.
struct Lead {
    int length;              // 0: not a lead byte
    unsigned char low, high; // allowed range of the second byte
};

Lead LeadOf(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

char32_t NextFromUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at++);
    const Lead lead = LeadOf(first);
    if (lead.length == 1) return first;
    if (lead.length == 0) return kReplacement;
    // A malformed sequence ends before the first byte that cannot continue
    // it; that byte starts the next read.
    if (at >= text.size() || byte(at) < lead.low || byte(at) > lead.high) return kReplacement;
    char32_t code = first & (0xFF >> (lead.length + 1));
    for (int k = 1; k < lead.length; ++k) {
        if (at >= text.size() || (k > 1 && !IsContinuation(byte(at)))) return kReplacement;
        code = (code << 6) | (byte(at++) & 0x3F);
    }
    return code;
}

char32_t NextFromUtf16(std::u16string_view text, std::size_t& at) {
    const char32_t unit = text[at++];
    if (!IsSurrogate(unit)) return unit;
    if (unit >= 0xDC00 || at >= text.size() || text[at] < 0xDC00 || text[at] > 0xDFFF) return kReplacement;
    const char32_t low = text[at++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

void AppendUtf8(std::string& out, char32_t code) {
    if (IsSurrogate(code) || code > 0x10FFFF) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (IsSurrogate(code) || code > 0x10FFFF) code = kReplacement;
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

namespace {

// Reads every code point of text and writes it out in another form.
template <typename Out, typename In>
Out Transcode(In text, char32_t (*next)(In, std::size_t&), void (*append)(Out&, char32_t)) {
    Out out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) append(out, next(text, at));
    return out;
}

void AppendCodePoint(std::u32string& out, char32_t code) { out += code; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) { return Transcode(text, NextFromUtf8, AppendUtf16); }

std::string Utf16ToUtf8(std::u16string_view text) { return Transcode(text, NextFromUtf16, AppendUtf8); }

std::u32string Utf8ToCodePoints(std::string_view text) { return Transcode(text, NextFromUtf8, AppendCodePoint); }

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        // U+FFFD read from its own encoding is text; read from anything else, a fault.
        if (NextFromUtf8(text, at) == kReplacement && text.substr(from, at - from) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) { return Transcode(text, NextFromUtf8, AppendUtf8); }

}  // namespace utf
