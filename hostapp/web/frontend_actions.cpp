#include "hostapp/web/frontend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostapp/core/active_view.h"
#include "hostapp/text/text_services.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/request_params.h"

namespace web {

// The view with this id, made the active one (what the user acts on).
AVDoc Frontend::ActiveView(int id) {
    AVDoc v = model_.Doc(id);
    if (hostapp::ActiveDocView() != v) view::ActivateDocView(v);
    return v;
}

// The page view as the pen's target with page made its current page (the
// plug-in writes a stroke on the current page); origin is the page's
// top-left corner in window pixels.
hostapp::PenTarget Frontend::Target(AVDoc v, int page, win::POINT& origin) {
    AVPageView pv = view::CheckView(v).pageView.get();
    view::MakeCurrent(pv, page);
    hostapp::PenTarget target;
    target.window = pv->window;
    target.pageView = pv;
    AVDevCoord ox = 0, oy = 0;
    view::DeviceOriginOffset(pv, ox, oy);
    target.deviceOffset = {ox, oy};
    const view::DeviceBox box = view::PageDeviceBox(pv, page);
    origin = {static_cast<win::LONG>(std::lround(box.x)) - ox, static_cast<win::LONG>(std::lround(box.y)) - oy};
    return target;
}

bool Frontend::FeedPen(const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points) {
    AVDoc v = ActiveView(place.doc);
    win::POINT origin{};
    const hostapp::PenTarget target = Target(v, place.page, origin);
    const AVPageViewRec_& pv = view::CheckPageView(target.pageView);
    auto toWindow = [&](const PagePoint& p) {
        // Points past the page view's edge (the pointer is captured) stay on its edge.
        const long x = std::clamp<long>(origin.x + std::lround(p.x), 0, pv.width - 1);
        const long y = std::clamp<long>(origin.y + std::lround(p.y), 0, pv.height - 1);
        return win::POINT{static_cast<win::LONG>(x), static_cast<win::LONG>(y)};
    };
    switch (action) {
        case win::PenAction::Down:
            lastFed_ = toWindow(points.front());
            return hostapp::FeedPenEvent(target, action, lastFed_, place.end) != hostapp::FeedResult::NoCollector;
        case win::PenAction::Move:
            for (const PagePoint& point : points) {
                const win::POINT p = toWindow(point);
                if (p.x == lastFed_.x && p.y == lastFed_.y) continue;
                lastFed_ = p;
                hostapp::FeedPenEvent(target, action, p, place.end);
            }
            return true;
        case win::PenAction::Up: hostapp::FeedPenEvent(target, action, lastFed_, place.end); return true;
    }
    return true;
}


Reply Frontend::Pen(const httplib::Request& req) {
    const PenBatch batch = ReadPenBatch(req);
    const int id = batch.place.doc;
    try {
        model_.Doc(id);
    } catch (const HttpError&) {
        strokes_.Forget(id);   // the document is gone, and its strokes with it
        throw;
    }
    const std::uint64_t before = model_.DamageSeq();
    const PenTaken taken = strokes_.Take(batch, PenStrokes::Clock::now());
    ui::Json held = ui::Json::object();
    if (taken.held) held["held"] = true;
    // The page draws the stroke as it goes: a move that writes nothing
    // publishes nothing, so that the next piece (and the pen-up) is sent sooner.
    if (batch.phase == PenPhase::Move && !taken.wrote) {
        Reply moved{200, ui::JsonText(held)};
        moved.changes = false;
        return moved;
    }
    Reply reply;
    // The stroke as the host draws it goes back with the pen-up's reply, not
    // in answer to another request.
    reply.attach = [this, id, before, held] {
        ui::Json attached = ui::Json::object();
        if (ui::Json pictures = DamagePictures(id, before); !pictures.empty()) attached["pictures"] = std::move(pictures);
        attached.update(held);
        return attached;
    };
    return reply;
}

Reply Frontend::Select(const httplib::Request& req) {
    AVDoc v = ActiveView(IntParam(req, "doc", 1, 1 << 30));
    PDDoc doc = view::CheckView(v).doc;
    if (req.has_param("none")) {
        hostapp::text::ClearSelection(v);
        return {};
    }
    const int page = IntParam(req, "page", 0, 1 << 30);
    AVPageView pv = view::CheckView(v).pageView.get();
    const view::DeviceBox box = view::PageDeviceBox(pv, page);
    double ax = 0, ay = 0, bx = 0, by = 0;
    view::PageDeviceToUser(pv, page, box.x + DoubleParam(req, "x0", -1e6, 1e6), box.y + DoubleParam(req, "y0", -1e6, 1e6),
                           ax, ay);
    view::PageDeviceToUser(pv, page, box.x + DoubleParam(req, "x1", -1e6, 1e6), box.y + DoubleParam(req, "y1", -1e6, 1e6),
                           bx, by);
    hostapp::text::SelectByDrag(v, doc, page, ax, ay, bx, by);
    return {};
}

Reply Frontend::ChangeView(const httplib::Request& req) {
    // A stroke's points are page-picture pixels at the view's zoom and
    // rotation: a change of them (or of the page shown) ends it first. The
    // viewport's size does not count: a tab that opens sends its own.
    if (req.has_param("zoom") || req.has_param("rotate") || req.has_param("layout") || req.has_param("page"))
        strokes_.EndAll();
    AVDoc v = ActiveView(IntParam(req, "doc", 1, 1 << 30));
    AVPageView pv = view::CheckView(v).pageView.get();
    if (req.has_param("window") && req.has_param("width")) {
        int ww = 0, wh = 0;
        if (std::sscanf(req.get_param_value("window").c_str(), "%dx%d", &ww, &wh) == 2) {
            barsWidth_ = std::clamp(ww - IntParam(req, "width", 1, 20000), 0, 1000);
            barsHeight_ = std::clamp(wh - IntParam(req, "height", 1, 20000), 0, 1000);
        }
    }
    // Device pixels per CSS pixel of the browser: pictures are rendered that much finer.
    if (req.has_param("scale")) pixelScale_ = DoubleParam(req, "scale", 0.5, 4.0);
    if (req.has_param("width") || req.has_param("height"))
        view::SetViewportSize(pv, IntParam(req, "width", 1, 20000), IntParam(req, "height", 1, 20000));
    if (req.has_param("layout")) {
        const std::string layout = req.get_param_value("layout");
        view::SetLayout(pv, layout == "continuous" ? kAVLayoutContinuous
                            : layout == "facing"   ? kAVLayoutFacing
                            : layout == "single"   ? kAVLayoutSinglePage
                                                   : throw HttpError{400, "layout is single, continuous or facing"});
    }
    if (req.has_param("zoom")) {
        const double zoom = DoubleParam(req, "zoom", 0.1, 8.0);
        // Around a point of the viewport (the pointer's), which stays where it is.
        if (req.has_param("ax")) view::ZoomAround(pv, zoom, DoubleParam(req, "ax", -1e5, 1e5), DoubleParam(req, "ay", -1e5, 1e5));
        else view::SetZoom(pv, zoom);
    }
    if (req.has_param("rotate")) view::SetRotation(pv, IntParam(req, "rotate", -3600, 3600));
    if (req.has_param("fit")) {
        const std::string fit = req.get_param_value("fit");
        view::SetFit(pv, fit == "width"  ? view::Fit::Width
                         : fit == "page" ? view::Fit::Page
                         : fit == "none" ? view::Fit::None
                                         : throw HttpError{400, "fit is width, page or none"});
    }
    if (req.has_param("page")) view::ShowPage(pv, IntParam(req, "page", 0, 1 << 30));
    // The device point at the viewport's top-left corner (the browser scrolled).
    if (req.has_param("x")) view::ScrollTo(pv, DoubleParam(req, "x", -1e9, 1e9), DoubleParam(req, "y", -1e9, 1e9));
    return {};
}

Published Frontend::Publish() {
    Published published = model_.Publish();
    // The strokes that wait for another to end before they are drawn: the
    // pages that drew them keep showing them meanwhile.
    published.model["heldStrokes"] = strokes_.HeldJson();
    return published;
}

}  // namespace web
