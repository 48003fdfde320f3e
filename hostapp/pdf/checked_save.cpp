#include "hostapp/pdf/model.h"

#include <algorithm>
#include <system_error>

#include "hostapp/core/alerts.h"
#include "hostapp/core/safe_write.h"
#include "hostapp/pdf/document_repair.h"
#include "hostapp/pdf/history.h"

namespace hostapp::pdf {
using hostapp::ReplacementFile;
using hostapp::ResolveWriteTarget;
using hostapp::SaveErrorText;

namespace {

std::string& Detail() {
    static std::string text;
    return text;
}

[[noreturn]] void FailSave(const std::string& text) {
    Detail() = text;
    ASRaise(pdErrSaveFailed);
}

bool CanSaveIncrementally(PDDocRec_& doc) {
    if (doc.repaired || doc.savedOnce) return false;
    bool can = false;
    TryGuard([&](fz_context* ctx) {
        can = pdf_can_be_saved_incrementally(ctx, doc.doc) != 0;
    });
    return can;
}

// Inside a guard: the number of annotations of each of the pages numbered.
void CountAnnots(fz_context* ctx, pdf_document* doc, const int* numbers, int* counts, int n) {
    for (int i = 0; i < n; ++i)
        counts[i] = pdf_array_len(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, numbers[i]), PDF_NAME(Annots)));
}

// The pages a caller has held (where changes can have been made), by number.
std::vector<int> HeldPages(PDDocRec_& doc) {
    std::vector<int> numbers;
    for (auto& [key, page] : doc.pages) {
        const int n = PageNumber(*page);
        if (n >= 0) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Reads the file just written back as a reader would, and checks that it
// holds what the document holds: a file that needs no repair, with the same
// number of pages, and on each page that was worked on the same number of
// annotations (checking only those keeps a save of a big file quick).
// Answers what is wrong, or nothing.
std::string CheckWritten(PDDocRec_& doc, const std::string& file) {
    int pages = 0;
    if (!TryGuard([&](fz_context* ctx) { pages = pdf_count_pages(ctx, doc.doc); })) return "its pages cannot be counted";
    const std::vector<int> numbers = HeldPages(doc);
    const int held = static_cast<int>(numbers.size());
    std::vector<int> expected(numbers.size()), found(numbers.size());
    const int* which = numbers.data();
    int* want = expected.data();
    int* got = found.data();
    pdf_document* pdoc = doc.doc;
    if (!TryGuard([&](fz_context* ctx) { CountAnnots(ctx, pdoc, which, want, held); }))
        return "its annotations cannot be counted";

    const char* path = file.c_str();
    const char* password = doc.password.c_str();
    int writtenPages = -1;
    bool repaired = false, locked = false;
    const bool read = TryGuard([&](fz_context* ctx) {
        pdf_document* back = pdf_open_document(ctx, path);
        fz_try(ctx) {
            if (pdf_needs_password(ctx, back) && !pdf_authenticate_password(ctx, back, password)) {
                locked = true;
            } else {
                writtenPages = pdf_count_pages(ctx, back);
                if (writtenPages == pages) CountAnnots(ctx, back, which, got, held);
                repaired = pdf_was_repaired(ctx, back) != 0;
            }
        }
        fz_always(ctx) { pdf_drop_document(ctx, back); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    TakeWarnings();
    if (!read) return "it cannot be read back (" + LastError() + ")";
    if (locked) return "it cannot be decrypted again";
    if (repaired) return "it reads back only after repair";
    if (writtenPages != pages)
        return "it reads back with " + std::to_string(writtenPages) + " pages instead of " + std::to_string(pages);
    for (size_t i = 0; i < numbers.size(); ++i)
        if (expected[i] != found[i])
            return "page " + std::to_string(numbers[i] + 1) + " reads back with " + std::to_string(found[i]) +
                   " annotations instead of " + std::to_string(expected[i]);
    return {};
}

// MuPDF rebuilds a damaged file's cross-reference table when it first meets
// an object it cannot find; done after the user's changes, the rebuild can
// drop them. Documents are checked when they open so that this happens
// before any change; should it happen later, the save refuses.
bool RepairedSinceOpen(PDDocRec_& doc) {
    bool repaired = false;
    TryGuard([&](fz_context* ctx) { repaired = pdf_was_repaired(ctx, doc.doc) != 0; });
    return repaired && !doc.repaired;
}

// Objects of the document that cannot be parsed become null before a full
// save (damage that opening did not meet), and the user is told.
void LeaveOutUnreadableObjects(PDDocRec_& doc) {
    const int dropped = DropUnreadableObjects(doc.doc);
    TakeWarnings();
    if (dropped == 0) return;
    doc.unreadableObjects += dropped;
    hostapp::AlertNote(doc.path.string() + ": " + std::to_string(dropped) +
                       " damaged object(s) could not be read and are left out of the saved file");
}

// Whether target names the document's own file (by name, or through a link).
bool IsOwnFile(const PDDocRec_& doc, const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::absolute(ResolveWriteTarget(target), ec) == std::filesystem::absolute(ResolveWriteTarget(doc.path), ec))
        return true;
    return std::filesystem::equivalent(target, doc.path, ec);
}

const char* const kUseSaveAs = "use Save As to save the document under another name";

// Refuses to write over a file the user may not change.
void RefuseReadOnly(const std::filesystem::path& target) {
    if (hostapp::IsReadOnlyFile(target)) FailSave(target.string() + " is read-only; " + kUseSaveAs);
}

// Refuses to write over what another program (or another window) saved in
// the document's file since it was opened or last saved here. A file that is
// gone loses nothing when it is written again.
void RefuseChangedOnDisk(const PDDocRec_& doc, const std::filesystem::path& target) {
    const hostapp::FileIdentity now = hostapp::IdentifyFile(target);
    if (!doc.onDisk.exists || !now.exists || hostapp::SameFileAndContent(now, doc.onDisk)) return;
    FailSave(target.string() + " was changed on disk since it was opened or last saved here; saving would overwrite "
                               "those changes, so " + kUseSaveAs);
}

}  // namespace

const std::string& ErrorDetail() { return Detail(); }
void SetErrorDetail(const std::string& text) { Detail() = text; }

void SaveDocument(PDDoc handle, const std::filesystem::path& requested) {
    PDDocRec_& doc = CheckDoc(handle);
    Detail().clear();
    ForgetPageTreeMap(doc);   // a full save may renumber the objects it maps
    const std::filesystem::path target = requested.empty() ? doc.path : requested;
    const bool ownFile = IsOwnFile(doc, target);
    RefuseReadOnly(target);
    if (ownFile) RefuseChangedOnDisk(doc, target);
    if (!doc.unwritten.empty()) FailSave(SaveErrorText(target, doc.unwritten));
    if (RepairedSinceOpen(doc))
        FailSave(SaveErrorText(target, "the document turned out to be damaged after it was opened, and changes made "
                                       "before the repair may be missing"));
    CloseStepForSave(doc);

    ReplacementFile out;
    std::string error;
    if (!out.Begin(target, error)) FailSave(error);
    // An incremental save writes the file MuPDF read, then the changes; MuPDF
    // copies the file itself into the empty temporary.
    const bool incremental = CanSaveIncrementally(doc);
    // Neither what the save leaves out nor what MuPDF adds while it writes
    // can be undone.
    const JournalPause notUndoable(doc);
    // What was read only to be looked at need not stay parsed while the file
    // is written and read back.
    ReleaseParsedObjects(doc);
    // A full save reads every object (each is read once: MuPDF keeps what it
    // read); one that no reader can parse would fail the whole save.
    if (!incremental) LeaveOutUnreadableObjects(doc);
    const std::string tempText = out.Temp().string();
    const char* tempFile = tempText.c_str();
    pdf_document* pdoc = doc.doc;
    const bool written = TryGuard([&](fz_context* ctx) {
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = incremental ? 1 : 0;
        pdf_save_document(ctx, pdoc, tempFile, &opts);
    });
    if (!written) FailSave(SaveErrorText(target, LastError()));
    if (RepairedSinceOpen(doc))
        FailSave(SaveErrorText(target, "the document turned out to be damaged while it was written"));
    const std::string problem = CheckWritten(doc, tempText);
    if (!problem.empty()) FailSave(SaveErrorText(target, "the file written is not sound: " + problem));
    // Once more just before the rename: writing took a while.
    RefuseReadOnly(target);
    if (ownFile) RefuseChangedOnDisk(doc, target);
    if (!out.Commit(error)) FailSave(error);

    // MuPDF's incremental state now describes the file just written: later
    // saves are full ones.
    if (incremental) doc.savedOnce = true;
    if (ownFile) {
        doc.needsSave = false;
        doc.savedOnce = true;
        doc.onDisk = out.Written();
        NoteSaved(doc);
    }
}

}  // namespace hostapp::pdf
