/*
 * Host-free arithmetic for ink to text: page coordinates to recognition ink space and back, host
 * colours to Windows colours, rectangle overlap, text case, font size and escaped form scripts.
 * Every function is stateless and depends only on its arguments and the Windows conversion
 * helpers, so they can be called in any order.
 */
#include "plugin/recognition/recognition_values.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win/system.h"
#include "plugin/settings/settings.h"

namespace scribova {
namespace {

constexpr ASInt32 kMaxWholePoints = 32767;
constexpr ASInt32 kMinFontSize = 4;

// Puts edges in page order, with left <= right and top >= bottom, so widths and heights come out
// non-negative.
ASFixedRect Normalized(const ASFixedRect& r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

std::u16string MapCase(const std::u16string& text, win::DWORD flags) {
    std::u16string out(text.size(), u'\0');
    if (!text.empty())
        win::LCMapString(win::LOCALE_INVARIANT, flags, reinterpret_cast<const win::WCHAR*>(text.data()),
                         int(text.size()), reinterpret_cast<win::WCHAR*>(out.data()), int(out.size()));
    return out;
}

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

}  // namespace

// Adding 0x8000 before the arithmetic shift rounds halves upward: 2.5 points (0x28000) gives 3,
// and -2.5 gives -2. The 64-bit sum cannot overflow near INT32_MAX.
ASInt32 ToInkSpace(ASFixed value, ASInt32 scale) {
    const std::int64_t whole = (std::int64_t(value) + 0x8000) >> 16;
    return ASInt32(whole * scale);
}

// Division truncates toward zero, so 49 ink units give 1 point and -49 give -1; the unsigned shift
// keeps the shift of negative values defined.
ASFixed InkEdgeToFixed(ASInt32 value) {
    const ASInt32 q = value / kInkScale;
    if (q < -kMaxWholePoints) return ASFixed(INT32_MIN);
    if (q > kMaxWholePoints) return ASFixed(INT32_MAX);
    return ASFixed(std::uint32_t(q) << 16);
}

// Ink y grows downward from the crop top: with cropTop at 792 points, an ink top of 2500 (100
// points) lands at 692.
ASFixedRect InkBoxToPage(ASInt32 left, ASInt32 top, ASInt32 right, ASInt32 bottom, ASFixed cropTop) {
    // Saturating too: a crop top near the range's end must not wrap.
    auto below = [cropTop](ASInt32 v) {
        const std::int64_t y = std::int64_t(cropTop) - std::int64_t(InkEdgeToFixed(v));
        return ASFixed(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    };
    return ASFixedRect{InkEdgeToFixed(left), below(top), InkEdgeToFixed(right), below(bottom)};
}

std::string AnsiText(const std::u16string& text) { return win::FromUtf16(text, win::CP_ACP); }

// Channels are 16.16 values in 0..1, clamped and truncated to 0..255. Any space other than gray or
// CMYK is read as RGB. For CMYK, cyan 1 with k 0 gives red 0 and green and blue 1.
ASUns32 WindowsColorOf(const ColorValue& colour) {
    auto channel = [](double v) { return ASUns32(std::clamp(v, 0.0, 1.0) * 255.0) & 0xFF; };
    auto f = [&](int i) { return double(colour.value[size_t(i)]) / 65536.0; };
    double r = 0, g = 0, b = 0;
    switch (colour.space) {
        case kColorGray: r = g = b = f(0); break;
        case kColorCMYK: {
            const double k = f(3);
            r = 1 - ((1 - k) * f(0) + k);
            g = 1 - ((1 - k) * f(1) + k);
            b = 1 - ((1 - k) * f(2) + k);
            break;
        }
        default: r = f(0), g = f(1), b = f(2); break;
    }
    return MakeColor(ASUns8(channel(r)), ASUns8(channel(g)), ASUns8(channel(b)));
}

// The raw-edge test lets touching rectangles through, and they then give an intersection of zero.
// Dividing by the smaller area makes a 10x10 box inside a 100x100 one score 1.
double OverlapRatio(const ASFixedRect& a, const ASFixedRect& b) {
    if (!(a.right >= b.left && b.right >= a.left && b.top >= a.bottom && a.top >= b.bottom)) return 0.0;
    const ASFixedRect na = Normalized(a), nb = Normalized(b);
    auto f = [](ASFixed v) { return double(v) / 65536.0; };
    const double aw = f(na.right) - f(na.left), ah = f(na.top) - f(na.bottom);
    const double bw = f(nb.right) - f(nb.left), bh = f(nb.top) - f(nb.bottom);
    if (aw < 1e-10 || ah < 1e-10 || bw < 1e-10 || bh < 1e-10) return 1.0;
    const double iw = std::min(f(na.right), f(nb.right)) - std::max(f(na.left), f(nb.left));
    const double ih = std::min(f(na.top), f(nb.top)) - std::max(f(na.bottom), f(nb.bottom));
    const double intersection = std::max(0.0, iw) * std::max(0.0, ih);
    return std::max(intersection / (aw * ah), intersection / (bw * bh));
}

// Modes outside 1..3 return the text unchanged. Title case lowercases first, then uppercases the
// first character and each one after whitespace, so "hELLO wORLD" gives "Hello World".
std::string ApplyTextCase(const std::string& text, ASInt32 textCase) {
    if (textCase < kCaseLower || textCase > kCaseTitle) return text;
    std::u16string units = win::ToUtf16(text, win::CP_ACP);
    units = MapCase(units, textCase == kCaseUpper ? win::LCMAP_UPPERCASE : win::LCMAP_LOWERCASE);
    if (textCase == kCaseTitle) {
        for (size_t i = 0; i < units.size(); ++i) {
            if (i == 0 || IsWhiteSpace(units[i - 1]))
                units[i] = MapCase(std::u16string(1, units[i]), win::LCMAP_UPPERCASE)[0];
        }
    }
    return win::FromUtf16(units, win::CP_ACP);
}

// For example, a height of 12 points gives e = 13 and a size of 13 + 3 = 16, and a fixed size of 2
// becomes 4.
ASInt32 RecognizedFontSize(ASFixed height, bool fixedSize, ASInt32 fontSize) {
    if (fixedSize) return std::max(fontSize, kMinFontSize);
    const ASInt32 e = std::max<ASInt32>(ASInt32((std::int64_t(height) + 0x8000) >> 16) + 1, kMinFontSize);
    return e + e / 4;
}

// Works on bytes: only the UTF-8 sequences of U+2028 and U+2029 are recognised, and other bytes of
// 0x80 and above pass through unchanged.
std::string EscapeScriptString(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 (UTF-8 E2 80 A8/A9) end a line inside a literal.
        if (c == 0xE2 && i + 2 < text.size() && uint8_t(text[i + 1]) == 0x80 &&
            (uint8_t(text[i + 2]) == 0xA8 || uint8_t(text[i + 2]) == 0xA9)) {
            out += uint8_t(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\x%02X", c);
                    out += code;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

// One try block per field keeps a name that fails from stopping the rest, and the xfa test makes
// the script do nothing when there is no XFA object.
std::string BuildFormScript(const std::map<std::string, std::string>& values) {
    std::string script = "if (typeof xfa == \"object\"){\n";
    for (const auto& [name, value] : values) {
        script += "try { f = xfa.form.resolveNode(\"" + EscapeScriptString(name) + "\"); if (f != null) f.rawValue = \"" +
                  EscapeScriptString(value) + "\"; } catch(e){ }\n ";
    }
    return script + "}";
}

}  // namespace scribova
