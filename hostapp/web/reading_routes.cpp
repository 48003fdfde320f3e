#include "hostapp/web/reading_routes.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hostapp/pdf/model.h"
#include "hostapp/pdf/page_image.h"
#include "hostapp/text/find_text.h"
#include "hostapp/view/views.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/hub.h"
#include "hostapp/web/model_state.h"
#include "platform/win/system.h"

namespace web {
namespace {

namespace view = hostapp::view;

// A search counts pages for about this long per request, so that the pen's
// requests, queued behind it on the host's one thread, wait no longer.
constexpr auto kFindSlice = std::chrono::milliseconds(60);

Reply Json(const ui::Json& body) {
    Reply reply{200, ui::JsonText(body)};
    reply.changes = false;
    return reply;
}

// Every page's box in the view's layout, in device pixels: x, y, width,
// height after each other.
Reply Layout(ModelState& model, int id) {
    AVDoc v = model.Doc(id);
    AVPageView pv = view::CheckView(v).pageView.get();
    const int count = hostapp::pdf::PageCount(hostapp::pdf::CheckDoc(view::CheckView(v).doc));
    const view::DeviceBox extent = view::LayoutExtent(pv);
    ui::Json boxes = ui::Json::array();
    for (int page = 0; page < count; ++page) {
        const view::DeviceBox b = view::PageDeviceBox(pv, page);
        for (const double n : {b.x, b.y, b.width, b.height}) boxes.push_back(std::lround(n));
    }
    return Json({{"doc", id},
                 {"zoom", pv->zoom},
                 {"rotation", pv->rotation},
                 {"extent", {std::lround(extent.width), std::lround(extent.height)}},
                 {"boxes", std::move(boxes)}});
}

// A page's picture width pixels wide, at the view's rotation.
Reply Thumbnail(ModelState& model, int id, int page, int width) {
    AVDoc v = model.Doc(id);
    AVDocRec_& rec = view::CheckView(v);
    const hostapp::pdf::PixelBox at1 = hostapp::pdf::PagePictureBox(rec.doc, page, 1.0, rec.pageView->rotation);
    const double zoom = std::clamp(width / std::max(1.0, double(at1.x1 - at1.x0)), 0.01, 4.0);
    const hostapp::pdf::PixelBox all{-1000000, -1000000, 1000000, 1000000};
    Reply reply{200, hostapp::pdf::RenderPagePng(rec.doc, page, zoom, rec.pageView->rotation, all), "image/png"};
    reply.changes = false;
    return reply;
}

std::u16string Phrase(const httplib::Request& req) {
    const std::string text = Param(req, "q");
    if (text.size() > 1000) throw HttpError{400, "the text to find is longer than 1000 bytes"};
    return hostapp::text::FindablePhrase(win::ToUtf16(text, win::CP_UTF8));
}

// How often the phrase occurs on pages from..., as many as fit in a slice of
// time: {"from":F,"next":N,"counts":[...]} (next is the page count when the
// document is done).
Reply Count(ModelState& model, int id, const std::u16string& phrase, int from) {
    PDDoc doc = view::CheckView(model.Doc(id)).doc;
    const int count = hostapp::pdf::PageCount(hostapp::pdf::CheckDoc(doc));
    from = std::min(from, count);
    const auto until = std::chrono::steady_clock::now() + kFindSlice;
    ui::Json counts = ui::Json::array();
    int page = from;
    for (; page < count && (page == from || std::chrono::steady_clock::now() < until); ++page)
        counts.push_back(phrase.empty() ? 0 : hostapp::text::CountOnPage(doc, page, phrase));
    return Json({{"from", from}, {"next", page}, {"counts", std::move(counts)}});
}

// Where the phrase occurs on one page: each occurrence as the quads of its
// characters, 8 numbers each (upper-left, upper-right, lower-left,
// lower-right corners), in the pixels of the page's picture at zoom 1 and the
// view's rotation.
Reply Matches(ModelState& model, int id, const std::u16string& phrase, int page) {
    AVDoc v = model.Doc(id);
    AVDocRec_& rec = view::CheckView(v);
    AVPageView pv = rec.pageView.get();
    const view::DeviceBox box = view::PageDeviceBox(pv, page);
    const auto found = phrase.empty() ? std::vector<std::vector<hostapp::text::Quad>>{}
                                      : hostapp::text::FindOnPage(rec.doc, page, phrase);
    ui::Json matches = ui::Json::array();
    for (const auto& quads : found) {
        ui::Json numbers = ui::Json::array();
        for (const hostapp::text::Quad& q : quads) {
            for (const ASFixedPoint& corner : q) {
                double dx = 0, dy = 0;
                view::PageUserToDevice(pv, page, FixedToFloat(corner.h), FixedToFloat(corner.v), dx, dy);
                numbers.push_back(ui::Hundredths((dx - box.x) / pv->zoom));
                numbers.push_back(ui::Hundredths((dy - box.y) / pv->zoom));
            }
        }
        matches.push_back(std::move(numbers));
    }
    return Json({{"page", page}, {"matches", std::move(matches)}});
}

}  // namespace

void ShowForReading(AVDoc v) {
    AVDocRec_& rec = view::CheckView(v);
    if (hostapp::pdf::PageCount(hostapp::pdf::CheckDoc(rec.doc)) > 1) view::SetLayout(rec.pageView.get(), kAVLayoutContinuous);
    view::SetFit(rec.pageView.get(), view::Fit::Width);
}

void ReadingRoutes(httplib::Server& server, Hub& hub, ModelState& model) {
    using httplib::Request;
    using httplib::Response;
    // Runs on the UI thread; the request is copied, as the task may outlive it.
    auto ui = [&hub](auto body) {
        return [&hub, body](const Request& req, Response& res) {
            auto copy = std::make_shared<Request>(req);
            Send(res, hub.Call([body, copy]() { return GuardHostErrors([&] { return body(*copy); }); }));
        };
    };
    server.Get("/api/layout", ui([&model](const Request& req) { return Layout(model, IntParam(req, "doc", 1, 1 << 30)); }));
    server.Get("/api/thumb", ui([&model](const Request& req) {
        return Thumbnail(model, IntParam(req, "doc", 1, 1 << 30), IntParam(req, "page", 0, 1 << 30),
                         IntParam(req, "width", 16, 512));
    }));
    server.Get("/api/find", ui([&model](const Request& req) {
        const int id = IntParam(req, "doc", 1, 1 << 30);
        const std::u16string phrase = Phrase(req);
        if (req.has_param("page")) return Matches(model, id, phrase, IntParam(req, "page", 0, 1 << 30));
        return Count(model, id, phrase, IntParam(req, "from", 0, 1 << 30));
    }));
}

}  // namespace web
