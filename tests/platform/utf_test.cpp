// The shared UTF-8 / UTF-16 converter: well-formed text round-trips, and
// each maximal subpart of a malformed sequence becomes one U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf.h"

namespace {

// what labels the failure message, and read is the UTF-16 the bytes must decode to.
struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u16string read;   // the text as UTF-16
};

// A truncated prefix that could still have been valid gives one U+FFFD, while overlong, surrogate
// and out-of-range forms give one per byte, because their second byte already rules out a valid
// sequence.
const Utf8Case kUtf8Cases[] = {
    {"well formed, every length", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"a\u00e9\u20ac\U0001F600"},
    {"lone continuation bytes", "\x80\xbf" "a", u"\ufffd\ufffd" "a"},
    {"truncated sequence before ASCII", "\xe2\x82" "A", u"\ufffd" "A"},
    {"truncated sequence at the end", "a\xf0\x9f\x98", u"a\ufffd"},
    {"truncated sequences back to back", "\xe2\x82\xe2\x82\xac", u"\ufffd\u20ac"},
    {"overlong two-byte form", "\xc0\xaf", u"\ufffd\ufffd"},
    {"overlong three-byte form", "\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
    {"overlong four-byte form", "\xf0\x8f\xbf\xbf", u"\ufffd\ufffd\ufffd\ufffd"},
    {"surrogate encoded in UTF-8", "\xed\xa0\x80" "b", u"\ufffd\ufffd\ufffd" "b"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
    {"bytes never used", "\xfe\xff\xf5", u"\ufffd\ufffd\ufffd"},
    {"highest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    {"U+FFFD itself", "\xef\xbf\xbd", u"\ufffd"},
    {"lead byte then lead byte", "\xc3\xc3\xa9", u"\ufffd\u00e9"},
    {"the example of Unicode's practice",
     "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
     u"a\ufffd\ufffd\ufffd" "b\ufffd" "c\ufffd\ufffd" "d"},
};

TEST(Utf, MalformedUtf8ReadsAsReplacementPerMaximalSubpart) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(utf::Utf8ToUtf16(c.bytes), c.read) << c.what;
        // Made valid, the text reads the same and is unchanged by a second pass.
        const std::string valid = utf::ValidUtf8(c.bytes);
        EXPECT_EQ(utf::IsUtf8(c.bytes), valid == c.bytes) << c.what;
        EXPECT_EQ(utf::Utf8ToUtf16(valid), c.read) << c.what;
        EXPECT_EQ(utf::ValidUtf8(valid), valid) << c.what;
        EXPECT_EQ(utf::Utf16ToUtf8(c.read), valid) << c.what;
    }
}

struct Utf16Case {
    const char* what;
    std::u16string units;
    std::string utf8;
};

// Lone surrogates, before text, at the end or in reverse order, each become U+FFFD; in two highs
// then a low, only the second high pairs with the low.
const Utf16Case kUtf16Cases[] = {
    {"pair", u"x\U0001F600y", "x\xf0\x9f\x98\x80y"},
    {"lone high surrogate before text", std::u16string{0xD83D, u'a'}, "\xef\xbf\xbd" "a"},
    {"lone high surrogate at the end", std::u16string{u'a', 0xD83D}, "a\xef\xbf\xbd"},
    {"lone low surrogate", std::u16string{0xDE00, u'a'}, "\xef\xbf\xbd" "a"},
    {"low before high", std::u16string{0xDE00, 0xD83D}, "\xef\xbf\xbd\xef\xbf\xbd"},
    {"two highs then a low", std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
};

TEST(Utf, LoneUtf16SurrogatesReadAsReplacement) {
    for (const Utf16Case& c : kUtf16Cases) {
        EXPECT_EQ(utf::Utf16ToUtf8(c.units), c.utf8) << c.what;
        // The UTF-8 written for these inputs is already valid, so ValidUtf8 leaves it unchanged.
        EXPECT_EQ(utf::ValidUtf8(c.utf8), c.utf8) << c.what;
    }
}

TEST(Utf, CodePointsThatAreNotCharactersAreWrittenAsReplacement) {
    // 0xD800 and 0xDFFF are the ends of the surrogate range and 0x110000 is one past the highest
    // code point; both append functions write the replacement character instead of encoding them.
    for (const char32_t code : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string utf8;
        utf::AppendUtf8(utf8, code);
        EXPECT_EQ(utf8, "\xef\xbf\xbd");
        std::u16string utf16;
        utf::AppendUtf16(utf16, code);
        EXPECT_EQ(utf16, u"\ufffd");
    }
}

}  // namespace
