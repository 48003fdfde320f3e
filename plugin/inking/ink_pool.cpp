#include "plugin/inking/ink_pool.h"

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/inking/stroke_writer.h"
#include "plugin/settings/settings.h"

namespace scribova {

// Clears the live ink every capture still shows; defined with the capture
// list of the inking tool. Weak, so that the pool also links (and simply has
// no live ink to clear) in a build that carries no inking tool.
[[gnu::weak]] void DeleteLiveInkOfAllCaptures();

namespace {

std::vector<PooledStroke>& Pool() {
    static std::vector<PooledStroke> pool;
    return pool;
}

// Shows the host's wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { AVSysSetWaitCursor(true); }
    ~WaitCursor() {
        try {
            AVSysSetWaitCursor(false);
        } catch (const sdk::HostError&) {
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void WritePooledStroke(const PooledStroke& stroke) {
    CAcrobatDoc doc(stroke.doc);
    if (stroke.pageIndex < 0 || stroke.pageIndex >= doc.GetPageCount()) return;
    CAcrobatPage page;
    if (!doc.AcquirePage(page, stroke.pageIndex)) return;
    WriteStrokeToPage(page, ColorValueFromWindowsColor(stroke.colour), stroke.width, stroke.points, stroke.penId,
                      stroke.opacity);
}

}  // namespace

std::size_t PooledStrokeCount() { return Pool().size(); }

void AddToInkPool(AVPageView pageView, ASInt32 pageNumber, ASUns32 colour, double width, ASInt32 penId,
                  const std::vector<ASFixedPoint>& points, double opacity) {
    CaptureLock lock;
    if (!lock.acquired()) return;
    AVDoc view = AVPageViewGetAVDoc(pageView);
    PDDoc doc = view != nullptr ? AVDocGetPDDoc(view) : nullptr;
    if (doc == nullptr) return;
    Pool().push_back(PooledStroke{doc, pageNumber, colour, width, penId, points, opacity});
    PDDocSetFlags(doc, PDDocNeedsSave);
}

void FlushInkPool() {
    // A pool left over from a session that just turned pooling off is still
    // written: pooled strokes are the user's ink.
    if (Pool().empty()) return;
    WaitCursor wait;
    std::vector<PooledStroke> strokes = std::move(Pool());
    Pool().clear();
    for (const PooledStroke& stroke : strokes) {
        DURING
            WritePooledStroke(stroke);
        HANDLER
        END_HANDLER
    }
    if (&DeleteLiveInkOfAllCaptures != nullptr) DeleteLiveInkOfAllCaptures();
}

}  // namespace scribova
