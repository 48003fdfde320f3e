/*
 * Keeps every open document view, each owning one page view, and lays out that view's pages as a
 * single page, a continuous column or facing pairs, with a fixed gap around them. Page sizes come
 * from the crop box, the page's rotation plus the view's, and the zoom. Page positions feed the
 * conversions between a page's user space and device space. Setters of page, zoom, rotation,
 * layout and scroll validate their argument, return early when nothing changes and otherwise send
 * the will-change notice before storing. Handles are raw pointers into the owned records, found by
 * a linear search; a handle not in the list raises avErrNoView.
 */
#include "hostapp/view/views.h"

#include <algorithm>
#include <cmath>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/application.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/windows.h"
#include "hostapp/pdf/model.h"
#include "platform/win/window.h"

namespace hostapp::view {
namespace {

constexpr double kGap = 10.0;   // pixels between pages and around them

// Owns every view record; AVDoc and AVPageView handles are raw pointers into these and mean
// nothing once their record is erased.
std::vector<std::unique_ptr<AVDocRec_>>& Views() {
    static std::vector<std::unique_ptr<AVDocRec_>> views;
    return views;
}

// One page as the view lays it out.
struct PageGeometry {
    fz_rect crop;       // user space
    int rotation = 0;   // page rotation plus view rotation
    double width = 0;   // device size after rotation and zoom
    double height = 0;
};

// Example: a 612 by 792 crop turned 90 degrees at zoom 2 lays out 1584 wide and 1224 high, because
// width and height swap for 90 and 270.
PageGeometry Geometry(AVPageViewRec_& pv, int page) {
    PDDocRec_& doc = pdf::CheckDoc(CheckView(pv.owner).doc);
    PDPage handle = pdf::WrapPage(doc, pdf::PageObject(doc, page));
    PageGeometry g;
    g.crop = pdf::PageCropBox(*handle);
    g.rotation = (pdf::PageRotation(*handle) + pv.rotation) % 360;
    const double w = g.crop.x1 - g.crop.x0, h = g.crop.y1 - g.crop.y0;
    const bool sideways = g.rotation == 90 || g.rotation == 270;
    g.width = (sideways ? h : w) * pv.zoom;
    g.height = (sideways ? w : h) * pv.zoom;
    return g;
}

int PageCount(AVPageViewRec_& pv) { return pdf::PageCount(pdf::CheckDoc(CheckView(pv.owner).doc)); }

// The top of every page in a continuous layout, measured again only when the
// zoom, the rotation or the document changed.
const std::vector<double>& ContinuousTops(AVPageViewRec_& pv) {
    PDDocRec_& doc = pdf::CheckDoc(CheckView(pv.owner).doc);
    const int count = pdf::PageCount(doc);
    // The size test (count plus one) also makes it measure again whenever the page count differs
    // from the cached list.
    if (pv.measuredGeneration == doc.generation && pv.measuredZoom == pv.zoom && pv.measuredRotation == pv.rotation &&
        pv.tops.size() == static_cast<size_t>(count) + 1)
        return pv.tops;
    // tops[i] is the top of page i, and the last entry is the bottom of the last page plus a gap:
    // two pages 792 high at zoom 1 give 10, 812, 1614.
    pv.tops.assign(1, kGap);
    for (int i = 0; i < count; ++i) pv.tops.push_back(pv.tops.back() + Geometry(pv, i).height + kGap);
    pv.measuredGeneration = doc.generation;
    pv.measuredZoom = pv.zoom;
    pv.measuredRotation = pv.rotation;
    return pv.tops;
}

// Top-left corner of a page in device space.
void PagePosition(AVPageViewRec_& pv, int page, double& x, double& y) {
    x = kGap;
    y = kGap;
    // Single pages and even facing pages sit at (kGap, kGap), an odd facing page sits right of its
    // left partner, and only the continuous layout moves pages down.
    if (pv.layout == kAVLayoutContinuous) {
        const std::vector<double>& tops = ContinuousTops(pv);
        if (page >= 0 && static_cast<size_t>(page) < tops.size()) y = tops[static_cast<size_t>(page)];
    } else if (pv.layout == kAVLayoutFacing && page % 2 == 1) {
        x += Geometry(pv, page - 1).width + kGap;
    }
}

// The viewport origin in layout space. In the continuous layout scroll is relative to the shown
// page: with page 1 at top 812, scrollY 0 gives origin 802, its top less one gap.
void Offset(AVPageViewRec_& pv, double& x, double& y) {
    x = pv.scrollX;
    y = pv.scrollY;
    if (pv.layout == kAVLayoutContinuous) {
        double px = 0, py = 0;
        PagePosition(pv, pv.page, px, py);
        y += py - kGap;
    }
}

// Rounds halves toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
AVDevCoord Round(double v) { return static_cast<AVDevCoord>(std::floor(v + 0.5)); }

void NotifyWillChange(AVPageViewRec_& pv) { SendNotification(kNotifyPageViewWillChange, &pv); }

// Builds the pane, the scroller, a zero-height toolbar strip and the page view inside the
// scroller, and answers the page view's window, which the record keeps for later moves and
// invalidation.
win::HWND MakeViewWindows(AVWindow window, int width, int height) {
    win::HWND frame = WindowHandle(window);
    win::CreateWindow("AVNavigationPane", frame, win::FALSE, win::RECT{0, 0, 200, height});
    win::HWND scroller = win::CreateWindow("AVScrollView", frame, win::TRUE, win::RECT{0, 0, width, height});
    win::CreateWindow("AVToolbarStrip", scroller, win::TRUE, win::RECT{0, 0, width, 0});
    return win::CreateWindow("AVPageView", scroller, win::TRUE, win::RECT{0, 0, width, height});
}

// Views still open at quit are closed the way a user closes them, before the
// plug-ins unload, so that they hear of it (and write what they still hold).
void CloseViewsAtQuit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Clears the flag when the hook runs, so a view opened after that registers the hook again.
    AddQuitHook([] {
        registered = false;
        CloseAllDocViews();
    });
}

}  // namespace

AVDocRec_& CheckView(AVDoc view) {
    for (auto& v : Views())
        if (v.get() == view) return *v;
    ASRaise(avErrNoView);
}

// Accepts a page view only when some listed view owns it.
AVPageViewRec_& CheckPageView(AVPageView pageView) {
    for (auto& v : Views())
        if (v->pageView.get() == pageView) return *pageView;
    ASRaise(avErrNoView);
}

std::vector<AVDoc> DocViews() {
    std::vector<AVDoc> out;
    for (auto& v : Views()) out.push_back(v.get());
    return out;
}

// A null view is allowed and leaves no view active. The old active view's page view hears it will
// deactivate before the switch; nothing is sent when the view is already active.
void ActivateDocView(AVDoc view) {
    if (view != nullptr) CheckView(view);
    AVDoc current = ActiveDocView();
    if (current == view) return;
    for (auto& v : Views())
        if (v.get() == current) SendNotification(kNotifyPageViewWillDeactivate, v->pageView.get());
    SetActiveDocView(view);
}

AVDoc OpenDocView(const std::filesystem::path& file, const std::string& password) {
    PDDoc doc = pdf::OpenDocument(file, password);
    auto rec = std::make_unique<AVDocRec_>();
    rec->doc = doc;
    rec->window = NewDocWindow(file.filename().string());
    rec->pageView = std::make_unique<AVPageViewRec_>();
    rec->pageView->owner = rec.get();
    rec->pageView->window = MakeViewWindows(rec->window, rec->pageView->width, rec->pageView->height);
    AVDoc view = rec.get();
    // Stored before activation, since ActivateDocView checks the handle against this list.
    Views().push_back(std::move(rec));
    CloseViewsAtQuit();
    ActivateDocView(view);
    // A damaged file is opened repaired; the user is told before working on it.
    if (const std::string notice = pdf::DamageNotice(*doc); !notice.empty()) AlertNote(notice);
    return view;
}

void CloseDocView(AVDoc view) {
    AVDocRec_& rec = CheckView(view);
    // The deactivate, view-close and document-close notices go out while the record, window and
    // document still exist; the selection store drops this view's selection on the view-close
    // notice.
    if (ActiveDocView() == view) SendNotification(kNotifyPageViewWillDeactivate, rec.pageView.get());
    SendNotification(kNotifyAVDocWillClose, view);
    SendNotification(kNotifyPDDocWillClose, rec.doc);
    DestroyDocWindow(rec.window);
    if (pdf::IsOpenDocument(rec.doc)) pdf::CloseDocument(rec.doc);
    auto& views = Views();
    // rec is gone after this erase, so the test below uses only the handle's value; the most
    // recently opened remaining view becomes active.
    views.erase(std::find_if(views.begin(), views.end(), [&](auto& v) { return v.get() == view; }));
    if (ActiveDocView() == view) SetActiveDocView(views.empty() ? nullptr : views.back().get());
}

// Re-reads the list on each pass because CloseDocView erases from it.
void CloseAllDocViews() {
    while (!Views().empty()) CloseDocView(Views().back().get());
}

void ShowPage(AVPageView pageView, ASInt32 page) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (page < 0 || page >= PageCount(pv)) ASRaise(pdErrBadPageNumber);
    if (page == pv.page) return;
    NotifyWillChange(pv);
    pv.page = page;
    // Scroll resets so the new page shows from its top-left corner.
    pv.scrollX = pv.scrollY = 0;
}

void SetZoom(AVPageView pageView, double zoom) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    // The negated range test also rejects NaN, which fails every comparison.
    if (!(zoom >= 0.01 && zoom <= 64.0)) ASRaise(genErrBadParm);
    if (zoom == pv.zoom) return;
    NotifyWillChange(pv);
    pv.zoom = zoom;
}

void SetRotation(AVPageView pageView, ASInt32 rotation) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (rotation % 90 != 0) ASRaise(genErrBadParm);
    // Normalises any multiple of 90 to 0..270: -90 gives 270 and 450 gives 90.
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation == pv.rotation) return;
    NotifyWillChange(pv);
    pv.rotation = rotation;
}

void SetLayout(AVPageView pageView, ASInt32 layout) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (layout < kAVLayoutSinglePage || layout > kAVLayoutFacing) ASRaise(genErrBadParm);
    if (layout == pv.layout) return;
    NotifyWillChange(pv);
    pv.layout = layout;
}

// Changes no layout value, so no will-change notice is sent; only the window is resized.
void SetViewportSize(AVPageView pageView, ASInt32 width, ASInt32 height) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (width <= 0 || height <= 0 || width > 100000 || height > 100000) ASRaise(genErrBadParm);
    pv.width = width;
    pv.height = height;
    win::MoveWindow(pv.window, 0, 0, width, height, win::FALSE);
}

void SetScroll(AVPageView pageView, double x, double y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (!(std::fabs(x) <= 100000 && std::fabs(y) <= 100000)) ASRaise(genErrBadParm);
    if (x == pv.scrollX && y == pv.scrollY) return;
    NotifyWillChange(pv);
    pv.scrollX = x;
    pv.scrollY = y;
}

// Answers a zoom without applying it. Example: viewport 800 by 600, upright page 612 by 792:
// across 780/612 ≈ 1.27, down 580/792 ≈ 0.73, so the whole page gives 0.73. The result is clamped
// to what SetZoom accepts.
double FitZoom(AVPageView pageView, bool wholePage) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    const PageGeometry g = Geometry(pv, pv.page);
    const double width = g.width / pv.zoom, height = g.height / pv.zoom;   // at zoom 1
    if (width <= 0 || height <= 0) ASRaise(genErrBadParm);
    const double across = (pv.width - 2 * kGap) / width;
    const double zoom = wholePage ? std::min(across, (pv.height - 2 * kGap) / height) : across;
    return std::clamp(zoom, 0.01, 64.0);
}

ASInt32 FirstVisiblePage(AVPageView pageView) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    // A facing pair starts at its even page: page 5 shows from page 4.
    return pv.layout == kAVLayoutFacing ? pv.page - pv.page % 2 : pv.page;
}

ASInt32 LastVisiblePage(AVPageView pageView) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    const int count = PageCount(pv);
    // Capped at the last page, so the final even page of an odd count stands alone.
    if (pv.layout == kAVLayoutFacing) return std::min(pv.page - pv.page % 2 + 1, count - 1);
    if (pv.layout == kAVLayoutSinglePage) return pv.page;
    // Continuous: every page whose top lies above the viewport's bottom.
    double ox = 0, oy = 0;
    Offset(pv, ox, oy);
    const double bottom = oy + pv.height;
    const std::vector<double>& tops = ContinuousTops(pv);
    int last = pv.page;
    // tops holds count+1 entries, so every index read here is in range.
    for (int i = pv.page + 1; i < count && tops[static_cast<size_t>(i)] < bottom; ++i) last = i;
    return last;
}

void DeviceOriginOffset(AVPageView pageView, AVDevCoord& x, AVDevCoord& y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    double ox = 0, oy = 0;
    Offset(pv, ox, oy);
    x = Round(ox);
    y = Round(oy);
}

namespace {

// A page's user space to device space and back, as doubles.
void UserToDevice(AVPageViewRec_& pv, int page, double ux, double uy, double& dx, double& dy) {
    const PageGeometry g = Geometry(pv, page);
    double px = 0, py = 0;
    PagePosition(pv, page, px, py);
    const double w = g.crop.x1 - g.crop.x0, h = g.crop.y1 - g.crop.y0;
    // Measured from the crop's top-left with y growing downward, as device space grows.
    const double u = ux - g.crop.x0, v = g.crop.y1 - uy;   // from the top-left, y down
    double rx = u, ry = v;
    switch (g.rotation) {
        // Example, crop 612 by 792 turned 90: the user top-left (0, 792) gives u=0, v=0, then
        // rx=792, ry=0, so it lands at the top-right of the page's device box.
        case 90: rx = h - v, ry = u; break;
        case 180: rx = w - u, ry = h - v; break;
        case 270: rx = v, ry = w - u; break;
        default: break;
    }
    dx = px + rx * pv.zoom;
    dy = py + ry * pv.zoom;
}

void DeviceToUser(AVPageViewRec_& pv, int page, double dx, double dy, double& ux, double& uy) {
    const PageGeometry g = Geometry(pv, page);
    double px = 0, py = 0;
    PagePosition(pv, page, px, py);
    const double w = g.crop.x1 - g.crop.x0, h = g.crop.y1 - g.crop.y0;
    const double rx = (dx - px) / pv.zoom, ry = (dy - py) / pv.zoom;
    double u = rx, v = ry;
    // Reverses the turns of UserToDevice: rx=792, ry=0 at 90 gives back u=0, v=0, which is the
    // point (0, 792).
    switch (g.rotation) {
        case 90: u = ry, v = h - rx; break;
        case 180: u = w - rx, v = h - ry; break;
        case 270: u = w - ry, v = rx; break;
        default: break;
    }
    ux = g.crop.x0 + u;
    uy = g.crop.y1 - v;
}

}  // namespace

ASFixedPoint DeviceToPage(AVPageView pageView, AVDevCoord x, AVDevCoord y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    double ux = 0, uy = 0;
    // Always uses the view's current page, even where the point lies over another page of a
    // continuous or facing layout.
    DeviceToUser(pv, pv.page, x, y, ux, uy);
    return ASFixedPoint{FloatToFixed(ux), FloatToFixed(uy)};
}

ASFixedPoint DeviceToPageOf(AVPageView pageView, ASInt32 page, AVDevCoord x, AVDevCoord y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (page < 0 || page >= PageCount(pv)) ASRaise(pdErrBadPageNumber);
    double ux = 0, uy = 0;
    DeviceToUser(pv, page, x, y, ux, uy);
    return ASFixedPoint{FloatToFixed(ux), FloatToFixed(uy)};
}

ASInt32 PageAtDevicePoint(AVPageView pageView, AVDevCoord x, AVDevCoord y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    for (ASInt32 page = FirstVisiblePage(pageView), last = LastVisiblePage(pageView); page <= last; ++page) {
        double px = 0, py = 0;
        PagePosition(pv, page, px, py);
        const PageGeometry g = Geometry(pv, page);
        // Half-open bounds, in layout space as PagePosition gives it; a point in a gap or beyond
        // the visible pages gives -1.
        if (x >= px && x < px + g.width && y >= py && y < py + g.height) return page;
    }
    return -1;
}

void PagePointToDevice(AVPageView pageView, double ux, double uy, double& dx, double& dy) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    UserToDevice(pv, pv.page, ux, uy, dx, dy);
}

void PageToDevice(AVPageView pageView, const ASFixedPoint& p, AVDevCoord& x, AVDevCoord& y) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    double dx = 0, dy = 0;
    UserToDevice(pv, pv.page, FixedToFloat(p.h), FixedToFloat(p.v), dx, dy);
    x = Round(dx);
    y = Round(dy);
}

namespace {

AVPageViewRec_& CheckPageOf(AVPageView pageView, ASInt32 page) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    if (page < 0 || page >= PageCount(pv)) ASRaise(pdErrBadPageNumber);
    return pv;
}

}  // namespace

DeviceBox PageDeviceBox(AVPageView pageView, ASInt32 page) {
    AVPageViewRec_& pv = CheckPageOf(pageView, page);
    const PageGeometry g = Geometry(pv, page);
    DeviceBox box;
    PagePosition(pv, page, box.x, box.y);
    box.width = g.width;
    box.height = g.height;
    return box;
}

void PageUserToDevice(AVPageView pageView, ASInt32 page, double ux, double uy, double& dx, double& dy) {
    UserToDevice(CheckPageOf(pageView, page), page, ux, uy, dx, dy);
}

void PageDeviceToUser(AVPageView pageView, ASInt32 page, double dx, double dy, double& ux, double& uy) {
    DeviceToUser(CheckPageOf(pageView, page), page, dx, dy, ux, uy);
}

ASFixedRect DeviceRectToPage(AVPageView pageView, const AVDevRect& r) {
    const ASFixedPoint a = DeviceToPage(pageView, r.left, r.top);
    const ASFixedPoint b = DeviceToPage(pageView, r.right, r.bottom);
    // The device top maps to the larger user y, so the result is reordered into left, top, right,
    // bottom with top above bottom, whichever corners were passed.
    return ASFixedRect{std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h), std::min(a.v, b.v)};
}

AVDevRect PageRectToDevice(AVPageView pageView, const ASFixedRect& r) {
    AVDevCoord x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PageToDevice(pageView, ASFixedPoint{r.left, r.top}, x1, y1);
    PageToDevice(pageView, ASFixedPoint{r.right, r.bottom}, x2, y2);
    return AVDevRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void Invalidate(AVPageView pageView, const AVDevRect* rect) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    AVDevCoord ox = 0, oy = 0;
    DeviceOriginOffset(pageView, ox, oy);
    // A null rect means the whole viewport at the scroll origin. The stored rectangle stays in
    // layout space, and the window gets it shifted by the origin: origin (0, 802) turns top 900
    // into 98.
    const AVDevRect r = rect != nullptr ? *rect : AVDevRect{ox, oy, ox + pv.width, oy + pv.height};
    pv.invalidated.push_back(r);
    const win::RECT inWindow{r.left - ox, r.top - oy, r.right - ox, r.bottom - oy};
    win::InvalidateRect(pv.window, &inWindow, win::FALSE);
}

void DrawNow(AVPageView pageView) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    // While drawing is suspended, requests are only counted, and ResumeDrawing turns any number of
    // them into one draw.
    if (pv.suspended > 0) {
        ++pv.deferredRedraws;
        return;
    }
    ++pv.redraws;
    win::UpdateWindow(pv.window);
}

void SuspendDrawing(AVPageView pageView) { ++CheckPageView(pageView).suspended; }

void ResumeDrawing(AVPageView pageView) {
    AVPageViewRec_& pv = CheckPageView(pageView);
    // An unmatched resume is ignored instead of underflowing, and only the outermost resume draws.
    if (pv.suspended == 0) return;
    if (--pv.suspended == 0 && pv.deferredRedraws > 0) {
        pv.deferredRedraws = 0;
        DrawNow(pageView);
    }
}

}  // namespace hostapp::view
