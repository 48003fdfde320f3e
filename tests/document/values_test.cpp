// Colour values and annotation text strings.
#include <gtest/gtest.h>

#include "plugin/document/color_value.h"
#include "plugin/document/text_string.h"

using namespace scribova;

TEST(ColorValue, FromWindowsColourTakesRedFromTheLowByte) {
    const ColorValue red = ColorValueFromWindowsColor(0x000000FF);
    EXPECT_EQ(red.space, kColorRGB);
    EXPECT_EQ(red.value[0], fixedOne);
    EXPECT_EQ(red.value[1], 0);
    EXPECT_EQ(red.value[2], 0);
    const ColorValue mixed = ColorValueFromWindowsColor(0x00FF8000);
    EXPECT_EQ(mixed.value[0], 0);
    EXPECT_EQ(mixed.value[1], FloatToFixed(128.0 / 255.0));
    EXPECT_EQ(mixed.value[2], fixedOne);
    EXPECT_EQ(mixed.value[3], 0);
    EXPECT_EQ(ColorValue{}, ColorValueFromWindowsColor(0));   // default: RGB black
}

TEST(ColorValue, EqualityIsExact) {
    EXPECT_EQ(ColorValueFromWindowsColor(0x00123456), ColorValueFromWindowsColor(0x00123456));
    ColorValue almost = ColorValueFromWindowsColor(0x00123456);
    almost.value[1] += 1;
    EXPECT_NE(almost, ColorValueFromWindowsColor(0x00123456));
    EXPECT_NE(GrayColor(0), ColorValue{});   // same components, other space
    ColorValue fourth{};
    fourth.value[3] = 1;
    EXPECT_NE(fourth, ColorValue{});
}

TEST(TextString, Utf16BigEndianWithByteOrderMark) {
    EXPECT_EQ(PdfTextString(L""), std::string("\xFE\xFF"));
    EXPECT_EQ(PdfTextString(L"Ink"), std::string("\xFE\xFF\0I\0n\0k", 8));
    // Outside Latin-1 and outside the BMP: Greek, CJK and a surrogate pair.
    const std::string text = PdfTextString(L"\u03A9\u4E2D\U0001F58A");
    EXPECT_EQ(text, std::string("\xFE\xFF\x03\xA9\x4E\x2D\xD8\x3D\xDD\x8A", 10));
    EXPECT_EQ(FromPdfTextString(text), std::wstring(L"\u03A9\u4E2D\U0001F58A"));
    // No scalar value: replaced rather than written as a broken sequence.
    EXPECT_EQ(PdfTextString(std::wstring(1, static_cast<wchar_t>(0xD800))), std::string("\xFE\xFF\xFF\xFD", 4));
    EXPECT_EQ(FromPdfTextString("abc"), std::wstring(L"abc"));
}
