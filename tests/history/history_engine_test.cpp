// The history over MuPDF's journal, in-process on real files: the memory
// limit drops the oldest steps (MuPDF's own entries with them), a pen
// gesture's entries are one step, pending input names the changes that
// follow it, and a document that never changed has nothing to undo.
#include <gtest/gtest.h>

#include "hostapp/pdf/history.h"
#include "hostapp/pdf/journal_list.h"
#include "hostapp/pdf/model.h"
#include "history_support.h"

using namespace scribova::test;
namespace pdf = hostapp::pdf;

namespace {

// Opened through the host, closed at scope end; the limits put back.
class HostDoc {
public:
    explicit HostDoc(const std::filesystem::path& file) : doc_(pdf::OpenDocument(file)) {}
    ~HostDoc() {
        pdf::SetHistoryLimits(0, 0);
        try {
            pdf::CloseDocument(doc_);
        } catch (...) {
        }
    }
    HostDoc(const HostDoc&) = delete;
    HostDoc& operator=(const HostDoc&) = delete;
    PDDocRec_& operator*() const { return *doc_; }

private:
    PDDoc doc_;
};

// One user action that puts a text of size bytes on the first page's
// dictionary under key: the journal keeps the page dictionary as it was.
void PutText(PDDocRec_& doc, const char* key, size_t size, const pdf::StepLabel& label) {
    pdf::BeginSteps(label);
    const std::string text(size, 'x');
    pdf_document* pdoc = doc.doc;
    pdf::Guard([&](fz_context* ctx) {
        pdf_dict_puts_drop(ctx, pdf_lookup_page_obj(ctx, pdoc, 0), key, pdf_new_string(ctx, text.data(), text.size()));
    });
    pdf::MarkChanged(doc);
    pdf::EndSteps();
}

size_t PageTextLength(PDDocRec_& doc, const char* key) {
    size_t n = 0;
    pdf_document* pdoc = doc.doc;
    pdf::Guard([&](fz_context* ctx) { n = pdf_to_str_len(ctx, pdf_dict_gets(ctx, pdf_lookup_page_obj(ctx, pdoc, 0), key)); });
    return n;
}

int JournalEntries(PDDocRec_& doc) {
    int steps = 0;
    pdf_document* pdoc = doc.doc;
    pdf::Guard([&](fz_context* ctx) { pdf_undoredo_state(ctx, pdoc, &steps); });
    return steps;
}

pdf::StepLabel Command(const char* name) { return {name, pdf::StepKind::Command, 0}; }

TEST(HistoryEngine, TheMemoryLimitDropsTheOldestStepsAndTheirJournalEntries) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, SamplePdf()));
    pdf::SetHistoryLimits(100, 10u << 20);
    // Step i puts i MB; its entry keeps the page dictionary as it was
    // before, with i - 1 MB.
    for (int i = 1; i <= 6; ++i) PutText(*doc, "Big", static_cast<size_t>(i) << 20, Command("Grow"));
    const pdf::HistorySummary h = pdf::SummarizeHistory(*doc);
    // Kept: the newest steps whose entries fit in 10 MB (5 + 4 MB).
    EXPECT_EQ(h.steps.size(), 2u);
    EXPECT_EQ(h.dropped, 4u);
    EXPECT_GE(h.bytes, (4u + 5u) << 20);
    EXPECT_LT(h.bytes, (4u + 5u + 1u) << 20);
    EXPECT_EQ(JournalEntries(*doc), 2 + 1);   // and the operation open now
    std::string step;
    EXPECT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(PageTextLength(*doc, "Big"), 4u << 20) << "back to the oldest state kept";
    EXPECT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Nothing);
    EXPECT_NE(pdf::WhyNoUndo(*doc).find("older changes were dropped"), std::string::npos);
    EXPECT_EQ(pdf::Redo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(pdf::Redo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(PageTextLength(*doc, "Big"), 6u << 20);
    // What is left saves into a sound file.
    const auto out = dir / "out.pdf";
    pdf::SaveDocument(&*doc, out);
    EXPECT_TRUE(QpdfCheckPasses(out));
}

TEST(HistoryEngine, TheJournalReadsAsMuPdfsInterfaceSays) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, FixturePath("elstest-5p.pdf")));
    PutText(*doc, "Small", 1000, Command("One"));
    PutText(*doc, "Small", 2000, Command("Two"));
    PutText(*doc, "Small", 3000, Command("Three"));
    bool measured = false, beyond = true;
    size_t bytes[4] = {0, 0, 0, 0};
    pdf_document* pdoc = (*doc).doc;
    // Between steps an operation is open; the list is read with none.
    pdf::Guard([&](fz_context* ctx) {
        pdf_end_operation(ctx, pdoc);
        measured = pdf::JournalEntryBytes(ctx, pdoc, 0, bytes[0]) && pdf::JournalEntryBytes(ctx, pdoc, 1, bytes[1]) &&
                   pdf::JournalEntryBytes(ctx, pdoc, 2, bytes[2]);
        beyond = pdf::JournalEntryBytes(ctx, pdoc, 3, bytes[3]);
        pdf_begin_operation(ctx, pdoc, "again");
    });
    ASSERT_TRUE(measured);
    EXPECT_FALSE(beyond) << "there are three entries";
    // The first change of an object from the file keeps no copy in the
    // journal (the file's own version stays underneath); later ones keep the
    // object as it was: the page with 1000, then 2000 bytes of text.
    EXPECT_LT(bytes[0], 512u);
    EXPECT_GT(bytes[1], 1000u);
    EXPECT_GT(bytes[2], bytes[1] + 950);
    EXPECT_LT(bytes[2], bytes[1] + 1100);
}

TEST(HistoryEngine, AGesturesEntriesAreOneStepAndPendingInputNamesWhatFollows) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, SamplePdf()));
    const pdf::StepLabel eraser{"Eraser trail", pdf::StepKind::Gesture, pdf::NewActionId()};
    PutText(*doc, "A", 10, eraser);
    PutText(*doc, "B", 10, eraser);
    PutText(*doc, "C", 10, eraser);
    EXPECT_EQ(pdf::SummarizeHistory(*doc).steps, std::vector<std::string>{"Eraser trail"});
    std::string step;
    ASSERT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(PageTextLength(*doc, "A") + PageTextLength(*doc, "B") + PageTextLength(*doc, "C"), 0u);
    ASSERT_EQ(pdf::Redo(*doc, step), pdf::MoveResult::Moved);

    // A pen stroke that only set the needs-save flag (its ink went into a
    // pool): what comes next outside any action is named after it.
    pdf::BeginSteps({"Pen stroke", pdf::StepKind::Gesture, pdf::NewActionId()});
    ++(*doc).flagChanges;
    pdf::MarkChanged(*doc);
    pdf::EndSteps();
    EXPECT_TRUE(pdf::CanUndo(*doc));
    EXPECT_FALSE(pdf::CanRedo(*doc));
    EXPECT_EQ(pdf::UndoName(*doc), "Pen stroke");
    PutText(*doc, "D", 10, pdf::StepLabel{});
    EXPECT_EQ(pdf::SummarizeHistory(*doc).steps, (std::vector<std::string>{"Eraser trail", "Pen stroke"}));
    EXPECT_FALSE(pdf::HasPendingInput(*doc));
}

// A long action is cut into journal entries of a few hundred changes (MuPDF
// looks through every object an entry holds on each change it records),
// each joined to the step's first as it ends: one step, one entry.
TEST(HistoryEngine, ALongActionIsOneStepOfManyEntries) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, SamplePdf()));
    pdf::BeginSteps(Command("Many"));
    pdf_document* pdoc = (*doc).doc;
    const int changes = 3 * pdf::kChangesPerEntry + 10;
    for (int i = 0; i < changes; ++i) {
        pdf::Guard([&](fz_context* ctx) {
            pdf_obj* dict = pdf_new_dict(ctx, pdoc, 1);
            pdf_dict_put_int(ctx, dict, PDF_NAME(N), i);
            pdf_drop_obj(ctx, pdf_add_object(ctx, pdoc, dict));
            pdf_drop_obj(ctx, dict);
        });
        pdf::MarkChanged(*doc);
    }
    pdf::EndSteps();
    EXPECT_EQ(pdf::SummarizeHistory(*doc).steps, std::vector<std::string>{"Many"});
    EXPECT_EQ(JournalEntries(*doc), 1 + 1);   // and the operation open now
    int objects = 0;
    pdf::Guard([&](fz_context* ctx) { objects = pdf_xref_len(ctx, pdoc); });
    std::string step;
    ASSERT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_EQ(step, "Many");
    // Every object made is gone again.
    int left = 0;
    pdf::Guard([&](fz_context* ctx) {
        for (int num = objects - changes; num < objects; ++num) {
            pdf_obj* ref = pdf_new_indirect(ctx, pdoc, num, 0);
            left += pdf_is_dict(ctx, ref) ? 1 : 0;
            pdf_drop_obj(ctx, ref);
        }
    });
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(pdf::CanUndo(*doc));
}

TEST(HistoryEngine, AnUnchangedDocumentHasNothingToUndoAndIsNotModified) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, SamplePdf()));
    pdf::BeginSteps(Command("Nothing"));
    pdf::EndSteps();
    std::string step;
    EXPECT_FALSE(pdf::CanUndo(*doc));
    EXPECT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Nothing);
    EXPECT_EQ(pdf::WhyNoUndo(*doc), "");
    EXPECT_FALSE((*doc).needsSave);
    PutText(*doc, "A", 10, Command("Something"));
    pdf::SaveDocument(&*doc, {});
    EXPECT_FALSE((*doc).needsSave);
    ASSERT_EQ(pdf::Undo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_TRUE((*doc).needsSave);
    ASSERT_EQ(pdf::Redo(*doc, step), pdf::MoveResult::Moved);
    EXPECT_FALSE((*doc).needsSave) << "back at the state the file holds";
}

}  // namespace

namespace {

// MuPDF rebuilds a damaged file's cross-reference table when it meets an
// object it cannot read; the journal cannot take a step back over that.
TEST(HistoryEngine, ARepairAfterOpeningClearsTheHistoryAndSaysSo) {
    ScratchDir dir;
    HostDoc doc(CopyInto(dir, SamplePdf()));
    PutText(*doc, "A", 10, Command("First"));
    pdf::BeginSteps(Command("Second"));
    pdf_document* pdoc = (*doc).doc;
    pdf::Guard([&](fz_context* ctx) { pdf_repair_xref(ctx, pdoc); });
    pdf::EndSteps();
    EXPECT_FALSE(pdf::CanUndo(*doc));
    EXPECT_NE(pdf::WhyNoUndo(*doc).find("damaged and was repaired"), std::string::npos) << pdf::WhyNoUndo(*doc);
    const std::string notice = pdf::TakeHistoryNotice(*doc);
    EXPECT_NE(notice.find("can no longer be undone"), std::string::npos) << notice;
    EXPECT_EQ(pdf::TakeHistoryNotice(*doc), "") << "told once";
    // Later changes are steps again.
    PutText(*doc, "B", 10, Command("Third"));
    EXPECT_EQ(pdf::UndoName(*doc), "Third");
}

}  // namespace
