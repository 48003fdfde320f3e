// Undo and redo over several steps, in the real host: a mixed sequence, a
// page insertion undone while that page is in view, the needs-save state
// following the saved state, new changes dropping what was undone, the
// history's step limit, and files of every make (object streams, repaired,
// encrypted, saved incrementally before).
#include "history_support.h"

using namespace scribova::test;

namespace {

// stroke, erase half of it, highlight, insert a page; undo three times, redo once.
TEST(UndoSequence, ThreeUndosAndARedoGiveTheStateAfterTheErasing) {
    ScratchDir dir;
    const auto pdf = CopyInto(dir, FixturePath("highlight_text.pdf"));
    auto file = [&](const std::string& name) { return (dir / (name + ".pdf")).string(); };
    const std::string script = "open " + pdf.string() +
                               "\nsetting UseInkPooling 0\npress \"Red Pen\"\nstroke 72,300 472,300\nsave " + file("stroke") +
                               "\npress \"Ink Eraser\"\nstroke 272,320 272,280 300,280 300,320 330,320 330,280 360,280 "
                               "360,320 390,320 390,280 420,280 420,320 450,320 450,280 480,280 480,320\nsave " +
                               file("erased") + "\nselect text \"cat\"\npress TOVR:ScribovaYellowHighlighter\nsave " +
                               file("highlighted") + "\npress \"Insert Blank Page\"\nsave " + file("inserted") +
                               "\nundo 3\nsave " + file("undone") + "\nredo\nsave " + file("redone") + "\nprint history\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "undo: Insert Blank Page\nundo: Yellow Highlighter\nundo: Eraser trail\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "redo: Eraser trail\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "history: highlight_text.pdf, 4 step(s), 2 undone")) << run.out;
    EXPECT_TRUE(Has(run.out, "  1  Pen stroke\n  2  Eraser trail\n  3  Yellow Highlighter  (undone)\n"
                             "  4  Insert Blank Page  (undone)\n"))
        << run.out;
    EXPECT_FALSE(LookTheSame(file("stroke"), file("erased"), dir.path())) << "the eraser took nothing";
    EXPECT_TRUE(LookTheSame(file("stroke"), file("undone"), dir.path()));
    EXPECT_TRUE(LookTheSame(file("erased"), file("redone"), dir.path()));
    EXPECT_TRUE(QpdfCheckPasses(file("undone")));
    EXPECT_TRUE(QpdfCheckPasses(file("redone")));
}

// The view shows the inserted page when the insertion is undone: it moves to
// the page now in its place and the pen writes there.
TEST(UndoSequence, UndoingAPageInsertionWhileThePageIsInView) {
    ScratchDir dir;
    const auto pdf = CopyInto(dir, SamplePdf());
    const auto before = dir / "before.pdf", out = dir / "out.pdf";
    const std::string script = "open " + pdf.string() + "\nsave " + before.string() +
                               "\nview page=1\npress \"Insert Blank Page\"\nview page=2\nundo\nview\n"
                               "setting UseInkPooling 0\npress \"Red Pen\"\nstroke 100,400 400,400\nsave " +
                               out.string() + "\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "undo: Insert Blank Page\nview: page 2 zoom 1 rotate 0 layout single size 800x1000 visible 2-2"))
        << run.out;
    EXPECT_EQ(PdfPages(out), 2);
    // The stroke is on the sample's second page, which is otherwise as it was.
    const PageImage page2 = RenderWithPdftoppm(out, 2, 72, dir.path());
    EXPECT_GT(page2.CountIn(110, 395, 390, 405, IsRed), 200);
    EXPECT_EQ(DifferingPixels(RenderWithPdftoppm(before, 1, 72, dir.path()), RenderWithPdftoppm(out, 1, 72, dir.path()), 0), 0);
}

// Undoing back to the saved state leaves nothing to save; a redo (or an undo
// past the save) something. A script that ends with unsaved changes and no
// answer fails.
TEST(UndoSequence, TheNeedsSaveStateFollowsTheSavedState) {
    const struct {
        const char* name;
        const char* moves;
        bool unsaved;
    } cases[] = {
        {"back at the save", "undo", false},
        {"past the save", "undo 2", true},
        {"past and forth again", "undo 2\nredo", false},
        {"forth past the save", "undo\nredo", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyInto(dir, SamplePdf());
        const std::string script = "open " + pdf.string() +
                                   "\nsetting UseInkPooling 0\npress \"Red Pen\"\nstroke 80,160 520,160\nsave\n"
                                   "stroke 80,200 520,200\n" + c.moves + "\n";
        const HostRun run = RunScriptIn(dir, script);
        EXPECT_EQ(run.exitCode, c.unsaved ? 1 : 0) << run.out << run.err;
        EXPECT_EQ(Has(run.err, "has unsaved changes"), c.unsaved) << run.err;
    }
}

// Preferences are no document change: they make no step, and the pooled
// stroke the preferences command writes first is a step of its own, which
// Undo takes back.
TEST(UndoSequence, PreferencesAreNoStep) {
    ScratchDir dir;
    const auto pdf = CopyInto(dir, SamplePdf());
    const auto before = dir / "before.pdf", out = dir / "out.pdf";
    const std::string script = "open " + pdf.string() + "\nsave " + before.string() +
                               "\npress \"Red Pen\"\nstroke 80,160 520,160\npress TOVR:VellumixPreferences\nset 1036 9\nok\n"
                               "print history\nundo\nsave " + out.string() + "\nprint ui\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "history: sample.pdf, 1 step(s), 0 undone, file saved before step 1, journal ")) << run.out;
    EXPECT_TRUE(Has(run.out, "  1  Pen stroke\nundo: Pen stroke\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "Undo  bitmap 0  tooltip \"Nothing to undo\"  enabled no")) << run.out;
    EXPECT_TRUE(LookTheSame(before, out, dir.path()));
}

// A change after an undo drops the steps undone; the history keeps saving.
TEST(UndoSequence, ANewChangeDropsTheUndoneStepsAndSavesKeepTheHistory) {
    ScratchDir dir;
    const auto pdf = CopyInto(dir, SamplePdf());
    const auto first = dir / "first.pdf", out = dir / "out.pdf";
    const std::string script = "open " + pdf.string() +
                               "\nsetting UseInkPooling 0\npress \"Red Pen\"\nstroke 80,160 520,160\nsave " + first.string() +
                               "\nstroke 80,200 520,200\nsave\nundo\nstroke 80,240 520,240\nredo\nprint history\nundo\nsave\n"
                               "undo\nundo\nredo\nsave " + out.string() + "\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "redo: nothing to redo\nhistory: sample.pdf, 2 step(s), 0 undone, file saved in a state no "
                             "longer listed"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "undo: Pen stroke\nsave: ")) << run.out;
    EXPECT_TRUE(Has(run.out, "undo: Pen stroke\nundo: nothing to undo\nredo: Pen stroke\n")) << run.out;
    EXPECT_TRUE(LookTheSame(first, out, dir.path()));
}

// The newest hundred steps are kept; an undo past them says why there is
// nothing more.
TEST(UndoSequence, TheHistoryKeepsTheNewestHundredSteps) {
    ScratchDir dir;
    const auto pdf = CopyInto(dir, SamplePdf());
    const auto first = dir / "first.pdf", out = dir / "out.pdf";
    std::string script = "open " + pdf.string() + "\nsetting UseInkPooling 0\npress \"Red Pen\"\nstroke 60,60 70,60\nsave " +
                         first.string() + "\n";
    for (int i = 0; i < 100; ++i) {
        const int x = 60 + (i % 20) * 25, y = 100 + (i / 20) * 30;
        script += "stroke " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 15) + "," +
                  std::to_string(y + 10) + "\n";
    }
    script += "print history\nundo 101\nsave " + out.string() + "\nprint ui\n";
    const HostRun run = RunScriptIn(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "history: sample.pdf, 100 step(s), 0 undone")) << run.out;
    EXPECT_TRUE(Has(run.out, "(1 older step(s) dropped)\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "undo: nothing to undo (older changes were dropped (the history keeps 100 steps and 256 MB))\n"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Undo  bitmap 0  tooltip \"Nothing to undo: older changes were dropped")) << run.out;
    // What is left is the first stroke, which can no longer be undone.
    EXPECT_TRUE(LookTheSame(first, out, dir.path()));
}

// Files of every make: object streams, a file MuPDF repairs when it opens,
// encrypted files (RC4 with a user password, AES-256 with restrictions). The
// file is saved in place (incrementally where it can be) before the stroke.
TEST(UndoSequence, EveryKindOfFileUndoesToWhatItSaved) {
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* password;
    } cases[] = {
        {"object streams", FixturePath("elstest-5p.pdf"), nullptr},
        {"repaired", std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "bench/fuzz/corpus/pdf/broken-xref.pdf", nullptr},
        {"RC4, user password", FixturePath("a-text-pass-peanuts.pdf"), "peanuts"},
        {"AES-256, restricted", FixturePath("flatten_locked.pdf"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto pdf = CopyInto(dir, c.file);
        const auto after = dir / "after.pdf", undone = dir / "undone.pdf", redone = dir / "redone.pdf";
        const std::string open = "open " + pdf.string() + (c.password ? std::string(" password=") + c.password : "");
        const std::string script = open + "\nsetting UseInkPooling 0\npress \"Red Pen\"\nstroke 20,100 150,120\nsave\n"
                                          "stroke 20,60 150,40\nsave " + after.string() + "\nundo\nsave " + undone.string() +
                                   "\nredo\nsave " + redone.string() + "\n";
        const HostRun run = RunScriptIn(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        for (const auto& f : {pdf, after, undone, redone}) EXPECT_TRUE(QpdfCheckPasses(f, c.password));
        EXPECT_FALSE(LookTheSame(pdf, after, dir.path(), 50, c.password));
        EXPECT_TRUE(LookTheSame(pdf, undone, dir.path(), 50, c.password));
        EXPECT_TRUE(LookTheSame(after, redone, dir.path(), 50, c.password));
    }
}

}  // namespace
