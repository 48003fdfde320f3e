// The pen turned over: with a writing pen selected, its eraser end cuts the
// stroke it crosses, in the real host, and the saved file holds the pieces.
#include <gtest/gtest.h>

#include <string>

#include "run_host.h"

using namespace scribova::test;

namespace {

TEST(PenTurnedOver, EraserEndSplitsTheStrokeItCrosses) {
    ScratchDir dir;
    const auto out = dir / "out.pdf";
    const std::string script = "open " + (std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf").string() +
                               "\npress TOVR:VellumixRedInk\n"
                               "stroke 80,160 520,160\n"
                               "erase 300,175 300,145\n"
                               "ink\n"
                               "save " + out.string() + "\n";
    const HostRun run = RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The eraser's live line is gone once the trail is applied.
    EXPECT_NE(run.out.find("live 0"), std::string::npos) << run.out;

    const HostRun annots = RunHost({"annots", out.string(), "--page", "1"});
    ASSERT_EQ(annots.exitCode, 0) << annots.err;
    // One red Ink annotation, now holding the two pieces either side of the cut.
    EXPECT_NE(annots.out.find("Ink"), std::string::npos) << annots.out;
    EXPECT_NE(annots.out.find("color=[1,0,0]"), std::string::npos) << annots.out;
    EXPECT_NE(annots.out.find("inkPaths=2"), std::string::npos) << annots.out;
    EXPECT_EQ(annots.out.find("annot 1 "), std::string::npos) << "no second annotation\n" << annots.out;
}

}  // namespace
