// The highlighter buttons of the "Highlight Text" toolbar over a text
// selection, run as a user would in the real host; the saved file is read back.
#include <cmath>

#include "highlight_support.h"

namespace {

using namespace scribova::test;

struct Session {
    HostRun run;
    std::vector<SavedAnnot> highlights;
};

// Opens the text fixture, runs the script lines, saves and reads back.
Session RunScript(const ScratchDir& dir, const std::string& lines) {
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    const auto out = dir / "out.pdf";
    // The script opens the copied fixture, runs the given lines and then saves to out.pdf, so each
    // line passed in must end in a newline or the save would join it.
    const std::string script = "open " + pdf.string() + "\n" + lines + "save " + out.string() + "\n";
    // highlights starts empty and is filled only after a successful run, so a failed host leaves
    // the test with zero highlights and the size assertions fail as well.
    Session s{Host(dir, {"run", "-"}, script), {}};
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    // The saved file is checked and read back only on exit code 0, because a failed run has no
    // saved output to read.
    if (s.run.exitCode == 0) {
        EXPECT_TRUE(QpdfCheckPasses(out));
        s.highlights = OfSubtype(ReadAnnots(out), "Highlight");
    }
    return s;
}

// Left, Right, Bottom and Top take min and max because a PDF rectangle may list its corners in
// either order; for example {110, 712, 92, 698} gives Left 92, Right 110, Bottom 698, Top 712.
double Left(const SavedAnnot& a) { return std::min(a.rect[0], a.rect[2]); }
double Right(const SavedAnnot& a) { return std::max(a.rect[0], a.rect[2]); }
double Bottom(const SavedAnnot& a) { return std::min(a.rect[1], a.rect[3]); }
double Top(const SavedAnnot& a) { return std::max(a.rect[1], a.rect[3]); }

TEST(SelectionHighlight, OneWordGivesOneHighlightWithOneQuad) {
    ScratchDir dir;
    const Session s = RunScript(dir, "select text \"cat\"\npress TOVR:ScribovaYellowHighlighter\n");
    ASSERT_EQ(s.highlights.size(), 1u);
    const SavedAnnot& a = s.highlights[0];
    // Eight numbers are four x,y points, that is, exactly one quadrilateral.
    ASSERT_EQ(a.quads.size(), 8u);
    // {1, 1, 0} is RGB yellow.
    EXPECT_EQ(a.color, (std::vector<double>{1, 1, 0}));
    EXPECT_TRUE(a.title.empty());
    EXPECT_TRUE(a.contents.empty());
    // Quad order: top-left, top-right, bottom-left, bottom-right; the
    // rectangle is its bounding box.
    EXPECT_DOUBLE_EQ(a.quads[0], Left(a));
    EXPECT_DOUBLE_EQ(a.quads[1], Top(a));
    EXPECT_DOUBLE_EQ(a.quads[2], Right(a));
    // quads[5] is the y of the third point, bottom-left, so it must equal the bottom of the
    // rectangle.
    EXPECT_DOUBLE_EQ(a.quads[5], Bottom(a));
    // "cat" after "The " at x 72, baseline 700.
    EXPECT_GT(Left(a), 90.0);
    EXPECT_LT(Right(a), 120.0);
    EXPECT_LT(Bottom(a), 700.0);
    EXPECT_GT(Top(a), 708.0);
}

TEST(SelectionHighlight, ThreeLinesGiveThreeHighlightsCoveringEachLine) {
    ScratchDir dir;
    // A drag over "alpha beta gamma / delta epsilon zeta / eta theta iota".
    const Session s = RunScript(dir, "select rect 1 70,515,200,570\npress TOVR:ScribovaGreenHighlighter\n");
    ASSERT_EQ(s.highlights.size(), 3u);
    // The highlights come back top line first, one per line of the drag.
    const double baselines[] = {560, 540, 520};
    for (size_t i = 0; i < 3; ++i) {
        const SavedAnnot& a = s.highlights[i];
        EXPECT_EQ(a.quads.size(), 8u);
        EXPECT_NEAR(Left(a), 72.0, 0.5);
        EXPECT_GT(Right(a), 130.0);   // to the line's last selected character
        EXPECT_LT(Bottom(a), baselines[i]);
        EXPECT_GT(Top(a), baselines[i] + 8);
        // 45 / 255 is about 0.176, so a tolerance of 1e-3 still tells it apart from 0 or 1.
        EXPECT_NEAR(a.color[1], 1.0, 1e-6);   // the green pen: 0, 255, 45
        EXPECT_NEAR(a.color[2], 45 / 255.0, 1e-3);
    }
}

TEST(SelectionHighlight, SelectionOverTwoPagesHighlightsOnEach) {
    ScratchDir dir;
    const Session s = RunScript(dir, "select text \"crossing the page boundary\"\npress TOVR:ScribovaCyanHighlighter\n");
    // Pages are numbered from zero here, so the two highlights lie on the first and second pages,
    // in that order.
    ASSERT_EQ(s.highlights.size(), 2u);
    EXPECT_EQ(s.highlights[0].page, 0);
    EXPECT_EQ(s.highlights[1].page, 1);
    for (const SavedAnnot& a : s.highlights) EXPECT_EQ(a.color, (std::vector<double>{0, 1, 1}));
}

TEST(SelectionHighlight, WithoutSelectionTheUserIsTold) {
    ScratchDir dir;
    // The first press comes before any selection and the second after "select none"; both must
    // alert and neither may add a highlight.
    const Session s = RunScript(dir, "press TOVR:ScribovaRedHighlighter\nselect none\npress TOVR:ScribovaRedHighlighter\n");
    EXPECT_EQ(s.highlights.size(), 0u);
    const std::string alert = "alert: Please select text to highlight.\n";
    const size_t first = s.run.out.find(alert);
    ASSERT_NE(first, std::string::npos) << s.run.out;
    // Searching again from first + 1 proves that the alert was printed twice, once for each press.
    EXPECT_NE(s.run.out.find(alert, first + 1), std::string::npos) << s.run.out;
}

TEST(SelectionHighlight, SelectionIsClearedAfterwards) {
    ScratchDir dir;
    // The second press finds nothing selected because the first press cleared the selection, so
    // this run yields one highlight and one alert.
    const Session s = RunScript(dir,
                                "select text \"New York\" 2\npress TOVR:ScribovaMagentaHighlighter\n"
                                "press TOVR:ScribovaMagentaHighlighter\n");
    ASSERT_EQ(s.highlights.size(), 1u);
    EXPECT_EQ(s.highlights[0].page, 1);
    EXPECT_EQ(s.highlights[0].color, (std::vector<double>{1, 0, 1}));
    EXPECT_NE(s.run.out.find("alert: Please select text to highlight."), std::string::npos);
}

TEST(SelectionHighlight, SelectActionRefusesWhatItCannotDo) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    struct Case {
        std::string line;
        int exitCode;
    };
    // Each line either ends its run with exit code 1 or is refused with exit code 2.
    for (const Case& c : {Case{"select text \"no such words\"", 1}, Case{"select rect 9 0,0,10,10", 1},
                          Case{"select rect 1 0,0", 2}, Case{"select text \"cat\" 0", 2}, Case{"select all", 2}}) {
        // Each case runs its own host on the same copy, with no save, so the exit code comes from
        // the select line alone.
        const HostRun run = Host(dir, {"run", "-"}, "open " + pdf.string() + "\n" + c.line + "\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.line << ": " << run.err;
    }
    // A select with no document open ends with exit code 1.
    const HostRun noDoc = Host(dir, {"run", "-"}, "select none\n");
    EXPECT_EQ(noDoc.exitCode, 1);
}

}  // namespace
