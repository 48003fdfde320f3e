// The arithmetic of ink to text on its own: ink space and back (saturating),
// colours, rectangle overlap, text case, font size, field names and the
// escaping of recognised text in a form script.
#include <gtest/gtest.h>

#include <climits>

#include "plugin/recognition/recognition_values.h"

using namespace scribova;

namespace {

// Converts a point value to the 16.16 fixed-point type the helpers take, so each case can be
// written in plain points.
constexpr ASFixed P(double points) { return FloatToFixed(points); }
// Arguments are left, top, right, bottom, in the order of ASFixedRect's fields; in these cases top
// is always the larger y.
ASFixedRect R(double l, double t, double r, double b) { return {P(l), P(t), P(r), P(b)}; }

TEST(InkSpace, PointsGoToWholePointsThenTwentyFiveUnits) {
    const struct {
        double points;
        ASInt32 ink;
    } cases[] = {{0, 0}, {10, 250}, {10.49, 250}, {10.5, 275}, {-10.5, -250}, {-10.51, -275}, {32767, 819175}};
    for (const auto& c : cases) EXPECT_EQ(ToInkSpace(P(c.points), 25), c.ink) << c.points;
}

TEST(InkSpace, BoxEdgesSaturateInsteadOfWrapping) {
    const struct {
        ASInt32 ink;
        ASFixed fixed;
    } cases[] = {
        {0, 0},
        {250, P(10)},
        {274, P(10)},                 // truncated toward zero
        {-274, P(-10)},
        {32767 * 25, P(32767)},
        {32767 * 25 + 24, P(32767)},  // still 32767 whole points
        {32768 * 25, INT32_MAX},
        {INT32_MAX, INT32_MAX},
        {-32767 * 25, P(-32767)},
        {-32768 * 25, INT32_MIN},
        {INT32_MIN, INT32_MIN},
    };
    // Ink is divided by 25 and truncated, then made fixed; 32768 whole points no longer fits the
    // 16 integer bits, so 32768 * 25 and anything past it give INT32_MAX.
    for (const auto& c : cases) EXPECT_EQ(InkEdgeToFixed(c.ink), c.fixed) << c.ink;
}

TEST(InkSpace, BoxComesBackBelowTheCropTop) {
    // Ink edges are left, top, right, bottom, measured downward from the crop top at 792: top 500
    // / 25 = 20 gives 772, bottom 1000 / 25 = 40 gives 752, and x is not flipped, so 250 and 2500
    // give 10 and 100.
    const ASFixedRect r = InkBoxToPage(250, 500, 2500, 1000, P(792));
    EXPECT_EQ(r.left, P(10));
    EXPECT_EQ(r.right, P(100));
    EXPECT_EQ(r.top, P(772));
    EXPECT_EQ(r.bottom, P(752));
    // Far below the page the bottom saturates rather than wrapping upwards.
    EXPECT_EQ(InkBoxToPage(0, 0, 0, INT32_MAX, P(-32000)).bottom, INT32_MIN);
    EXPECT_EQ(InkBoxToPage(0, INT32_MIN, 0, 0, P(32000)).top, INT32_MAX);
}

TEST(InkColours, GrayRgbAndCmykBecomeWindowsColours) {
    const struct {
        const char* name;
        ColorValue colour;
        ASUns32 expected;
    } cases[] = {
        {"gray half", GrayColor(0.5), 0x7F7F7F},
        {"rgb", RGBColor(1, 0.5, 0), 0x007FFF},
        {"cmyk cyan", CMYKColor(1, 0, 0, 0), 0xFFFF00},
        {"cmyk black", CMYKColor(0, 0, 0, 1), 0x000000},
        {"cmyk half key", CMYKColor(0, 0, 0, 0.5), 0x7F7F7F},
    };
    // Windows colours keep red in the low byte, so RGB(1, 0.5, 0) is 0x007FFF; a component of 0.5
    // becomes 0x7F, not 0x80, and CMYK cyan removes only red, leaving 0xFFFF00.
    for (const auto& c : cases) EXPECT_EQ(WindowsColorOf(c.colour), c.expected) << c.name;
}

TEST(Overlap, SmallerAreaDecides) {
    const ASFixedRect field = R(100, 130, 300, 100);   // 200 x 30
    const struct {
        const char* name;
        ASFixedRect ink;
        double ratio;
    } cases[] = {
        {"apart", R(400, 130, 500, 100), 0.0},
        {"touching edges meet, with no area in common", R(300, 130, 400, 100), 0.0},
        {"inside", R(150, 125, 200, 105), 1.0},
        {"half the ink", R(90, 130, 110, 100), 0.5},
        {"degenerate ink touching the field", R(150, 120, 150, 110), 1.0},
        {"degenerate ink apart", R(350, 120, 350, 110), 0.0},
    };
    // The ratio is the shared area over the smaller of the two areas: for "half the ink" the ink
    // is 20 x 30 = 600 and its part inside the field 10 x 30 = 300, so 0.5; a zero-area ink box
    // counts fully when it lies on the field.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(OverlapRatio(field, c.ink), c.ratio) << c.name;
    // Writing that covers the field by 30 % of the smaller area fills it
    // (at least 0.2); 15 % does not.
    // (ink taller than the field, so that the field is the smaller area).
    const ASFixedRect ink30 = R(100, 130, 160, -200);  // 60 of the field's 200 wide, all its 30 high
    const ASFixedRect ink15 = R(100, 130, 130, -200);
    // Ink is passed first here, so the ratio does not depend on argument order; ink30 is 60 x 330,
    // the field's 6000 is smaller, and 1800 / 6000 = 0.3.
    EXPECT_NEAR(OverlapRatio(ink30, field), 0.3, 1e-9);
    EXPECT_NEAR(OverlapRatio(ink15, field), 0.15, 1e-9);
}

TEST(RecognisedText, CharactersOutsideTheCodePageAreLost) {
    EXPECT_EQ(AnsiText(u"na\u00EFve \u20AC5"), "na\xEFve \x80" "5");   // both in Windows-1252
    // The last character is a surrogate pair of two UTF-16 units yet yields a single '?', so the
    // conversion works on whole code points.
    EXPECT_EQ(AnsiText(u"\u0151 \u4E2D \U0001F600"), "? ? ?");
    EXPECT_EQ(AnsiText(u""), "");
}

TEST(TextCase, FourModes) {
    const struct {
        int mode;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, "mIxEd \xE9t\xE9", "mIxEd \xE9t\xE9"},
        {1, "MiXeD \xC9T\xC9", "mixed \xE9t\xE9"},
        {2, "mixed \xE9t\xE9", "MIXED \xC9T\xC9"},
        {3, "hELLO wORLD\tagain  twice", "Hello World\tAgain  Twice"},
        {3, " leading", " Leading"},
        {9, "Other", "Other"},
    };
    // Mode 0 keeps the text, 1 lowers it, 2 raises it, 3 raises the first letter after any
    // whitespace and lowers the rest, and an unknown mode such as 9 keeps it; bytes 0xE9 and 0xC9
    // are mapped to each other as a case pair.
    for (const auto& c : cases) EXPECT_EQ(ApplyTextCase(c.text, c.mode), c.expected) << c.mode << " " << c.text;
}

TEST(FontSize, FixedOrFromTheInkHeight) {
    // Without a fixed size the ink height is rounded to whole points, one is added and the result
    // raised to at least 4, then a margin is added: 5 when e is 21, 1 when e is 4.
    EXPECT_EQ(RecognizedFontSize(P(20), false, 10), 26);   // e = 21, 21 + 5
    EXPECT_EQ(RecognizedFontSize(P(19.5), false, 10), 26); // rounds to 20, e = 21
    EXPECT_EQ(RecognizedFontSize(P(1), false, 10), 5);     // e at least 4: 4 + 1
    EXPECT_EQ(RecognizedFontSize(0, false, 10), 5);
    // With a fixed size the given size is used, raised to at least 4.
    EXPECT_EQ(RecognizedFontSize(P(20), true, 2), 4);
    EXPECT_EQ(RecognizedFontSize(P(20), true, 18), 18);
}

TEST(FormScript, RecognisedTextCannotBreakOutOfItsString) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"line breaks", "a\nb\rc", "a\\nb\\rc"},
        {"line separator", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
        {"control characters", std::string("a\x01\x1F\x7F", 4), "a\\x01\\x1F\\x7F"},
        {"tab", "a\tb", "a\\tb"},
        {"other text kept", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeScriptString(c.text), c.expected) << c.name;
    // The field name and the value are both escaped; the script runs only when xfa is an object,
    // sets rawValue only on a field that resolves, and an empty catch swallows any error.
    const std::string script = BuildFormScript({{"box\"1", "x\ny"}});
    EXPECT_EQ(script,
              "if (typeof xfa == \"object\"){\ntry { f = xfa.form.resolveNode(\"box\\\"1\"); if (f != null) f.rawValue = "
              "\"x\\ny\"; } catch(e){ }\n }");
}

}  // namespace
