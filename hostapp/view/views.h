// Document views: one per open document, each with one page view. A page
// view shows pages at a zoom and a rotation in a layout; its device space
// is the layout's pixel space (1 pixel per point at zoom 1), of which the
// viewport (the "AVPageView" window) shows the part starting at the device
// origin offset: device = window pixel + offset.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "sdk/pdtypes.h"
#include "sdk/types.h"

namespace hostapp::view {
// A zoom that follows the viewport: the current page's width, or the whole
// page, fills it.
enum class Fit { None, Width, Page };
}  // namespace hostapp::view

struct AVPageViewRec_ {
    AVDoc owner = nullptr;
    ASInt32 page = 0;
    double zoom = 1.0;
    hostapp::view::Fit fit = hostapp::view::Fit::None;
    ASInt32 rotation = 0;                 // view rotation, added to each page's own
    ASInt32 layout = kAVLayoutSinglePage;
    ASInt32 width = 800, height = 1000;   // viewport in pixels
    double scrollX = 0, scrollY = 0;      // device pixels the view is scrolled from its page's place
    win::HWND window = nullptr;           // the "AVPageView" window
    std::vector<AVDevRect> invalidated;   // device rectangles, oldest first
    int redraws = 0;                      // redraws done
    int deferredRedraws = 0;              // redraws asked for while drawing was suspended
    int suspended = 0;                    // suspend depth
    // Every page's size at zoom 1 (turned), measured for one shape of the
    // document and one view rotation; and from them the page tops and widths
    // of a continuous layout at one zoom.
    std::vector<double> sizes;   // width, height of each page
    unsigned measuredShape = 0;
    int measuredCount = -1;
    ASInt32 measuredRotation = -1;
    std::vector<double> tops;
    std::vector<double> widths;
    double widest = 0;
    double measuredZoom = 0;
};

struct AVDocRec_ {
    PDDoc doc = nullptr;
    AVWindow window = nullptr;
    std::unique_ptr<AVPageViewRec_> pageView;
};

namespace hostapp::view {

// Opens a file in a new document view, which becomes the active one. Raises
// the document's open errors.
AVDoc OpenDocView(const std::filesystem::path& file, const std::string& password = {});
// Closes a view and its document: notifications 95 (when it is the active
// view), 7 and 57 go out first. Another open view becomes the active one.
void CloseDocView(AVDoc view);
void CloseAllDocViews();
std::vector<AVDoc> DocViews();
void ActivateDocView(AVDoc view);

AVDocRec_& CheckView(AVDoc view);
AVPageViewRec_& CheckPageView(AVPageView pageView);

// Changes what the page view shows; notification 14 goes out first when
// anything changes. Raises pdErrBadPageNumber or genErrBadParm.
void ShowPage(AVPageView pageView, ASInt32 page);
// A zoom set this way ends a fit.
void SetZoom(AVPageView pageView, double zoom);
// Sets the zoom keeping the document point under window pixel (wx, wy)
// where it is (the view scrolls); the zoom is clamped to 0.01-64.
void ZoomAround(AVPageView pageView, double zoom, double wx, double wy);
// Zooms to fit and keeps fitting as the viewport's size or the rotation
// changes, until a zoom is set; Fit::None only ends it. Fitting the whole
// page shows the current page from its top.
void SetFit(AVPageView pageView, Fit fit);
void SetRotation(AVPageView pageView, ASInt32 rotation);
void SetLayout(AVPageView pageView, ASInt32 layout);
void SetViewportSize(AVPageView pageView, ASInt32 width, ASInt32 height);
// Scrolls the view x, y device pixels right and down from where its layout
// shows the current page (0,0 again when another page is shown). Raises
// genErrBadParm past 100000 pixels either way.
void SetScroll(AVPageView pageView, double x, double y);
// Scrolls so that device point (x, y) is the viewport's top-left corner. In
// the continuous layout the page at the viewport's middle becomes the current
// page. Raises genErrBadParm for a point past a billion pixels.
void ScrollTo(AVPageView pageView, double x, double y);
// Makes a page that is in view the current one without moving what the view
// shows; a page out of view is shown as ShowPage shows it.
void MakeCurrent(AVPageView pageView, ASInt32 page);
// The zoom at which the current page fills the viewport's width (or, with
// wholePage, fits in it whole), the layout's margins kept.
double FitZoom(AVPageView pageView, bool wholePage);

// The pages the viewport shows (in the continuous layout, every page any
// part of which lies in it; the current page when none does).
ASInt32 FirstVisiblePage(AVPageView pageView);
ASInt32 LastVisiblePage(AVPageView pageView);
void DeviceOriginOffset(AVPageView pageView, AVDevCoord& x, AVDevCoord& y);

// Conversions between the current page's user space and device space.
ASFixedPoint DeviceToPage(AVPageView pageView, AVDevCoord x, AVDevCoord y);
// The same for any page of the layout (raises pdErrBadPageNumber).
ASFixedPoint DeviceToPageOf(AVPageView pageView, ASInt32 page, AVDevCoord x, AVDevCoord y);
// The visible page whose area holds a device point; -1 over the gaps
// between pages and outside them.
ASInt32 PageAtDevicePoint(AVPageView pageView, AVDevCoord x, AVDevCoord y);
void PageToDevice(AVPageView pageView, const ASFixedPoint& p, AVDevCoord& x, AVDevCoord& y);
// The same in doubles, for points of any size (fixed point ends at 32767).
void PagePointToDevice(AVPageView pageView, double ux, double uy, double& dx, double& dy);
ASFixedRect DeviceRectToPage(AVPageView pageView, const AVDevRect& r);
AVDevRect PageRectToDevice(AVPageView pageView, const ASFixedRect& r);

// Any page of the layout (not only the current one), for front ends that
// draw every visible page: its box in device space, and a point of its user
// space in device space. Raise pdErrBadPageNumber for a page that is not
// there.
struct DeviceBox {
    double x = 0, y = 0, width = 0, height = 0;
};
DeviceBox PageDeviceBox(AVPageView pageView, ASInt32 page);
// The size of what the layout shows (every page of the continuous layout,
// the current page or pair of the others) with its margins, in device pixels.
DeviceBox LayoutExtent(AVPageView pageView);
void PageUserToDevice(AVPageView pageView, ASInt32 page, double ux, double uy, double& dx, double& dy);
void PageDeviceToUser(AVPageView pageView, ASInt32 page, double dx, double dy, double& ux, double& uy);

void Invalidate(AVPageView pageView, const AVDevRect* rect);
void DrawNow(AVPageView pageView);
void SuspendDrawing(AVPageView pageView);
void ResumeDrawing(AVPageView pageView);

}  // namespace hostapp::view
