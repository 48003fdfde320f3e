/*
 * Finds the active document's page view as the pen's target and maps page points to its window
 * pixels: the view's page-to-device mapping, minus the device offset stored in the target. Every
 * other function reads the page view and offset that ActivePenTarget records, so a target must be
 * built first. PagePolylineToPixels uses PageToWindow to turn a page polyline into pen samples
 * spaced a few pixels apart.
 */
#include "hostapp/input/script_pen.h"

#include <cmath>
#include <stdexcept>

#include "hostapp/core/active_view.h"
#include "hostapp/view/views.h"

namespace hostapp {

PenTarget ActivePenTarget() {
    AVDoc doc = ActiveDocView();
    if (doc == nullptr) throw std::runtime_error("no document is open");
    AVPageViewRec_& pageView = *view::CheckView(doc).pageView;
    PenTarget target;
    target.window = pageView.window;
    target.pageView = &pageView;
    AVDevCoord x = 0, y = 0;
    // Stored once so that every later mapping can subtract it to get window pixels.
    view::DeviceOriginOffset(&pageView, x, y);
    target.deviceOffset = {x, y};
    return target;
}

win::POINT PageToWindow(const PenTarget& target, double x, double y) {
    AVDevCoord dx = 0, dy = 0;
    view::PageToDevice(target.pageView, {FloatToFixed(x), FloatToFixed(y)}, dx, dy);
    return {dx - target.deviceOffset.x, dy - target.deviceOffset.y};
}

bool InViewport(const PenTarget& target, win::POINT pixel) {
    const AVPageViewRec_& pv = view::CheckPageView(target.pageView);
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < pv.width && pixel.y < pv.height;
}

bool WindowPointInViewport(const PenTarget& target, double x, double y) {
    const AVPageViewRec_& pv = view::CheckPageView(target.pageView);
    return x >= 0 && y >= 0 && x < pv.width && y < pv.height;   // false for NaN too
}

bool PagePointInViewport(const PenTarget& target, double x, double y) {
    double dx = 0, dy = 0;
    view::PagePointToDevice(target.pageView, x, y, dx, dy);
    // Rounds to the nearest pixel but stays in doubles.
    return WindowPointInViewport(target, std::floor(dx + 0.5) - target.deviceOffset.x,
                                 std::floor(dy + 0.5) - target.deviceOffset.y);
}

std::vector<win::POINT> PagePolylineToPixels(const PenTarget& target,
                                             const std::vector<std::pair<double, double>>& page, double stepPixels) {
    std::vector<win::POINT> out;
    if (page.empty()) return out;
    const double zoom = view::CheckPageView(target.pageView).zoom;
    // Converts the pixel spacing to page units, for example 2 pixels at zoom 2 gives 1 unit; a
    // zoom of zero or less counts as 1.
    const double step = stepPixels / (zoom > 0 ? zoom : 1.0);  // in page units
    out.push_back(PageToWindow(target, page[0].first, page[0].second));
    for (size_t i = 1; i < page.size(); ++i) {
        const auto [ax, ay] = page[i - 1];
        const auto [bx, by] = page[i];
        // At least one piece per segment: a 5-unit segment with a 1-unit step gives 5 pieces, and
        // a zero-length one gives 1.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(bx - ax, by - ay) / step)));
        for (int k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const win::POINT p = PageToWindow(target, ax + (bx - ax) * t, ay + (by - ay) * t);
            // Points that round to the previous pixel are dropped, so no pixel repeats
            // consecutively.
            if (p.x != out.back().x || p.y != out.back().y) out.push_back(p);
        }
    }
    return out;
}

}  // namespace hostapp
