// Host text objects: 8-bit host text (script 0, Windows-1252) and UTF-16.
#include <gtest/gtest.h>

#include "hostapp/tables/impl.h"

using namespace hostimpl;

TEST(HostText, ScriptTextAndUnicode) {
    // Script 0 maps to code page 1252. There 0x80 is the euro sign and 0xE9 is é.
    EXPECT_EQ(ASScriptToHostEncoding(0), 1252);
    ASText t = ASTextFromScriptText("\x80 caf\xe9", 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ASTextGetUnicode(t))), u"\u20ac caf\u00e9");
    // Setting new script text replaces the old content, and reading it back in script 0 returns
    // the same bytes.
    ASTextSetScriptText(t, "x\xff", 0);
    EXPECT_STREQ(ASTextGetScriptText(t, 0), "x\xff");
    // The copy outlives the original, so ASTextDup does not share the text with it.
    ASText copy = ASTextDup(t);
    ASTextDestroy(t);
    EXPECT_STREQ(ASTextGetScriptText(copy, 0), "x\xff");
    ASTextDestroy(copy);
}

TEST(HostText, CharactersOutsideTheScriptBecomeQuestionMarks) {
    const char16_t wide[] = u"a\u4e2db";
    // The length of 3 counts UTF-16 units and does not rely on the terminator. U+4E2D has no 1252
    // byte, so it comes back as '?'.
    ASText t = ASTextFromUnicode(reinterpret_cast<const ASUns16*>(wide), 3);
    EXPECT_STREQ(ASTextGetScriptText(t, 0), "a?b");
    ASTextDestroy(t);
    ASText empty = ASTextNew();
    // A new, empty text gives an empty string, not a null pointer.
    EXPECT_STREQ(ASTextGetScriptText(empty, 0), "");
    ASTextDestroy(empty);
}

TEST(HostText, BadArgumentsRaise) {
    // Runs fn inside the host's DURING/HANDLER block and returns the code it raised, or 0 if it
    // raised none.
    auto code = [](auto fn) {
        ASErrorCode c = 0;
        DURING
            fn();
        HANDLER
            c = ERRORCODE;
        END_HANDLER
        return c;
    };
    EXPECT_EQ(code([] { ASTextFromScriptText("x", 28); }), genErrBadParm);   // no such script
    EXPECT_EQ(code([] { ASTextFromScriptText(nullptr, 0); }), genErrBadParm);
    ASText t = ASTextNew();
    ASTextDestroy(t);
    // Using a text after ASTextDestroy raises genErrBadParm.
    EXPECT_EQ(code([&] { ASTextGetUnicode(t); }), genErrBadParm);             // destroyed
}

// PDF text strings (a field's name, an annotation's title) decoded by what
// their bytes say they are.
TEST(HostText, PdfTextStringsInEveryEncoding) {
    // A byte-order mark picks the encoding: FE FF is big-endian UTF-16, FF FE is little-endian and
    // EF BB BF is UTF-8. Without one, the bytes are PDFDocEncoding, which differs from Latin-1 at
    // 0x80, 0x93 and 0xA0. The explicit lengths (12, 6) keep the embedded zero bytes in the
    // strings.
    const struct {
        const char* name;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"plain", "total", u"total"},
        {"PDFDocEncoding", "Pr\xE9nom", u"Pr\u00e9nom"},
        {"PDFDocEncoding past Latin-1", "\x80\x93\xA0", u"\u2022\ufb01\u20ac"},
        {"utf16 big endian", std::string("\xFE\xFF\x00G\x00r\x00\xF6\x00\xDF\x00" "e", 12), u"Gr\u00f6\u00dfe"},
        {"utf16 little endian", std::string("\xFF\xFEG\x00o\x00", 6), u"Go"},
        {"utf8 with its mark", "\xEF\xBB\xBF" "caf\xC3\xA9", u"caf\u00e9"},
        {"mark alone", std::string("\xFE\xFF", 2), u""},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        ASText t = ASTextFromPDText(c.bytes.data(), static_cast<ASInt32>(c.bytes.size()));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ASTextGetUnicode(t))), c.expected) << c.name;
        ASTextDestroy(t);
    }
}
