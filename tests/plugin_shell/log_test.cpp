// The diagnostic log a run of the host leaves in the plug-in's data folder.
#include <gtest/gtest.h>

#include <regex>

#include "host_output.h"

using namespace scribova::test;

namespace {

std::filesystem::path LogFile(const ScratchDir& dir) { return PluginDataFolder(dir) / "Vellumix.log"; }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Splits on CR LF, which every line must end with.
std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        const size_t end = log.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << log.substr(start);
            break;
        }
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void ExpectSixLines(const std::string& log, const std::string& version) {
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 6u) << log;
    const std::regex stamp(R"(LOG (STARTED|STOPPED): [1-9]\d?/[1-9]\d?/\d{4} , TIME: ([1-9]?\d):([1-9]?\d):([1-9]?\d))");
    EXPECT_TRUE(std::regex_match(lines[0].substr(3), stamp)) << lines[0];
    EXPECT_EQ(lines[0].rfind("1: LOG STARTED: ", 0), 0u) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1].substr(3), stamp)) << lines[1];
    EXPECT_EQ(lines[1].rfind("2: LOG STOPPED: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "3: Plugin : " + Upper((PluginFolder() / "scribova.api").lexically_normal().string()));
    EXPECT_EQ(lines[3], "4: Acrobat viewer host application : Scribova Host");
    EXPECT_EQ(lines[4], "5: Language : ENU");
    EXPECT_EQ(lines[5], "6: Software build date: Jan  7 2022, Adobe Acrobat version: " + version + " ");
}

TEST(DiagnosticLog, NoLogOnTheFirstRunThenSixLinesEachRun) {
    ScratchDir dir;
    ASSERT_EQ(RunIn(dir, {"ui"}).exitCode, 0);
    // The log opens before the data folder exists; only the settings make it.
    EXPECT_FALSE(std::filesystem::exists(LogFile(dir)));
    EXPECT_TRUE(std::filesystem::exists(PluginDataFolder(dir) / "Vellumix.cfs"));

    ASSERT_EQ(RunIn(dir, {"ui"}).exitCode, 0);
    ExpectSixLines(ReadFile(LogFile(dir)), "11.0");

    // Each run truncates the log and numbers its lines from 1 again.
    ASSERT_EQ(RunIn(dir, {"--host-version", "9.5", "ui"}).exitCode, 0);
    ExpectSixLines(ReadFile(LogFile(dir)), "9.5");
}

TEST(DiagnosticLog, ARefusedPlugInStillClosesItsLog) {
    ScratchDir dir;
    ASSERT_EQ(RunIn(dir, {"ui"}).exitCode, 0);
    const HostRun refused = RunIn(dir, {"--withhold", "Cos", "ui"});
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    ASSERT_TRUE(Contains(refused.err, "not loaded")) << refused.err;
    const std::vector<std::string> lines = LogLines(ReadFile(LogFile(dir)));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].rfind("3: Plugin : /", 0), 0u) << lines[2];
    // The application table was never bound: the host could not be asked.
    EXPECT_EQ(lines[3], "4: Acrobat viewer host application : unknown");
    EXPECT_EQ(lines[4], "5: Language : unknown");
    EXPECT_EQ(lines[5], "6: Software build date: Jan  7 2022, Adobe Acrobat version: unknown ");
}

}  // namespace
