/*
 * Checks the win layer's code-page and case-mapping functions against Windows behaviour. It covers
 * conversion between the ANSI code page, UTF-8 and UTF-16, buffer sizing and failure codes,
 * replacement of unmappable or malformed input, length-preserving lowercase mapping, and the
 * user-name and application-data folder queries. The last test changes a process-wide folder
 * setting with SetAppDataFolder and clears it again before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/system.h"

using namespace win;

TEST(CodePages, AnsiIsWindows1252) {
    EXPECT_EQ(GetACP(), 1252u);
    // Every byte here is above 0x7F, so the round trip holds only if each one maps to a UTF-16
    // unit; the expectation shows 0x81 coming back as U+0081.
    const char text[] = "\x80 caf\xe9 \x93q\x94 \x81";
    const std::u16string wide = ToUtf16(text, CP_ACP);
    EXPECT_EQ(wide, u"\u20ac caf\u00e9 \u201cq\u201d \u0081");
    EXPECT_EQ(FromUtf16(wide, CP_ACP), text);
}

TEST(CodePages, CountsAndTerminators) {
    const int needed = MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0);
    EXPECT_EQ(needed, 4);   // the terminator counts
    WCHAR out[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(out[3], 0);
    WCHAR tiny[2];
    // With an explicit length of 3 no terminator is counted, yet three units still exceed tiny's
    // two, so the call returns 0 and sets the last error.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, tiny, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A code page the layer does not know also yields 0.
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, out, 4), 0);
}

TEST(CodePages, UnmappableCharactersUseTheDefault) {
    // Neither the CJK character nor the surrogate-pair emoji has a 1252 byte, so each becomes one
    // '?', giving four output bytes and setting usedDefault.
    const std::u16string wide = u"a\u4e2d\U0001F600b";
    BOOL usedDefault = FALSE;
    char out[16];
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), out, sizeof out, nullptr,
                                      &usedDefault);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a??b");   // the pair is one character
    EXPECT_TRUE(usedDefault);
}

TEST(CodePages, Utf8RoundTripAndInvalidBytes) {
    const std::string utf8 = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(FromUtf16(ToUtf16(utf8, CP_UTF8), CP_UTF8), utf8);
    // The invalid byte and the truncated three-byte sequence at the end each become one U+FFFD.
    EXPECT_EQ(ToUtf16("a\xff" "b\xe2\x82", CP_UTF8), u"a\ufffdb\ufffd");
    EXPECT_EQ(ToUtf16("\xc0\xaf", CP_UTF8).find(u'/'), std::u16string::npos);   // no overlong forms
    // A lone high surrogate is written as the UTF-8 form of U+FFFD.
    EXPECT_EQ(FromUtf16(std::u16string(1, u'\xd800'), CP_UTF8), "\xef\xbf\xbd");
}

TEST(CaseMapping, LowerCaseKeepsTheLength) {
    const std::u16string text = u"\u00c9COLE \u0130 Stra\u00dfe \u0391\u0392 \u0414";
    std::u16string out(text.size(), u'\0');
    // The output buffer is exactly the input length, so LCMapString must not grow the text; the ß
    // stays one unit, and the checks skip index 6, the dotted capital I, whose lowercase form is
    // left unchecked.
    ASSERT_EQ(LCMapString(LOCALE_INVARIANT, LCMAP_LOWERCASE, text.c_str(), static_cast<int>(text.size()), out.data(),
                          static_cast<int>(out.size())),
              static_cast<int>(text.size()));
    EXPECT_EQ(out.substr(0, 5), u"\u00e9cole");
    EXPECT_EQ(out.substr(8, 6), u"stra\u00dfe");
    EXPECT_EQ(out.substr(15), u"\u03b1\u03b2 \u0434");
}

TEST(System, UserNameAndFolders) {
    DWORD size = 0;
    // The first call passes a null buffer: it fails and writes the required size into size.
    EXPECT_FALSE(GetUserName(nullptr, &size));
    EXPECT_GT(size, 1u);
    std::string name(size, '\0');
    EXPECT_TRUE(GetUserName(name.data(), &size));
    char path[MAX_PATH];
    // Without CSIDL_FLAG_CREATE, a configured folder that does not exist makes SHGetFolderPath
    // return E_FAIL.
    SetAppDataFolder("/nonexistent-scribova/data");
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
    SetAppDataFolder("/tmp");
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "/tmp");
    // Clearing the override stops this process-wide setting from reaching later tests.
    SetAppDataFolder({});
}
