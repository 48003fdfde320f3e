// Rectangles, markup quads, border widths and flag changes of the
// annotation builder.
#include <gtest/gtest.h>

#include "plugin/document/acrobat_page.h"

using namespace scribova;

namespace {

// Builds a rectangle from whole numbers, in left, top, right, bottom order, converted to fixed
// point.
ASFixedRect R(int left, int top, int right, int bottom) {
    return {Int32ToFixed(left), Int32ToFixed(top), Int32ToFixed(right), Int32ToFixed(bottom)};
}

// Turns whole numbers into fixed-point values so quads can be compared element by element.
std::vector<ASFixed> F(std::initializer_list<int> values) {
    std::vector<ASFixed> out;
    for (int v : values) out.push_back(Int32ToFixed(v));
    return out;
}

}  // namespace

TEST(AnnotValues, MarkupQuadFollowsRotation) {
    const ASFixedRect r = R(10, 80, 60, 20);
    // For left 10, top 80, right 60, bottom 20: at 0 and 180 degrees the quad runs top-left,
    // top-right, bottom-left, bottom-right. At 90 and 270 it runs top-right, bottom-right,
    // top-left, bottom-left.
    EXPECT_EQ(MarkupQuadForRotation(r, 0), F({10, 80, 60, 80, 10, 20, 60, 20}));
    EXPECT_EQ(MarkupQuadForRotation(r, 180), F({10, 80, 60, 80, 10, 20, 60, 20}));
    EXPECT_EQ(MarkupQuadForRotation(r, 90), F({60, 80, 60, 20, 10, 80, 10, 20}));
    EXPECT_EQ(MarkupQuadForRotation(r, 270), F({60, 80, 60, 20, 10, 80, 10, 20}));
    EXPECT_TRUE(MarkupQuadForRotation(r, 45).empty());
}

TEST(AnnotValues, NormalisedRectAndContainment) {
    const ASFixedRect flipped = R(60, 20, 10, 80);
    // Left 60 and right 10 swap, and top 20 and bottom 80 swap, leaving left below right and top
    // above bottom.
    const ASFixedRect n = NormalizedRect(flipped);
    EXPECT_EQ(n.left, Int32ToFixed(10));
    EXPECT_EQ(n.right, Int32ToFixed(60));
    EXPECT_EQ(n.top, Int32ToFixed(80));
    EXPECT_EQ(n.bottom, Int32ToFixed(20));
    // Containment counts shared edges, fails when the inner box sticks out by one unit, and also
    // holds for a flipped outer rectangle.
    EXPECT_TRUE(RectContains(R(10, 80, 60, 20), R(10, 80, 60, 20)));   // edges touch
    EXPECT_TRUE(RectContains(R(10, 80, 60, 20), R(20, 70, 50, 30)));
    EXPECT_FALSE(RectContains(R(10, 80, 60, 20), R(9, 80, 60, 20)));
    EXPECT_TRUE(RectContains(flipped, R(20, 70, 50, 30)));
}

TEST(AnnotValues, BorderWidthRoundsHalfUp) {
    // Halves round up, so 2.5 gives 3 and 1.5 gives 2, while 2.4 gives 2.
    EXPECT_EQ(BorderWidthValue(2.5), 3);
    EXPECT_EQ(BorderWidthValue(2.4), 2);
    EXPECT_EQ(BorderWidthValue(0.0), 0);
    EXPECT_EQ(BorderWidthValue(1.5), 2);
}

TEST(AnnotValues, InkFlagChangesKeepOtherBits) {
    const ASUns32 printHiddenLocked = 0x4 | 0x2 | 0x80;
    // Across these four calls only the bits 0x2 and 0x80 change. The 0x4 bit, and the unrelated
    // 0x200 bit in the last case, are kept.
    EXPECT_EQ(ApplyInkFlags(printHiddenLocked, true, false, true, false), 0x4u | 0x80u);
    EXPECT_EQ(ApplyInkFlags(printHiddenLocked, true, false, false, true), 0x4u | 0x2u);
    EXPECT_EQ(ApplyInkFlags(0x4, false, true, true, true), 0x4u | 0x2u | 0x80u);
    EXPECT_EQ(ApplyInkFlags(0x204, false, true, false, false), 0x204u);
}
