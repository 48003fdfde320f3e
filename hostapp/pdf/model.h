// The host's document model: thin records over MuPDF objects. Every handle
// the host hands out (pages, annotations, stored objects) is owned by its
// document and lives until the document closes, so a plug-in can never hold
// a dangling one while the document is open. Every change goes into the
// MuPDF document, so saving writes exactly what was done.
#pragma once

#include <filesystem>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostapp/core/safe_write.h"
#include "hostapp/pdf/engine.h"
#include "sdk/pdtypes.h"
#include "sdk/types.h"

struct CosDocRec_ {
    PDDocRec_* doc = nullptr;
};

// Where a handle's object sits inside an indirect object of the file: kept
// while the parsed object is let go (ReleaseParsedObjects), so that the
// handle finds the object again when next used.
struct CosObjPlace {
    struct Step {
        std::string key;   // a dictionary's entry, or
        int index = -1;    // an array's (when key is empty)
    };
    int num = 0;               // the indirect object
    std::vector<Step> steps;   // from there to the handle's object
};

struct CosObjRec_ {
    PDDocRec_* doc = nullptr;
    pdf_obj* obj = nullptr;   // kept; may be an indirect reference; null while let go (read through Unwrap)
    std::unique_ptr<CosObjPlace> away;   // set while let go
};

// Indirect objects are held by reference (resolved anew on each use):
// MuPDF may replace the dictionary behind an object number.
struct PDPageRec_ {
    PDDocRec_* doc = nullptr;
    pdf_obj* obj = nullptr;   // reference to the page dictionary, kept
    int acquisitions = 0;     // outstanding PDDocAcquirePage calls
    mutable int lastNumber = -1;   // where the page was last found; checked before use
};

struct PDAnnotRec_ {
    PDDocRec_* doc = nullptr;
    pdf_obj* obj = nullptr;   // reference to the annotation dictionary, kept
    bool needsAppearance = false;
};

struct PDEContentRec_;   // page content (hostapp/pdf/content.h)
namespace hostapp::pdf {
class DocHistory;        // hostapp/pdf/history.h
}

struct PDDocRec_ {
    PDDocRec_() = default;
    PDDocRec_(const PDDocRec_&) = delete;
    PDDocRec_& operator=(const PDDocRec_&) = delete;
    ~PDDocRec_();

    pdf_document* doc = nullptr;
    std::filesystem::path path;
    bool needsSave = false;
    unsigned generation = 0;           // counts changes, so views know when to measure pages again
    unsigned flagChanges = 0;          // of those, the ones that only set the needs-save flag (nothing drawn changed)
    // Of those, changes that may reach past what their writer invalidated (a
    // page's content rewritten, an annotation taken off a page): views redraw
    // the whole of the pages they show.
    unsigned pageWideChanges = 0;
    // Changes that may move or resize pages (the page tree, a page's boxes or
    // rotation): views measure their layout again after one.
    unsigned pageShapeChanges = 0;
    // Damaged when it opened (MuPDF repaired it or warned about it, or the
    // host mended it): saved in full, never appended to the damaged file.
    bool repaired = false;
    int unreadableObjects = 0;         // of a damaged file, objects no reader can parse: left out
    bool ownerUnlocked = false;        // opened with the owner password: every permission
    bool savedOnce = false;            // saved before: later saves are full ones
    std::string password;              // what opened it, to read a saved copy back
    // Why a change could not be written into the document (empty when all
    // were): saving then fails with this, rather than drop the change silently.
    std::string unwritten;
    std::vector<std::string> openWarnings;
    // The file as it was when opened or last saved here: a save in place
    // refuses to overwrite what another program has put there since.
    hostapp::FileIdentity onDisk;
    CosDocRec_ cos;
    // Object handles live here until the document closes; handles of objects
    // read from the document are found again by object, so reading the same
    // entry over and over does not grow the store.
    std::deque<CosObjRec_> objectStore;
    std::unordered_map<pdf_obj*, CosObjRec_*> objects;
    // Handles of numbers found inside other objects, one per value (see
    // WrapNumber): reading every coordinate of a long document's ink must not
    // keep a handle, and the number with it, for each one.
    std::unordered_map<std::uint64_t, CosObjRec_*> numbers;
    // Keyed by object number, or by address for a direct object (negative).
    std::map<std::int64_t, std::unique_ptr<PDPageRec_>> pages;
    std::map<std::int64_t, std::unique_ptr<PDAnnotRec_>> annots;
    std::map<pdf_obj*, PDEContentRec_*> contents;   // held page content, by page object
    // Of those, pages whose content nobody holds any more and that has no
    // unwritten change, oldest first: only the newest few are kept parsed.
    std::deque<pdf_obj*> idleContents;
    // Appearance streams shared by plain highlights: object number by colour and opacity.
    std::map<std::string, int> sharedAppearances;
    // Annotations marked as needing an appearance, in the order they were marked.
    std::vector<PDAnnotRec_*> appearanceQueue;
    std::unique_ptr<hostapp::pdf::DocHistory> history;
    // Every page's entry in the page tree, in page order (an array this
    // record owns), while the tree is known not to have changed; null when
    // pages are found by walking the tree.
    pdf_obj* pageMap = nullptr;
    int pagesLeftSinceRelease = 0;     // see NotePageLeft
};

namespace hostapp::pdf {

// Opens a PDF file. Raises fileErrNotFound, pdErrNeedPassword (encrypted and
// the password, if any was given, is neither the user nor the owner password) or pdErrBadDoc (not a PDF, damaged beyond
// repair, no pages). A repaired file opens, with its warnings kept.
PDDoc OpenDocument(const std::filesystem::path& path, const std::string& password = {});
// What the user is told about a document that was damaged when it opened
// (with the path, what was wrong, and that saving writes it whole); empty
// for a sound one.
std::string DamageNotice(const PDDocRec_& doc);
// Closes and frees a document and every handle it handed out. Sends nothing:
// callers send the will-close notification first.
void CloseDocument(PDDoc doc);
bool IsOpenDocument(PDDoc doc);
// Writes the document atomically (beside the target, then renamed), in place
// when target is empty. Incremental when the file allows it and was not
// damaged, a full save otherwise. The file written is read back before it
// replaces the target. Refuses a read-only target ("PATH is read-only"), and
// in place a file that another program has replaced or rewritten since the
// document was opened or last saved here. Raises pdErrSaveFailed and leaves
// the target untouched on failure; ErrorDetail() then says what failed, with
// the path (and, for a refusal, that Save As keeps the work).
void SaveDocument(PDDoc doc, const std::filesystem::path& target);

// What the host has to say about the error a document operation raised last,
// beyond its code (a save that failed, with the path and the reason; page
// content that cannot be read, and why); empty when nothing.
const std::string& ErrorDetail();
void SetErrorDetail(const std::string& text);

PDDocRec_& CheckDoc(PDDoc doc);
PDPageRec_& CheckPage(PDPage page);
PDAnnotRec_& CheckAnnot(PDAnnot annot);

// The handle of an object of a document (null object: null handle).
CosObj WrapObj(PDDocRec_& doc, pdf_obj* obj);
// The handle of an object just made, which no other handle can name yet.
CosObj WrapNewObj(PDDocRec_& doc, pdf_obj* obj);
// The handle's object; an object let go is read again from its place (null
// when that place no longer holds one).
pdf_obj* Unwrap(CosObj obj);
// The handle of a number that is not an object of its own (an array's or a
// dictionary's entry): one per value and kind, as numbers cannot be changed
// in place and compare by value. Null when obj is not such a number.
CosObj WrapNumber(PDDocRec_& doc, pdf_obj* obj);
PDAnnot WrapAnnot(PDDocRec_& doc, pdf_obj* dict);
PDPage WrapPage(PDDocRec_& doc, pdf_obj* pageObj);

int PageNumber(const PDPageRec_& page);   // -1 once the page left the document
// Inside a guard: the object number of an indirect object given by reference
// or by its resolved dictionary/array/stream; 0 for a direct object.
int IndirectNumber(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
// Inside a guard: the number of a page given by reference or dictionary, or -1.
int LookupPageNumber(fz_context* ctx, pdf_document* doc, pdf_obj* pageObj);
int PageCount(PDDocRec_& doc);
pdf_obj* PageObject(PDDocRec_& doc, int number);   // raises pdErrBadPageNumber
// Lets go of the page tree's map (pages are then found by walking the tree
// until the map is made again). Called before anything that may change the
// page tree: pages inserted, a page tree node or its Kids edited, a save.
void ForgetPageTreeMap(PDDocRec_& doc);
// The page's effective boxes in user space, rotation in 0/90/180/270.
fz_rect PageMediaBox(const PDPageRec_& page);
fz_rect PageCropBox(const PDPageRec_& page);
int PageRotation(const PDPageRec_& page);

// Appearance streams for annotations the host or plug-in wrote or changed.
void MarkNeedsAppearance(PDAnnotRec_& annot);
// The same for an annotation not yet on a page (nothing drawn changed).
void QueueAppearance(PDAnnotRec_& annot);
enum class AppearanceScope {
    Queued,      // the annotations marked as needing one
    QueuedAndNew,   // those, and every annotation handed out that was made
                    // since the document opened and has none
};
// likelyPage: where the annotations that need one are expected (looked at
// first); -1: where the first of them says it is. Annotations that came
// from the file keep having no appearance unless they were changed: saving
// a document does not redraw what it did not change.
void SynthesizeAppearances(PDDocRec_& doc, int likelyPage = 0,
                           AppearanceScope scope = AppearanceScope::QueuedAndNew);
// Draws one annotation's (or widget's) appearance now, keeping its /Rect.
void SynthesizeAnnot(PDDocRec_& doc, pdf_obj* annot);

void MarkChanged(PDDocRec_& doc);

// Lets go of objects MuPDF parsed from the document's file and keeps parsed
// (they are read again when next needed), where nothing is lost: objects of
// the file's own sections, unchanged, that nothing but MuPDF's table and the
// host's handles refers to. Handles into them are let go with them and find
// them again by place. Objects changed since the document opened (they exist
// nowhere but in memory) are never touched; nor is anything of a document
// that was repaired, as repairing changes objects in place. Answers how many
// objects were let go.
int ReleaseParsedObjects(PDDocRec_& doc);
// Called when a page is left: every few pages, ReleaseParsedObjects.
void NotePageLeft(PDDocRec_& doc);

}  // namespace hostapp::pdf
