// The arithmetic of ink to text that needs no host: recognition ink space and
// back, colours, overlap of rectangles, text case, font size, field names and
// script strings.
#pragma once

#include <map>
#include <string>

#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

// Recognition ink space: 25 units per point, whole points first.
inline constexpr ASInt32 kInkScale = 25;

// scale * n(value), with n the nearest whole point (halves upward).
ASInt32 ToInkSpace(ASFixed value, ASInt32 scale);
// An ink-space box edge back to page space: value / 25 truncated toward zero,
// saturating to the fixed-point range beyond 32767 points.
ASFixed InkEdgeToFixed(ASInt32 value);
// left, right as they are; top and bottom measured down from cropTop.
ASFixedRect InkBoxToPage(ASInt32 left, ASInt32 top, ASInt32 right, ASInt32 bottom, ASFixed cropTop);
// The Windows colour (0x00BBGGRR) of a host colour: gray, RGB or CMYK.
ASUns32 WindowsColorOf(const ColorValue& colour);

// Recognised text (UTF-16) as 8-bit text in the ANSI code page: characters
// the code page lacks become "?".
std::string AnsiText(const std::u16string& text);

// Intersection over the smaller area; 0 apart (touching counts as meeting),
// 1 when either rectangle is degenerate.
double OverlapRatio(const ASFixedRect& a, const ASFixedRect& b);

// The "TextCase" modes on 8-bit ANSI text: 0 as is, 1 lower, 2 upper, 3 title.
std::string ApplyTextCase(const std::string& text, ASInt32 textCase);
// The font size for recognised ink of height h (16.16): the fixed size (at
// least 4), or e + e / 4 with e the height in whole points plus one (at least 4).
ASInt32 RecognizedFontSize(ASFixed height, bool fixedSize, ASInt32 fontSize);

// text as the inside of a double-quoted script string literal: backslash,
// quote, line breaks, U+2028, U+2029 and control characters escaped.
std::string EscapeScriptString(const std::string& text);
// The script that sets check boxes and radio buttons of an XFA form by name.
std::string BuildFormScript(const std::map<std::string, std::string>& values);

}  // namespace scribova
