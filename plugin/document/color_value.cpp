/*
 * Builds ColorValue records from a Windows colour or from gray, RGB or CMYK doubles, converting
 * each component to 16.16 fixed; components a space does not use are 0.
 */
#include "plugin/document/color_value.h"

namespace scribova {

namespace {

// Takes the byte at shift and scales 0–255 to 0–1; for example, 0x80 gives 128/255, about 0.502.
ASFixed ByteComponent(ASUns32 colour, int shift) {
    return FloatToFixed(static_cast<double>((colour >> shift) & 0xFFu) / 255.0);
}

}  // namespace

ColorValue ColorValueFromWindowsColor(ASUns32 colour) {
    return {kColorRGB, {ByteComponent(colour, 0), ByteComponent(colour, 8), ByteComponent(colour, 16), 0}};
}

ColorValue GrayColor(double gray) { return {kColorGray, {FloatToFixed(gray), 0, 0, 0}}; }

ColorValue RGBColor(double r, double g, double b) {
    return {kColorRGB, {FloatToFixed(r), FloatToFixed(g), FloatToFixed(b), 0}};
}

ColorValue CMYKColor(double c, double m, double y, double k) {
    return {kColorCMYK, {FloatToFixed(c), FloatToFixed(m), FloatToFixed(y), FloatToFixed(k)}};
}

}  // namespace scribova
