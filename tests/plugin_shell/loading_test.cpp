/*
 * Checks that the host, run on an empty scratch data folder, exits cleanly and lists TOVR:Scribova
 * in its ui output.
 */
#include <gtest/gtest.h>

#include "run_host.h"

using namespace scribova::test;

TEST(PluginLoading, HostLoadsThePlugin) {
    ScratchDir dir;
    HostRun run = RunHost({"--data-dir", dir.path().string(), "ui"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("TOVR:Scribova"), std::string::npos) << run.out << run.err;
}
