// Handwriting with a pen in the real host, saved and read back: the word
// becomes Ink annotations in page space, whatever the view's zoom and
// rotation, and every viewer draws them in the pen's colour where the word
// was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/ui/json.h"
#include "rendered_page.h"
#include "run_host.h"

using namespace scribova::test;

namespace {

constexpr double kWordX = 100, kWordY = 500, kWordSize = 24;

HostRun RunScript(const ScratchDir& dir, const std::string& script) {
    HostRun run = RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
    // In a sanitizer build the host reports races of the collector's thread here.
    EXPECT_EQ(run.err.find("ThreadSanitizer"), std::string::npos) << run.err;
    return run;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

struct Case {
    double zoom;
    int rotation;
};

class WriteWithRedPen : public ::testing::TestWithParam<Case> {};

TEST_P(WriteWithRedPen, InkAnnotationsInPageSpaceDrawnRedWhereWritten) {
    const Case c = GetParam();
    ScratchDir dir;
    const auto saved = dir / "written.pdf";
    std::ostringstream script;
    script << "open " << FixturePath("coollist.pdf").string() << "\n"
           << "view size=1400x1400 zoom=" << c.zoom << " rotate=" << c.rotation << "\n"
           << "press TOVR:VellumixRedInk\n"
           << "write \"Ink\" at " << kWordX << "," << kWordY << " size " << kWordSize << "\n"
           << "save " << saved.string() << "\n";
    const HostRun run = RunScript(dir, script.str());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(Shell("qpdf --check '" + saved.string() + "' > /dev/null"), 0);

    const HostRun annots = RunHost({"annots", saved.string(), "--page", "1", "--json"});
    ASSERT_EQ(annots.exitCode, 0) << annots.err;
    const ui::Json listed = ui::Json::parse(annots.out);
    int inks = 0;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const ui::Json& a : listed) {
        if (a.value("subtype", "") != "Ink") continue;
        ++inks;
        EXPECT_EQ(a["title"], "Ink") << a;
        EXPECT_EQ(a["UndoTag"], 1) << a;
        EXPECT_EQ(a["CA"], 1) << a;
        EXPECT_EQ(a["color"], ui::Json({1, 0, 0})) << a;
        ASSERT_TRUE(a["inkList"].is_array()) << a;
        for (const ui::Json& path : a["inkList"]) {
            for (size_t i = 0; i + 1 < path.size(); i += 2) {
                const double x = path[i].get<double>(), y = path[i + 1].get<double>();
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    ASSERT_GE(inks, 4) << annots.out;  // I, n, k: at least one stroke each
    // Where the word was written, in page space, at every zoom and rotation.
    EXPECT_NEAR(minX, kWordX, 6);
    EXPECT_LT(maxX, kWordX + 3 * kWordSize);
    EXPECT_NEAR(minY, kWordY, 4);
    EXPECT_NEAR(maxY, kWordY + 0.65 * kWordSize, 5);

    const PageImage pix = RenderWithPdftoppm(saved, 1, 72, dir.path());
    ASSERT_GT(pix.width, 0);
    int redInside = 0, redOutside = 0;
    for (int y = 0; y < pix.height; ++y) {
        for (int x = 0; x < pix.width; ++x) {
            if (!IsRed(pix.Pixel(x, y))) continue;
            const double pageX = x, pageY = pix.height - y;  // 72 dpi: one pixel per point
            const bool inside = pageX >= minX - 3 && pageX <= maxX + 3 && pageY >= minY - 3 && pageY <= maxY + 3;
            (inside ? redInside : redOutside)++;
        }
    }
    EXPECT_GT(redInside, 40);
    EXPECT_LT(redOutside, redInside / 20 + 1);
}

INSTANTIATE_TEST_SUITE_P(ZoomsAndRotations, WriteWithRedPen,
                         ::testing::Values(Case{1, 0}, Case{1.5, 0}, Case{2, 0}, Case{1, 90}, Case{1, 180},
                                           Case{1, 270}, Case{2, 90}, Case{1.5, 270}),
                         [](const auto& info) {
                             return "zoom" + std::to_string(static_cast<int>(info.param.zoom * 10)) + "_rotate" +
                                    std::to_string(info.param.rotation);
                         });

}  // namespace
