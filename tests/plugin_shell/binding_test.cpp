// Binding the host's tables at set-up: which hosts load the plug-in.
#include <gtest/gtest.h>

#include "host_output.h"

using namespace scribova::test;

namespace {

bool Loaded(const HostRun& run) { return Contains(run.out, "plug-in TOVR:Scribova"); }

TEST(TableBinding, WithholdingARequiredTableRefusesThePlugIn) {
    const char* const required[] = {"AcroSupport", "Core",      "Cos",    "PDModel", "PDFEditWrite",
                                    "PDFEditRead", "PDSysFont", "PagePDEContent",    "AcroView",
                                    "PDSWrite",    "PDSRead",   "Win",    "ASExtra", "PDMetadata"};
    for (const char* table : required) {
        SCOPED_TRACE(table);
        ScratchDir dir;
        const HostRun run = RunIn(dir, {"--withhold", table, "ui"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(Loaded(run)) << run.out;
        EXPECT_TRUE(Contains(run.err, "not loaded")) << run.err;
        // The host runs on without the plug-in's user interface.
        EXPECT_FALSE(Contains(run.out, "TOVR:")) << run.out;
    }
}

TEST(TableBinding, TheOptionalFormsTableMayBeMissing) {
    ScratchDir dir;
    const HostRun run = RunIn(dir, {"--withhold", "Forms", "ui"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Loaded(run)) << run.err;
}

TEST(TableBinding, OlderTableVersionsThroughTheFallbackList) {
    struct Case {
        const char* option;
        bool loads;
    };
    const Case cases[] = {
        // Requested at 0x00040000; 0x00040005 is on the list, newer than that.
        {"PDSysFont=0x00040005", true},
        {"PDSysFont=0x00050001", true},
        {"PDSysFont=0x00040000", true},
        // Older than the request: never asked for.
        {"PDSysFont=0x00030000", false},
        // Win is requested at 0x00050000: 0x00050001 is on the list,
        // 0x00040005 is older than the request.
        {"Win=0x00050001", true},
        {"Win=0x00040005", false},
        // Requested above 0x00050001: the list adds nothing.
        {"PDModel=0x00050001", false},
        {"Cos=0x00050001", false},
        {"Cos=0x00060000", true},
        // AcroSupport must be had at 0x00080000 or later, and a host that
        // will not grant it at 0x00060000 first cannot be asked for its
        // tables' versions at all.
        {"AcroSupport=0x00070000", false},
        {"AcroSupport=0x00080000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ScratchDir dir;
        const HostRun run = RunIn(dir, {"--table-version", c.option, "ui"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Loaded(run), c.loads) << run.out << run.err;
    }
}

}  // namespace
