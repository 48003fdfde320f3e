/*
 * Deletes highlight annotations from the pages of a document. RemoveTextHighlights asks the user
 * to confirm, then keeps a wait cursor up while RemoveHighlightsFromDocument walks the pages. A
 * host error caught by DURING/HANDLER ends the walk, and the function then returns false.
 */
#include "plugin/highlighting/remove_highlights.h"

#include <set>
#include <string>

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/highlighting/highlight_commands.h"
#include "plugin/host/calls.h"

namespace scribova::highlighting {

namespace {

constexpr const char* kConfirmText =
    "Are you sure you want to remove all text highlighting from the current document?";

// The wait cursor for as long as the object lives, also when a host error
// ends the work early.
class WaitCursor {
public:
    WaitCursor() { Set(true); }
    ~WaitCursor() { Set(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // A host error while the cursor is set is swallowed, so the destructor never raises one.
    static void Set(bool on) {
        DURING
            AVSysSetWaitCursor(on);
        HANDLER
        END_HANDLER
    }
};

}  // namespace

bool RemoveHighlightsFromDocument(CAcrobatDoc& doc) {
    const std::set<std::string> subtypes{"Highlight"};
    const std::set<std::string> intents{"InkHighlight"};
    const std::set<ASInt32> noObjects;
    bool completed = true;
    DURING
        const ASInt32 pages = doc.GetPageCount();
        for (ASInt32 p = 0; p < pages; ++p) {
            CAcrobatPage page;
            // A page that cannot be acquired is skipped.
            if (doc.AcquirePage(page, p)) page.RemoveAnnots(subtypes, intents, noObjects, true);
        }
    HANDLER
        completed = false;
    END_HANDLER
    return completed;
}

}  // namespace scribova::highlighting

namespace scribova {

void RemoveTextHighlights(void*) {
    if (!AVAlertConfirm(highlighting::kConfirmText)) return;
    CAcrobatDoc doc;
    // Declared after doc, so the cursor is reset before doc is destroyed. The function's result is
    // not used.
    highlighting::WaitCursor wait;
    highlighting::RemoveHighlightsFromDocument(doc);
}

}  // namespace scribova
