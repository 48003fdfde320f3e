// The "AcroView" table's document views and page views.
#include "hostapp/tables/impl.h"
#include "hostapp/view/views.h"

using namespace hostapp::view;

namespace hostimpl {

// CheckView validates the document; the page view stays owned by its record and only a raw pointer
// is returned.
AVPageView AVDocGetPageView(AVDoc doc) { return CheckView(doc).pageView.get(); }

PDDoc AVDocGetPDDoc(AVDoc doc) { return CheckView(doc).doc; }

AVWindow AVDocGetAVWindow(AVDoc doc) { return CheckView(doc).window; }

AVDoc AVPageViewGetAVDoc(AVPageView pageView) { return CheckPageView(pageView).owner; }

ASInt32 AVPageViewGetPageNum(AVPageView pageView) { return CheckPageView(pageView).page; }

// Setters pass the handle on unchecked; validation is left to the view functions.
void AVPageViewGoTo(AVPageView pageView, ASInt32 page) { ShowPage(pageView, page); }

// Zoom is kept as a double and crosses this table as fixed point, so a value read back carries
// fixed-point precision.
ASFixed AVPageViewGetZoom(AVPageView pageView) { return FloatToFixed(CheckPageView(pageView).zoom); }

void AVPageViewZoomTo(AVPageView pageView, ASFixed zoom) { SetZoom(pageView, FixedToFloat(zoom)); }

ASInt32 AVPageViewGetRotate(AVPageView pageView) { return CheckPageView(pageView).rotation; }

void AVPageViewSetRotate(AVPageView pageView, ASInt32 rotation) { SetRotation(pageView, rotation); }

ASInt32 AVPageViewGetLayoutMode(AVPageView pageView) { return CheckPageView(pageView).layout; }

void AVPageViewSetLayoutMode(AVPageView pageView, ASInt32 layout) { SetLayout(pageView, layout); }

ASInt32 AVPageViewGetFirstVisiblePageNum(AVPageView pageView) { return FirstVisiblePage(pageView); }

ASInt32 AVPageViewGetLastVisiblePageNum(AVPageView pageView) { return LastVisiblePage(pageView); }

void AVPageViewGetDevOriginOffset(AVPageView pageView, AVDevCoord* x, AVDevCoord* y) {
    // Both outputs are required because DeviceOriginOffset writes through references.
    if (x == nullptr || y == nullptr) ASRaise(genErrBadParm);
    DeviceOriginOffset(pageView, *x, *y);
}

// The page is chosen from the point itself; AVPageViewDevicePointToPageNum below takes the page
// from the caller.
void AVPageViewDevicePointToPage(AVPageView pageView, AVDevCoord x, AVDevCoord y, ASFixedPoint* point) {
    if (point == nullptr) ASRaise(genErrBadParm);
    *point = DeviceToPage(pageView, x, y);
}

ASInt32 AVPageViewGetPageNumAtDevicePoint(AVPageView pageView, AVDevCoord x, AVDevCoord y) {
    return PageAtDevicePoint(pageView, x, y);
}

void AVPageViewDevicePointToPageNum(AVPageView pageView, ASInt32 page, AVDevCoord x, AVDevCoord y,
                                    ASFixedPoint* point) {
    if (point == nullptr) ASRaise(genErrBadParm);
    *point = DeviceToPageOf(pageView, page, x, y);
}

void AVPageViewPointToDevice(AVPageView pageView, const ASFixedPoint* point, AVDevCoord* x, AVDevCoord* y) {
    if (point == nullptr || x == nullptr || y == nullptr) ASRaise(genErrBadParm);
    PageToDevice(pageView, *point, *x, *y);
}

void AVPageViewDeviceRectToPage(AVPageView pageView, const AVDevRect* device, ASFixedRect* page) {
    if (device == nullptr || page == nullptr) ASRaise(genErrBadParm);
    *page = DeviceRectToPage(pageView, *device);
}

void AVPageViewRectToDevice(AVPageView pageView, const ASFixedRect* page, AVDevRect* device) {
    // Both rectangles are required before converting.
    if (device == nullptr || page == nullptr) ASRaise(genErrBadParm);
    *device = PageRectToDevice(pageView, *page);
}

void AVPageViewInvalidateRect(AVPageView pageView, const AVDevRect* rect) { Invalidate(pageView, rect); }

void AVPageViewDrawNow(AVPageView pageView) { DrawNow(pageView); }

void AVPageViewSuspendOffscreenDrawing(AVPageView pageView) { SuspendDrawing(pageView); }

void AVPageViewResumeOffscreenDrawing(AVPageView pageView) { ResumeDrawing(pageView); }

void AVPageViewGetAperture(AVPageView pageView, AVDevRect* rect) {
    if (rect == nullptr) ASRaise(genErrBadParm);
    // The aperture is view-local: it spans from 0,0 to the record's width and height, e.g. a view
    // of width 800 and height 600 gives 0,0 to 800,600.
    const AVPageViewRec_& pv = CheckPageView(pageView);
    *rect = AVDevRect{0, 0, pv.width, pv.height};
}

}  // namespace hostimpl
