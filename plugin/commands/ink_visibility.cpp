/*
 * Each of the six commands is a call to SetInkVisibility with fixed flags. SetInkVisibility
 * flushes pooled ink and resolves the pen's present colour. It then walks the pages from the first
 * to the last visible one in the active page view, handing each page it can acquire to
 * CAcrobatPage::SetInkFlags.
 */
#include "plugin/commands/ink_visibility.h"

#include <cstdint>

#include "plugin/commands/page_commands.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/color_value.h"
#include "plugin/host/calls.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/settings/settings.h"

namespace scribova {
namespace {

// The client data carries a pen id as a pointer-sized integer; it is narrowed back to ASInt32.
ASInt32 PenIdOf(void* clientData) { return static_cast<ASInt32>(reinterpret_cast<std::intptr_t>(clientData)); }

}  // namespace

void SetInkVisibility(InkColourMode mode, ASInt32 penId, bool visible, bool locked, bool changeVisibility,
                      bool changeLock) {
    FlushInkPool();

    // The pen's colour as it is now: ink written before a colour change
    // counts as another colour.
    ColorValue colour;
    // With kAllInk the colour stays default-constructed and no pen lookup happens.
    if (mode != kAllInk) colour = ColorValueFromWindowsColor(GetPenColor(penId));

    CAcrobatDoc doc;
    AVDoc docView = AVAppGetActiveDoc();
    if (!doc.IsValid() || docView == nullptr) return;
    AVPageView pageView = AVDocGetPageView(docView);
    if (pageView == nullptr) return;

    const ASInt32 first = AVPageViewGetFirstVisiblePageNum(pageView);
    const ASInt32 last = AVPageViewGetLastVisiblePageNum(pageView);
    const ASAtom ink = ASAtomFromString("Ink");
    // Inclusive: a view showing pages 3 to 5 visits three pages; pages that cannot be acquired are
    // skipped.
    for (ASInt32 pageNumber = first; pageNumber <= last; ++pageNumber) {
        CAcrobatPage page;
        if (!doc.AcquirePage(page, pageNumber)) continue;
        page.SetInkFlags(ink, colour, mode, visible, locked, changeVisibility, changeLock);
    }
}

void ShowOnlyInkColor(void* penId) {
    SetInkVisibility(kThisColourAgainstTheRest, PenIdOf(penId), /*visible=*/true, /*locked=*/false,
                     /*changeVisibility=*/true, /*changeLock=*/false);
}

void ShowAllInk(void*) { SetInkVisibility(kAllInk, 0, true, false, true, false); }

void HideAllInk(void*) { SetInkVisibility(kAllInk, 0, false, false, true, false); }

// Visibility is not changed here, so the visible argument has no effect; only the lock state
// changes.
void UnlockOnlyInkColor(void* penId) {
    SetInkVisibility(kThisColourAgainstTheRest, PenIdOf(penId), /*visible=*/false, /*locked=*/false,
                     /*changeVisibility=*/false, /*changeLock=*/true);
}

void UnlockAllInk(void*) { SetInkVisibility(kAllInk, 0, false, false, false, true); }

// Locks all Ink annotations on the visible pages without touching whether they are hidden.
void LockAllInk(void*) { SetInkVisibility(kAllInk, 0, false, true, false, true); }

}  // namespace scribova
