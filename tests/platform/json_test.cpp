// JSON as the platform and the host write it for front ends: whatever the
// values, the text is JSON a strict reader takes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/ui/json.h"

namespace {

// Infinity and NaN have no JSON form, so each must come out as the bare token null, while finite
// members keep their digits and member order stays as written.
TEST(JsonText, NumbersThatAreNotFiniteAreWrittenAsNull) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ui::Json view = {{"zoom", inf}, {"scale", -inf}, {"width", nan}, {"page", 2}, {"height", 1.5}};
    const std::string text = ui::JsonText(view);
    EXPECT_EQ(text, R"({"zoom":null,"scale":null,"width":null,"page":2,"height":1.5})");
    // accept is a strict parse, so this fails if any non-finite value reached the text in some
    // other spelling.
    EXPECT_TRUE(ui::Json::accept(text)) << text;
}

TEST(JsonText, FiniteNumbersKeepTheirValue) {
    // Values such as one third need every significant digit of the double, since EXPECT_EQ
    // compares the parsed value exactly.
    for (const double zoom : {1.0, 0.01, 64.0, 1.2345678901234567, 1.0 / 3.0}) {
        const ui::Json parsed = ui::Json::parse(ui::JsonText({{"zoom", zoom}}));
        EXPECT_EQ(parsed["zoom"].get<double>(), zoom);
    }
    // Hundredths rounds to two decimals: 2/3 = 0.6666... is written as 0.67.
    EXPECT_EQ(ui::JsonText({{"x", ui::Hundredths(2.0 / 3.0)}}), R"({"x":0.67})");
}

TEST(JsonText, TextThatIsNotUtf8IsWrittenValid) {
    struct Case {
        std::string text;
        std::string json;
    };
    // Each case pairs raw bytes with the exact JSON string expected: valid UTF-8 passes through,
    // invalid byte sequences become the replacement character, and quote, backslash, newline and
    // control bytes are escaped.
    const Case cases[] = {
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
        {"\xe2\x82" "A", "\"\xef\xbf\xbd" "A\""},
        {"q\"\\\n\x01", R"("q\"\\\n\u0001")"},
    };
    // JsonString and JsonText on a Json string must give identical output.
    for (const Case& c : cases) {
        EXPECT_EQ(ui::JsonString(c.text), c.json);
        EXPECT_EQ(ui::JsonText(ui::Json(c.text)), c.json);
        EXPECT_TRUE(ui::Json::accept(c.json)) << c.json;
    }
}

}  // namespace
