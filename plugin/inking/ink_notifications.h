// Host notifications the ink capture and the ink pool react to.
#pragma once

#include "sdk/types.h"

namespace scribova {

// Selectors 14 and 95: a page view is about to change or to stop being active.
// Writes pooled ink while drawing of that view is suspended.
void OnPageViewNotification(AVPageView pageView, void* clientData);
// Selectors 32 and 57: a document is about to be saved or closed. Writes
// pooled ink.
void OnDocumentNotification(PDDoc doc, void* clientData);
// Selector 7: a document view is about to close. Drops its ink capture.
void OnDocViewWillClose(AVDoc doc, void* clientData);

}  // namespace scribova
