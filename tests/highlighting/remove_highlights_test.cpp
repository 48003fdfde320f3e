// "Remove Text Highlights" in the real host: what it asks, what it removes
// and what it keeps.
#include <set>

#include "highlight_support.h"

namespace {

using namespace scribova::test;

// The prompt as the host prints it in a scripted run, followed by the scripted answer, so the
// tests look for the prompt and the answer together.
const char* kConfirm = "confirm: Are you sure you want to remove all text highlighting from the current document? -> ";

// Appends the intent, so an ink annotation marked as a highlighter ("Ink/InkHighlight") is told
// apart from plain ink.
std::vector<std::string> Subtypes(const std::vector<SavedAnnot>& annots) {
    std::vector<std::string> out;
    for (const SavedAnnot& a : annots) out.push_back(a.subtype + (a.intent.empty() ? "" : "/" + a.intent));
    return out;
}

// The script opens a copy, queues the answer before the press that asks for it, runs the remove
// command, and saves to out.pdf.
HostRun Remove(const ScratchDir& dir, const std::string& fixture, const std::string& answer) {
    const auto pdf = CopyFixture(dir, fixture);
    return Host(dir, {"run", "-"},
                "open " + pdf.string() + "\nanswer " + answer + "\npress TOVR:ScribovaRemoveTextHighlights\nsave " +
                    (dir / "out.pdf").string() + "\n");
}

TEST(RemoveHighlights, YesRemovesHighlightsAndTheirPopupsAndKeepsOtherMarkup) {
    ScratchDir dir;
    const HostRun run = Remove(dir, "highlight_annots.pdf", "yes");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(kConfirm) + "yes"), std::string::npos) << run.out;
    EXPECT_TRUE(QpdfCheckPasses(dir / "out.pdf"));
    // The fixture's highlights and their pop-ups are gone; underline, strike-out and ink remain in
    // their /Annots order.
    EXPECT_EQ(Subtypes(ReadAnnots(dir / "out.pdf")), (std::vector<std::string>{"Underline", "StrikeOut", "Ink"}));
}

TEST(RemoveHighlights, NoLeavesTheDocumentAsItWas) {
    ScratchDir dir;
    const HostRun run = Remove(dir, "highlight_annots.pdf", "no");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(kConfirm) + "no"), std::string::npos);
    // Compares the kinds of annotations before and after, so "no" must neither remove anything nor
    // add anything.
    EXPECT_EQ(Subtypes(ReadAnnots(dir / "out.pdf")), Subtypes(ReadAnnots(FixturePath("highlight_annots.pdf"))));
}

TEST(RemoveHighlights, OurOwnHighlightsGoToo) {
    ScratchDir dir;
    const auto pdf = CopyFixture(dir, "highlight_text.pdf");
    // A highlight made in this same session by the plug-in's own highlighter is removed along with
    // any others; the fixture holds no other annotation.
    const HostRun run = Host(dir, {"run", "-"},
                             "open " + pdf.string() +
                                 "\nselect text \"cat\"\npress TOVR:ScribovaYellowHighlighter\n"
                                 "answer yes\npress TOVR:ScribovaRemoveTextHighlights\nsave " +
                                 (dir / "out.pdf").string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadAnnots(dir / "out.pdf").empty());
}

TEST(RemoveHighlights, RealWorldMarkupKeepsEverythingButHighlights) {
    // Eleven markup kinds with pop-ups, and form widgets.
    ScratchDir dir;
    const auto before = ReadAnnots(FixturePath("pdfcomment-example.pdf"));
    const HostRun run = Remove(dir, "pdfcomment-example.pdf", "yes");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(QpdfCheckPasses(dir / "out.pdf"));
    const auto after = ReadAnnots(dir / "out.pdf");
    std::set<int> removedPopups;
    size_t kept = 0;
    // A highlight is either a Highlight annotation or ink whose intent is InkHighlight. Their
    // pop-ups are collected in a set, so a pop-up that two highlights point at is counted once.
    for (const SavedAnnot& a : before) {
        if (a.subtype == "Highlight" || a.intent == "InkHighlight") {
            if (a.popup > 0) removedPopups.insert(a.popup);
            continue;
        }
        // Pop-ups are themselves /Annots entries, so kept still includes the pop-ups that must
        // disappear.
        ++kept;
    }
    ASSERT_LT(kept, before.size());   // the file does hold highlights
    // For example, 30 entries with 4 highlights sharing 3 pop-ups give kept = 26, and 23 must
    // remain.
    EXPECT_EQ(after.size(), kept - removedPopups.size());
    for (const SavedAnnot& a : after) {
        EXPECT_NE(a.subtype, "Highlight");
        EXPECT_EQ(removedPopups.count(a.object), 0u);
    }
}

}  // namespace
