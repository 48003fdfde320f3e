// Host text objects: 8-bit host text (script 0, Windows-1252) and UTF-16.
#include <gtest/gtest.h>

#include "hostapp/tables/impl.h"

using namespace hostimpl;

TEST(HostText, ScriptTextAndUnicode) {
    // Script 0 is Windows-1252, so in the next line byte 0x80 becomes the euro sign and 0xE9
    // becomes é in the UTF-16 text.
    EXPECT_EQ(ASScriptToHostEncoding(0), 1252);
    ASText t = ASTextFromScriptText("\x80 caf\xe9", 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ASTextGetUnicode(t))), u"\u20ac caf\u00e9");
    ASTextSetScriptText(t, "x\xff", 0);
    EXPECT_STREQ(ASTextGetScriptText(t, 0), "x\xff");
    // The duplicate must still read back after the original is destroyed, so ASTextDup yields a
    // separate object, not a second handle to the same one.
    ASText copy = ASTextDup(t);
    ASTextDestroy(t);
    EXPECT_STREQ(ASTextGetScriptText(copy, 0), "x\xff");
    ASTextDestroy(copy);
}

TEST(HostText, CharactersOutsideTheScriptBecomeQuestionMarks) {
    const char16_t wide[] = u"a\u4e2db";
    // The length is 3 code units with no terminator counted; the CJK character has no Windows-1252
    // form, so reading it as script 0 gives '?'.
    ASText t = ASTextFromUnicode(reinterpret_cast<const ASUns16*>(wide), 3);
    EXPECT_STREQ(ASTextGetScriptText(t, 0), "a?b");
    ASTextDestroy(t);
    ASText empty = ASTextNew();
    EXPECT_STREQ(ASTextGetScriptText(empty, 0), "");
    ASTextDestroy(empty);
}

TEST(HostText, BadArgumentsRaise) {
    // Runs fn inside the host's DURING/HANDLER block and returns the error code it raised, or 0
    // when nothing was raised.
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
    // The handle is stale after destruction, yet the host still recognises it and raises
    // genErrBadParm on the next call.
    ASText t = ASTextNew();
    ASTextDestroy(t);
    EXPECT_EQ(code([&] { ASTextGetUnicode(t); }), genErrBadParm);             // destroyed
}
