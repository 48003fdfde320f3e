// How the log writes lines and time stamps, and where the plug-in's files are.
#include <gtest/gtest.h>

#include "plugin/shell/log_format.h"
#include "plugin/shell/path_rules.h"

using namespace scribova;

namespace {

// tm_mon counts from zero and tm_year from 1900, so month 2 and year 124 print as 3 and 2024; no
// field is zero-padded, giving 9:5:7.
TEST(LogFormat, OpeningLineHasNoLeadingZeros) {
    std::tm local{};
    local.tm_mday = 3;
    local.tm_mon = 2;
    local.tm_year = 124;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    const std::string stamp = FormatLogStamp("LOG STARTED", TimestampOf(&local));
    EXPECT_EQ(stamp, "LOG STARTED: 3/3/2024 , TIME: 9:5:7");
    EXPECT_EQ(FormatLogLine(1, stamp), "1: LOG STARTED: 3/3/2024 , TIME: 9:5:7\r\n");
}

TEST(LogFormat, UnknownTimeGivesZeroDateAndMinusOneTime) {
    // With no time at all, the date fields print as 0 and the time fields as -1.
    EXPECT_EQ(FormatLogStamp("LOG STOPPED", TimestampOf(nullptr)), "LOG STOPPED: 0/0/0 , TIME: -1:-1:-1");
}

TEST(LogFormat, LineNumberColonBlankTextCrLf) {
    EXPECT_EQ(FormatLogLine(12, "Language : ENU"), "12: Language : ENU\r\n");
    // Empty text still gets the number, a colon and a blank, then CR LF.
    EXPECT_EQ(FormatLogLine(3, ""), "3: \r\n");
}

// The extension is matched in any case but always replaced by a lowercase .html, and only the
// final extension is considered.
TEST(PathRules, HelpFileReplacesOnlyTheApiExtensionInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Scribova/plugins/scribova.api", "/opt/Scribova/plugins/scribova.html"},
        {"/opt/x/Scribova.API", "/opt/x/Scribova.html"},
        {"/opt/x/scribova.Api", "/opt/x/scribova.html"},
        // A folder whose name holds ".api" keeps it.
        {"/home/u/my.api.d/scribova.api", "/home/u/my.api.d/scribova.html"},
        // Not an .api file: left alone.
        {"/opt/x/scribova.so", "/opt/x/scribova.so"},
    };
    for (const auto& [module, help] : cases) EXPECT_EQ(HelpPathFor(module), help) << module;
}

// The vendor and product folders are appended to the given base with forward slashes.
TEST(PathRules, DataFolderAndFilesUseSlashes) {
    EXPECT_EQ(DataFolderFor("/home/u/.local/share"), "/home/u/.local/share/Tovrin/Vellumix");
    EXPECT_EQ(SettingsPathFor("/d"), "/d/Tovrin/Vellumix/Vellumix.cfs");
    EXPECT_EQ(LogPathFor("/d"), "/d/Tovrin/Vellumix/Vellumix.log");
}

TEST(PathRules, UpperCaseOnlyTouchesAsciiLetters) {
    EXPECT_EQ(UpperCasePath("/opt/a-b_c/scribova.api"), "/OPT/A-B_C/SCRIBOVA.API");
    // Only ASCII a to z are raised; bytes with the high bit set pass through unchanged.
    EXPECT_EQ(UpperCasePath("/d/\xc3\xa9t\xc3\xa9"), "/D/\xc3\xa9T\xc3\xa9");
}

}  // namespace
