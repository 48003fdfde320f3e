// What a plug-in registered leaves with it: at quit, and when the host
// refuses the plug-in after its set-up ran. Each test starts the host in its
// own process (one application per process) with the probe plug-in.
#include <gtest/gtest.h>

#include "hostapp/core/application.h"
#include "hostapp/text/batch_commands.h"
#include "run_host.h"

namespace {

constexpr const char* kProbeBatch = "PROBE:Batch";

hostapp::HostOptions ProbeOptions(const scribova::test::ScratchDir& dir) {
    hostapp::HostOptions options;
    options.pluginDir = std::filesystem::path(SCRIBOVA_BINARY_DIR) / "test-plugins" / "probe";
    options.dataDir = dir / "data";
    return options;
}

}  // namespace

TEST(PluginUnload, BatchCommandsGoWithTheUnloadedPlugIn) {
    scribova::test::ScratchDir dir;
    hostapp::StartApplication(ProbeOptions(dir));
    EXPECT_TRUE(hostapp::HasBatchCommand(kProbeBatch));
    AVDoc noDocument = nullptr;
    ASInt32 answer = 0;
    EXPECT_TRUE(hostapp::RunBatchCommand(kProbeBatch, noDocument, nullptr, answer));
    EXPECT_EQ(answer, 7);
    hostapp::QuitApplication();
    EXPECT_FALSE(hostapp::HasBatchCommand(kProbeBatch));
    EXPECT_FALSE(hostapp::RunBatchCommand(kProbeBatch, noDocument, nullptr, answer));
}

TEST(PluginUnload, BatchCommandsGoWithARefusedPlugIn) {
    // Without this table the probe refuses set-up after registering its
    // batch command; the command must not outlive the closed library.
    scribova::test::ScratchDir dir;
    hostapp::HostOptions options = ProbeOptions(dir);
    options.withheldTables.insert("AcroView");
    hostapp::StartApplication(options);
    EXPECT_FALSE(hostapp::HasBatchCommand(kProbeBatch));
    ASInt32 answer = 0;
    EXPECT_FALSE(hostapp::RunBatchCommand(kProbeBatch, nullptr, nullptr, answer));
    hostapp::QuitApplication();
}
