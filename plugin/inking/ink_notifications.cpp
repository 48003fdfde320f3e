// The ink pool's host notification handlers: pooled strokes are written
// before a page view changes or stops being active, and before a document
// is saved or closed.
#include "plugin/inking/ink_notifications.h"

#include "plugin/host/calls.h"
#include "plugin/inking/stroke_conversion.h"

namespace scribova {

void OnPageViewNotification(AVPageView pageView, void*) {
    if (pageView == nullptr) {
        FlushInkPool();
        return;
    }
    AVPageViewSuspendOffscreenDrawing(pageView);
    try {
        FlushInkPool();
    } catch (...) {
        AVPageViewResumeOffscreenDrawing(pageView);
        throw;
    }
    AVPageViewResumeOffscreenDrawing(pageView);
}

void OnDocumentNotification(PDDoc, void*) { FlushInkPool(); }

}  // namespace scribova
