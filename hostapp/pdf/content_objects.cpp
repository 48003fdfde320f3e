// Lifetime of page-content objects: their destruction, the live set that
// tells a live handle from a stale one, and reference counting.
#include "hostapp/pdf/content.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

PDEElementRec_::~PDEElementRec_() {
    fz_context* ctx = hostapp::pdf::Ctx();
    pdf_drop_obj(ctx, props);
    pdf_drop_obj(ctx, innerResources);
    if (inner != nullptr) hostapp::pdf::Release(inner);
    hostapp::pdf::Release(gstate.fill.space);
    hostapp::pdf::Release(gstate.stroke.space);
    hostapp::pdf::Release(gstate.extGState);
    for (PDETextRun& run : runs) {
        hostapp::pdf::Release(run.font);
        hostapp::pdf::Release(run.gstate.fill.space);
        hostapp::pdf::Release(run.gstate.stroke.space);
        hostapp::pdf::Release(run.gstate.extGState);
    }
}

PDEContentRec_::~PDEContentRec_() {
    for (PDEElement e : elements) hostapp::pdf::Release(e);
    fz_context* ctx = hostapp::pdf::Ctx();
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, contentsObj);
    pdf_drop_obj(ctx, resources);
}

int PDEColorSpaceRec_::Components() const {
    if (family == "DeviceRGB") return 3;
    if (family == "DeviceCMYK") return 4;
    return 1;
}

namespace hostapp::pdf {
namespace {

std::unordered_set<const PDEObjectRec_*>& LiveObjects() {
    static std::unordered_set<const PDEObjectRec_*> live;
    return live;
}

}  // namespace

void Track(PDEObjectRec_* obj) { LiveObjects().insert(obj); }
bool IsLive(const PDEObjectRec_* obj) { return obj != nullptr && LiveObjects().count(obj) != 0; }

void Retain(PDEObjectRec_* obj) {
    if (obj != nullptr) ++obj->refs;
}

void Release(PDEObjectRec_* obj) {
    if (obj == nullptr) return;
    if (!IsLive(obj)) {
        // Released twice, or never made here: a reference count is wrong
        // somewhere, and following the pointer would touch freed memory.
        if constexpr (kStrayReleaseAborts) {
            std::fprintf(stderr, "scribova-host: release of a page-content object that is not live (%p)\n",
                         static_cast<const void*>(obj));
            std::abort();
        }
        return;
    }
    if (--obj->refs <= 0) {
        LiveObjects().erase(obj);
        delete obj;
    }
}

}  // namespace hostapp::pdf
