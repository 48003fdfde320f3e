// The colour of PDF content as the host takes it: a colour space and four
// 16.16 components. Pens and dialogs hold Windows colours (0x00BBGGRR).
#pragma once

#include <array>

#include "sdk/types.h"

namespace scribova {

enum ColorSpaceKind : ASInt16 { kColorGray = 0, kColorRGB = 1, kColorCMYK = 2 };

struct ColorValue {
    ASInt16 space = kColorRGB;
    std::array<ASFixed, 4> value{};   // RGB black by default

    // Exact: same space and the same four components, bit for bit.
    friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// R from the low byte, then G, then B, each byte / 255; fourth component 0.
ColorValue ColorValueFromWindowsColor(ASUns32 colour);
ColorValue GrayColor(double gray);
ColorValue RGBColor(double r, double g, double b);
ColorValue CMYKColor(double c, double m, double y, double k);

}  // namespace scribova
