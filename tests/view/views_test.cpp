// Document views and page views: conversions, visible pages, notifications,
// windows and redraw records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "hostapp/core/active_view.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/notifications.h"
#include "hostapp/tables/impl.h"
#include "hostapp/view/views.h"
#include "platform/win/window.h"
#include "run_host.h"

using namespace scribova::test;
namespace view = hostapp::view;

namespace {

// Closes every view the test opened.
struct Views {
    // Runs even when an ASSERT leaves a test early, so each test starts with no document views
    // open.
    ~Views() { view::CloseAllDocViews(); }
};

// Builds a fixed-point page point from two doubles, so test points can be written in points.
ASFixedPoint Pt(double x, double y) { return ASFixedPoint{FloatToFixed(x), FloatToFixed(y)}; }

// One notification as a handler saw it: the selector it was registered for and the subject the
// host passed.
struct Seen {
    ASUns32 selector;
    void* subject;
};
// A function-local static, because the handlers are plain functions with no captures and can only
// reach shared state this way; tests clear it before counting.
std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}
// The host calls each handler through the procedure type its selector has.
template <typename Subject>
void OnSubject(Subject subject, void* clientData) {
    // Listen passes the selector, cast to a pointer, as client data, so casting it back tells
    // which notification fired.
    Log().push_back({static_cast<ASUns32>(reinterpret_cast<std::uintptr_t>(clientData)), subject});
}

// Chooses the instantiation whose subject type the selector passes: AVDoc for
// kNotifyAVDocWillClose, PDDoc for the two PDDoc notices, and AVPageView for all others.
ASGenericProc HandlerFor(ASUns32 selector) {
    if (selector == kNotifyAVDocWillClose) return ToGenericProc(&OnSubject<AVDoc>);
    if (selector == kNotifyPDDocWillSave || selector == kNotifyPDDocWillClose) return ToGenericProc(&OnSubject<PDDoc>);
    return ToGenericProc(&OnSubject<AVPageView>);
}

void Listen(ASUns32 selector) {
    ASCallback cb = hostapp::CreateCallback(nullptr, HandlerFor(selector));
    // The selector itself rides along as client data; the null second argument matches the nullptr
    // later given to UnregisterNotificationsOf.
    hostapp::RegisterNotification(selector, nullptr, cb, reinterpret_cast<void*>(std::uintptr_t{selector}));
}

}  // namespace

// Every point is converted to device and back for each page, rotation and zoom, and must come back
// within about one device pixel.
TEST(PageViewConversion, PagePointsRoundTripAtEveryRotationAndZoom) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("popups.pdf"));   // page 2 carries /Rotate 90
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    for (ASInt32 page : {0, 1})
        for (ASInt32 rotation : {0, 90, 180, 270})
            for (double zoom : {0.5, 1.0, 2.25}) {
                // All three settings are reapplied on every pass, so no combination inherits state
                // from the one before.
                view::ShowPage(pv, page);
                view::SetRotation(pv, rotation);
                view::SetZoom(pv, zoom);
                for (ASFixedPoint p : {Pt(0, 0), Pt(612, 792), Pt(100.5, 700.25), Pt(300, 20)}) {
                    AVDevCoord x = 0, y = 0;
                    // Device coordinates are integers, so the round trip can lose up to half a
                    // pixel, which is 1/zoom points: at zoom 0.5, up to 1 point, inside the 1.02
                    // allowed.
                    hostimpl::AVPageViewPointToDevice(pv, &p, &x, &y);
                    ASFixedPoint back;
                    hostimpl::AVPageViewDevicePointToPage(pv, x, y, &back);
                    // One device pixel is 1/zoom points.
                    EXPECT_NEAR(FixedToFloat(back.h), FixedToFloat(p.h), 0.51 / zoom) << page << " " << rotation << " " << zoom;
                    EXPECT_NEAR(FixedToFloat(back.v), FixedToFloat(p.v), 0.51 / zoom) << page << " " << rotation << " " << zoom;
                }
            }
}

// Checks where a page's top edge lands under each view rotation, page rotation and zoom.
TEST(PageViewConversion, CornersLandWhereTheRotationPutsThem) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("popups.pdf"));   // 612 x 792 pages
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    // The device position of the page's top-left corner (0, 792) and of the
    // point (100, 792): the page sits 10 pixels from the view's edges.
    struct Case {
        ASInt32 page, rotation;
        double zoom;
        // corner* is where page point (0, 792) lands, along* is where (100, 792) lands; the step
        // between them shows which way the page's top edge runs.
        AVDevCoord cornerX, cornerY, alongX, alongY;
    } cases[] = {
        {0, 0, 1.0, 10, 10, 110, 10},
        {0, 90, 1.0, 10 + 792, 10, 10 + 792, 110},
        {0, 180, 1.0, 10 + 612, 10 + 792, 10 + 512, 10 + 792},
        {0, 270, 1.0, 10, 10 + 612, 10, 10 + 512},
        {0, 0, 2.0, 10, 10, 210, 10},
        {1, 0, 1.0, 10 + 792, 10, 10 + 792, 110},   // the page's own /Rotate 90
        {1, 270, 1.0, 10, 10, 110, 10},             // view and page rotation cancel out
    };
    // Example at 90°: the turned page is 792 wide, so its top-left corner moves to x = 10 + 792,
    // and 100 points along the top edge go down to y = 110; at 180° they go left to 10 + 512.
    for (const Case& c : cases) {
        view::ShowPage(pv, c.page);
        view::SetRotation(pv, c.rotation);
        view::SetZoom(pv, c.zoom);
        AVDevCoord x = 0, y = 0;
        // Both points lie on the top edge (v = 792), 100 points apart.
        const ASFixedPoint corner = Pt(0, 792), along = Pt(100, 792);
        hostimpl::AVPageViewPointToDevice(pv, &corner, &x, &y);
        EXPECT_EQ(x, c.cornerX) << c.page << "/" << c.rotation;
        EXPECT_EQ(y, c.cornerY) << c.page << "/" << c.rotation;
        hostimpl::AVPageViewPointToDevice(pv, &along, &x, &y);
        EXPECT_EQ(x, c.alongX) << c.page << "/" << c.rotation;
        EXPECT_EQ(y, c.alongY) << c.page << "/" << c.rotation;
    }
    // Rectangles come back normalised: device top < bottom, page top > bottom.
    view::SetRotation(pv, 90);
    // Page rectangle with top 700 above bottom 600, converted under a 90° rotation, so its width
    // becomes a device height.
    const ASFixedRect page{FloatToFixed(100), FloatToFixed(700), FloatToFixed(200), FloatToFixed(600)};
    AVDevRect device;
    hostimpl::AVPageViewRectToDevice(pv, &page, &device);
    EXPECT_LT(device.left, device.right);
    EXPECT_LT(device.top, device.bottom);
    ASFixedRect back;
    hostimpl::AVPageViewDeviceRectToPage(pv, &device, &back);
    // The last case left zoom at 1, so whole-point edges map to whole pixels and come back
    // exactly.
    EXPECT_EQ(back.left, page.left);
    EXPECT_EQ(back.top, page.top);
    EXPECT_EQ(back.right, page.right);
    EXPECT_EQ(back.bottom, page.bottom);
}

TEST(PageViewLayout, VisiblePagesAndOriginFollowTheLayout) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("elstest-5p.pdf"));   // 4 A4 pages, 596 x 842
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    // Worked numbers at zoom 1: pages are 842 tall with 10-pixel gaps, so the tops are 10, 862,
    // 1714 and 2566, and a 1000-pixel viewport also shows page 1 when page 0 is current.
    view::SetViewportSize(pv, 800, 1000);
    struct Case {
        ASInt32 layout, page;
        double zoom;
        ASInt32 first, last;
        // Vertical scroll after ShowPage: the page's top lands 10 pixels into the window, so page
        // 1 gives 862 − 10 = 852, and page 3 gives 2566 − 10 = 2556.
        AVDevCoord originY;
    } cases[] = {
        {kAVLayoutSinglePage, 2, 1.0, 2, 2, 0},
        {kAVLayoutFacing, 2, 1.0, 2, 3, 0},
        {kAVLayoutFacing, 3, 1.0, 2, 3, 0},
        {kAVLayoutFacing, 0, 1.0, 0, 1, 0},
        {kAVLayoutContinuous, 0, 1.0, 0, 1, 0},     // page 1 starts at 862 < 1000
        {kAVLayoutContinuous, 0, 0.5, 0, 2, 0},     // tops 10, 441, 872
        {kAVLayoutContinuous, 1, 1.0, 1, 2, 852},   // scrolled to page 2's top
        {kAVLayoutContinuous, 3, 1.0, 3, 3, 3 * 852},
    };
    for (const Case& c : cases) {
        view::SetLayout(pv, c.layout);
        view::SetZoom(pv, c.zoom);
        view::ShowPage(pv, c.page);
        EXPECT_EQ(hostimpl::AVPageViewGetFirstVisiblePageNum(pv), c.first) << c.layout << " " << c.page << " " << c.zoom;
        EXPECT_EQ(hostimpl::AVPageViewGetLastVisiblePageNum(pv), c.last) << c.layout << " " << c.page << " " << c.zoom;
        AVDevCoord ox = -1, oy = -1;
        hostimpl::AVPageViewGetDevOriginOffset(pv, &ox, &oy);
        EXPECT_EQ(ox, 0);
        EXPECT_EQ(oy, c.originY) << c.layout << " " << c.page << " " << c.zoom;
    }
    // Device = window + offset: the current page's corner is 10 pixels into the window.
    const ASFixedPoint corner = Pt(0, 842);
    AVDevCoord x = 0, y = 0;
    // After the last case (continuous, page 3, zoom 1), the corner is at device y 2566; minus the
    // 2556 offset, that is 10.
    hostimpl::AVPageViewPointToDevice(pv, &corner, &x, &y);
    AVDevCoord ox = 0, oy = 0;
    hostimpl::AVPageViewGetDevOriginOffset(pv, &ox, &oy);
    EXPECT_EQ(y - oy, 10);
    // Page index 4 is past the four pages (0–3); layout 7 and rotation 45 are rejected as well.
    EXPECT_THROW(view::ShowPage(pv, 4), sdk::HostError);
    EXPECT_THROW(view::SetLayout(pv, 7), sdk::HostError);
    EXPECT_THROW(view::SetRotation(pv, 45), sdk::HostError);
}

// The turned page is widest (792), so it sits at x = 10; the upright page (612) is shifted by (792
// − 612) / 2 = 90 to x = 100. The second page starts below the first plus two gaps: 812.
TEST(PageViewLayout, ContinuousPagesAreCentredOnTheWidest) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("popups.pdf"));   // 612 x 792, then the same turned: 792 x 612
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    view::SetViewportSize(pv, 900, 2000);
    view::SetLayout(pv, kAVLayoutContinuous);
    const view::DeviceBox upright = view::PageDeviceBox(pv, 0), turned = view::PageDeviceBox(pv, 1);
    EXPECT_DOUBLE_EQ(turned.x, 10);
    EXPECT_DOUBLE_EQ(upright.x, 10 + (792 - 612) / 2.0);
    EXPECT_DOUBLE_EQ(turned.y, 10 + 792 + 10);
    const view::DeviceBox extent = view::LayoutExtent(pv);
    EXPECT_DOUBLE_EQ(extent.width, 792 + 20);
    EXPECT_DOUBLE_EQ(extent.height, 10 + 792 + 10 + 612 + 10);
    // A point of the narrower page converts where its box now lies.
    double dx = 0, dy = 0;
    // Page 0's top-left user point (0, 792) must land on that page's shifted box corner, (100,
    // 10).
    view::PageUserToDevice(pv, 0, 0, 792, dx, dy);
    EXPECT_NEAR(dx, upright.x, 1e-9);
    EXPECT_NEAR(dy, upright.y, 1e-9);
}

TEST(PageViewFit, AFitFollowsTheViewportAndTheRotationUntilAZoomIsSet) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("elstest-5p.pdf"));   // 4 A4 pages, 596 x 842
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    // The expected zooms below divide by these, so they act as the page's size at zoom 1.
    const double w = view::PageDeviceBox(pv, 0).width, h = view::PageDeviceBox(pv, 0).height;
    view::SetViewportSize(pv, 800, 1000);
    view::SetFit(pv, view::Fit::Width);
    // Width fit keeps 10 pixels each side: an 800-wide viewport gives 780 / w.
    EXPECT_DOUBLE_EQ(view::CheckPageView(pv).zoom, 780 / w);
    view::SetViewportSize(pv, 600, 400);
    // The fit stays in force, so a resize recomputes the zoom, here 580 / w.
    EXPECT_DOUBLE_EQ(view::CheckPageView(pv).zoom, 580 / w);
    view::SetRotation(pv, 90);
    // At 90° the page's height lies across the view, so the fit divides by h.
    EXPECT_DOUBLE_EQ(view::CheckPageView(pv).zoom, 580 / h);
    view::SetRotation(pv, 0);
    view::SetScroll(pv, 0, 300);
    view::SetFit(pv, view::Fit::Page);   // the whole page, from its top
    // Page fit takes the smaller ratio; for A4, 580/596 ≈ 0.97 and 380/842 ≈ 0.45, so the height
    // decides, and the scroll resets to the page top.
    EXPECT_DOUBLE_EQ(view::CheckPageView(pv).zoom, std::min(580 / w, 380 / h));
    EXPECT_EQ(view::CheckPageView(pv).scrollY, 0);
    view::SetZoom(pv, 1.5);
    view::SetViewportSize(pv, 900, 900);
    // An explicit zoom ended the fit, so the resize leaves 1.5 alone.
    EXPECT_EQ(view::CheckPageView(pv).zoom, 1.5);
    EXPECT_EQ(view::CheckPageView(pv).fit, view::Fit::None);
    view::SetFit(pv, view::Fit::Width);
    view::SetFit(pv, view::Fit::None);   // ends the fit, keeps its zoom
    view::SetViewportSize(pv, 500, 900);
    // 880 / w is the zoom the Width fit computed for the 900-wide viewport; after Fit::None, the
    // resize to 500 no longer changes it.
    EXPECT_DOUBLE_EQ(view::CheckPageView(pv).zoom, 880 / w);
}

TEST(PageViewScroll, ScrollingMakesThePageInTheMiddleCurrentAndZoomKeepsThePointerWhereItIs) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("elstest-5p.pdf"));   // tops 10, 862, 1714, 2566 at zoom 1
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    view::SetViewportSize(pv, 800, 1000);
    view::SetLayout(pv, kAVLayoutContinuous);
    // Reads the current scroll origin as an (x, y) pair for comparison.
    const auto origin = [&] {
        AVDevCoord x = 0, y = 0;
        view::DeviceOriginOffset(pv, x, y);
        return std::pair<AVDevCoord, AVDevCoord>{x, y};
    };
    struct Case {
        double y;
        ASInt32 current, first, last;
    } cases[] = {
        {0, 0, 0, 1},       // middle 500: page 1
        {1500, 2, 1, 2},    // middle 2000: page 3; page 2 ends at 1704
        {1704, 2, 2, 3},    // page 2 ends right at the top
        {860, 1, 1, 2},     // middle 1360 on page 2, page 1's last pixels show
        {-5, 0, 0, 1},
        {9000, 3, 3, 3},    // past the end: the last page
    };
    for (const Case& c : cases) {
        view::ScrollTo(pv, 0, c.y);
        EXPECT_EQ(view::CheckPageView(pv).page, c.current) << c.y;
        EXPECT_EQ(view::FirstVisiblePage(pv), c.first) << c.y;
        EXPECT_EQ(view::LastVisiblePage(pv), c.last) << c.y;
        // The origin equals the requested y even for −5 and 9000, so ScrollTo keeps the value as
        // given, and only the current and visible pages are clamped.
        EXPECT_EQ(origin(), (std::pair<AVDevCoord, AVDevCoord>{0, static_cast<AVDevCoord>(c.y)})) << c.y;
    }
    // A page in view becomes the current one where it is; one out of view is shown from its top.
    view::ScrollTo(pv, -30, 1500);
    // Page 1 (862–1704) overlaps the window 1500–2500, so the scroll stays at (−30, 1500).
    view::MakeCurrent(pv, 1);
    EXPECT_EQ(view::CheckPageView(pv).page, 1);
    EXPECT_EQ(origin(), (std::pair<AVDevCoord, AVDevCoord>{-30, 1500}));
    // Page 3's top (2566) is below the window, so the view scrolls to 2566 − 10 and x returns to
    // 0.
    view::MakeCurrent(pv, 3);
    EXPECT_EQ(origin(), (std::pair<AVDevCoord, AVDevCoord>{0, 2556}));

    // Zooming around a window point keeps the page point under it there.
    for (const double zoom : {2.0, 0.5, 3.7}) {
        view::ScrollTo(pv, 0, 1500);
        const double wx = 250, wy = 300;
        double ux = 0, uy = 0;
        // Window point (250, 300) plus origin (0, 1500) is device y 1800, inside page 2
        // (1714–2556).
        view::PageDeviceToUser(pv, 2, 0 + wx, 1500 + wy, ux, uy);
        view::ZoomAround(pv, zoom, wx, wy);
        EXPECT_EQ(view::CheckPageView(pv).zoom, zoom);
        double dx = 0, dy = 0;
        view::PageUserToDevice(pv, 2, ux, uy, dx, dy);
        const auto [ox, oy] = origin();
        EXPECT_NEAR(dx - ox, wx, 1.0) << zoom;
        EXPECT_NEAR(dy - oy, wy, 1.0) << zoom;
        // Zoom goes back to 1 so the next pass starts from the zoom-1 layout at scroll 1500.
        view::SetZoom(pv, 1);
    }
    // A NaN scroll or pointer position is refused rather than stored.
    EXPECT_THROW(view::ScrollTo(pv, 0, std::nan("")), sdk::HostError);
    EXPECT_THROW(view::ZoomAround(pv, 2, std::nan(""), 0), sdk::HostError);
}

TEST(DocumentViews, NotificationsComeBeforeChangesAndClosing) {
    Views views;
    Log().clear();
    for (ASUns32 s : {kNotifyAVDocWillClose, kNotifyPageViewWillChange, kNotifyPDDocWillSave, kNotifyPDDocWillClose,
                      kNotifyPageViewWillDeactivate})
        Listen(s);
    AVDoc first = view::OpenDocView(FixturePath("coollist.pdf"));
    AVPageView pv = hostimpl::AVDocGetPageView(first);
    view::ShowPage(pv, 3);
    view::ShowPage(pv, 3);   // no change, no notice
    view::SetZoom(pv, 1.5);
    view::SetLayout(pv, kAVLayoutFacing);
    view::SetRotation(pv, 90);
    // Four changes make four notices: the first ShowPage, zoom, layout and rotation; the repeated
    // ShowPage adds none.
    EXPECT_EQ(Log().size(), 4u);
    for (const Seen& s : Log()) {
        EXPECT_EQ(s.selector, kNotifyPageViewWillChange);
        EXPECT_EQ(s.subject, pv);
    }
    Log().clear();
    AVDoc second = view::OpenDocView(FixturePath("poster2.pdf"));
    EXPECT_EQ(hostapp::ActiveDocView(), second);
    // Opening a second view only deactivates the first view's page view; nothing closes.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].selector, kNotifyPageViewWillDeactivate);
    EXPECT_EQ(Log()[0].subject, pv);
    Log().clear();
    // Taken before closing, since the closed view's handles then throw.
    PDDoc pd = hostimpl::AVDocGetPDDoc(second);
    view::CloseDocView(second);
    // Closing sends deactivate, then the AVDoc close, then the PDDoc close, and no will-save
    // notice.
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[0].selector, kNotifyPageViewWillDeactivate);
    EXPECT_EQ(Log()[1].selector, kNotifyAVDocWillClose);
    EXPECT_EQ(Log()[1].subject, second);
    EXPECT_EQ(Log()[2].selector, kNotifyPDDocWillClose);
    EXPECT_EQ(Log()[2].subject, pd);
    EXPECT_EQ(hostapp::ActiveDocView(), first) << "the remaining view becomes active";
    EXPECT_THROW(hostimpl::AVDocGetPageView(second), sdk::HostError);
    // Removes the handlers, so later tests do not append to the static log.
    hostapp::UnregisterNotificationsOf(nullptr);
}

TEST(DocumentViews, TheWindowHasAVisiblePageViewChildAndRecordsRedraws) {
    Views views;
    AVDoc doc = view::OpenDocView(FixturePath("poster2.pdf"));
    AVPageView pv = hostimpl::AVDocGetPageView(doc);
    win::HWND frame = static_cast<win::HWND>(hostimpl::WinAVWindowGetHWND(hostimpl::AVDocGetAVWindow(doc)));
    ASSERT_NE(frame, nullptr);
    int pageViews = 0, others = 0;
    // Counts the frame's child windows by their text; exactly one must be the visible page view.
    for (const win::WindowInfo& w : win::DescribeWindows(frame)) {
        if (w.text == "AVPageView") {
            ++pageViews;
            EXPECT_TRUE(win::IsWindowVisible(w.hwnd));
        } else {
            ++others;
        }
    }
    EXPECT_EQ(pageViews, 1);
    EXPECT_GT(others, 0);

    const AVDevRect r{20, 30, 40, 50};
    // Suspensions nest: two suspends need two resumes before a deferred DrawNow counts as a
    // redraw.
    hostimpl::AVPageViewSuspendOffscreenDrawing(pv);
    hostimpl::AVPageViewSuspendOffscreenDrawing(pv);
    hostimpl::AVPageViewInvalidateRect(pv, &r);
    hostimpl::AVPageViewDrawNow(pv);
    hostimpl::AVPageViewResumeOffscreenDrawing(pv);
    EXPECT_EQ(pv->redraws, 0) << "still suspended";
    hostimpl::AVPageViewResumeOffscreenDrawing(pv);
    EXPECT_EQ(pv->redraws, 1) << "drawn once drawing resumed";
    // Unsuspended, DrawNow counts at once.
    hostimpl::AVPageViewDrawNow(pv);
    EXPECT_EQ(pv->redraws, 2);
    // Drawing does not clear the recorded rectangle, so it is kept once, as given.
    ASSERT_EQ(pv->invalidated.size(), 1u);
    EXPECT_EQ(pv->invalidated[0].left, 20);
    EXPECT_EQ(pv->invalidated[0].bottom, 50);
    view::CloseDocView(doc);
    // Closing the view destroys its frame window as well.
    EXPECT_FALSE(win::IsWindow(frame));
}

TEST(DocumentViews, ScriptActionsOpenViewSaveAndClose) {
    ScratchDir dir;
    const std::string copy = (dir / "copy.pdf").string();
    // After close, the final bare view command has no document; it fails with "no document is
    // open", so the run exits 1 even though every earlier step succeeded.
    const std::string script = "open " + FixturePath("coollist.pdf").string() +
                               "\nview page=3 zoom=0.5 layout=continuous size=600x900\nview rotate=90\nsave " + copy +
                               "\nclose\nview\n";
    const HostRun run = RunHost({"--data-dir", dir.path().string(), "run", "-"}, script);
    EXPECT_NE(run.out.find("open: "), std::string::npos) << run.out << run.err;
    // Only the start of the visible range is checked: at zoom 0.5 in continuous layout, page 3 is
    // first.
    EXPECT_NE(run.out.find("view: page 3 zoom 0.5 rotate 0 layout continuous size 600x900 visible 3-"), std::string::npos) << run.out;
    // Rotation changes alone; page and zoom carry over from the earlier view command.
    EXPECT_NE(run.out.find("view: page 3 zoom 0.5 rotate 90"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("save: " + copy), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("no document is open"), std::string::npos) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(copy));

    // Opening a missing file ends the run with exit code 1 and "File not found" on stderr.
    const HostRun bad = RunHost({"--data-dir", dir.path().string(), "run", "-"}, "open " + (dir / "none.pdf").string() + "\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("File not found"), std::string::npos) << bad.err;
}
