#include "hostapp/web/frontend.h"

#include <cmath>
#include <cstdio>

#include "hostapp/core/active_view.h"
#include "hostapp/pdf/page_image.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/request_params.h"
#include "sdk/except.h"

namespace web {
namespace {

constexpr size_t kMaxAttachedPictures = 2u << 20;   // page pictures sent along with a reply
constexpr double kMaxPlainPixels = 256.0 * 1024;     // bytes of one picture sent as plain pixels
// The pictures the page loads with its HTML are this much coarser than the
// screen: a quarter of the pixels renders in a quarter of the time, and the
// page shows them (stretched) until its sharp pictures come.
constexpr double kFirstPictureScale = 0.5;

// A damaged part in the pixels of a picture scale times finer, rounded outwards.
hostapp::pdf::PixelBox ScaledBox(const ModelState::Damage& d, double scale) {
    return {static_cast<int>(std::floor(d.x0 * scale)), static_cast<int>(std::floor(d.y0 * scale)),
            static_cast<int>(std::ceil(d.x1 * scale)), static_cast<int>(std::ceil(d.y1 * scale))};
}

// Pixels as the page asks for them with format=rgba: the picture's box (x0,
// y0, x1, y1 as 32-bit little-endian integers) and then its RGBA pixels, row
// by row.
Reply PlainPixels(const hostapp::pdf::PagePixels& pixels) {
    std::string body(16, '\0');
    const std::int32_t box[4] = {pixels.box.x0, pixels.box.y0, pixels.box.x1, pixels.box.y1};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) body[static_cast<size_t>(i * 4 + b)] = static_cast<char>((static_cast<std::uint32_t>(box[i]) >> (8 * b)) & 0xFF);
    body += pixels.rgba;
    Reply reply{200, std::move(body), "application/octet-stream"};
    reply.changes = false;
    return reply;
}

}  // namespace

// A picture changes nothing in the model: no state is published after it.
Reply Picture(std::string png) {
    Reply reply{200, std::move(png), "image/png"};
    reply.changes = false;
    return reply;
}

// A page picture at the view's zoom and rotation, which the browser names
// so that a picture of an older state of the view is never painted.
Reply Frontend::PagePicture(const httplib::Request& req) {
    AVDoc v = model_.Doc(IntParam(req, "doc", 1, 1 << 30));
    AVDocRec_& rec = view::CheckView(v);
    const AVPageViewRec_& pv = *rec.pageView;
    const int page = IntParam(req, "page", 0, 1 << 30);
    if (std::fabs(DoubleParam(req, "zoom", 0.01, 64) - pv.zoom) > 1e-9 || IntParam(req, "rotation", 0, 270) != pv.rotation)
        throw HttpError{409, "the view has changed"};
    // Rendered finer for screens with more device pixels than CSS pixels; the
    // clip is in the finer picture's pixels.
    const double zoom = pv.zoom * PictureScale(req);
    const hostapp::pdf::PixelBox all{-1000000, -1000000, 1000000, 1000000};
    const hostapp::pdf::PixelBox clip =
        req.has_param("x0") ? hostapp::pdf::PixelBox{IntParam(req, "x0", -1000000, 1000000), IntParam(req, "y0", -1000000, 1000000),
                                                     IntParam(req, "x1", -1000000, 1000000), IntParam(req, "y1", -1000000, 1000000)}
                            : all;
    // Plain pixels cost no encoding and no decoding: a large page's PNG takes
    // longer to make than to render.
    if (req.has_param("format") && req.get_param_value("format") == "rgba")
        return PlainPixels(hostapp::pdf::RenderPagePixels(rec.doc, page, zoom, pv.rotation, clip));
    if (!req.has_param("x0")) return Picture(WholePagePng(model_.IdOf(v), rec.doc, page, zoom, pv.rotation));
    return Picture(hostapp::pdf::RenderPagePng(rec.doc, page, zoom, pv.rotation, clip));
}

// The parts of the active view's pages damaged after since, rendered, for the
// member "pictures": [{seq, doc, page, zoom, rotation, x0, y0, and
// either x, y, width, height, rgba or png}] (rgba and png in base64); empty
// when there are none. Past a size the rest is left for the browser to ask for.
ui::Json Frontend::DamagePictures(int id, std::uint64_t since) {
    AVDoc v = hostapp::ActiveDocView();
    if (v == nullptr || model_.IdOf(v) != id) return {};
    AVDocRec_& rec = view::CheckView(v);
    AVPageViewRec_& pv = *rec.pageView;
    const int first = view::FirstVisiblePage(&pv), last = view::LastVisiblePage(&pv);
    const double fine = pv.zoom * pixelScale_;
    ui::Json out = ui::Json::array();
    size_t bytes = 0;
    for (const ModelState::Damage& d : model_.DamageSince(since)) {
        if (d.doc != id || d.page < first || d.page > last) continue;
        const hostapp::pdf::PixelBox clip = ScaledBox(d, pixelScale_);
        // Small parts go as plain pixels, which the page puts in place at
        // once; decoding a PNG takes the browser a trip to another thread.
        ui::Json picture = {{"seq", d.seq},         {"doc", id},         {"page", d.page},
                            {"zoom", pv.zoom},      {"scale", pixelScale_}, {"rotation", pv.rotation},
                            {"x0", clip.x0},        {"y0", clip.y0}};
        std::string encoded;
        if (static_cast<double>(d.x1 - d.x0) * (d.y1 - d.y0) * 4 <= kMaxPlainPixels) {
            const hostapp::pdf::PagePixels pixels = hostapp::pdf::RenderPagePixels(rec.doc, d.page, fine, pv.rotation, clip);
            const hostapp::pdf::PixelBox& b = pixels.box;
            encoded = Base64(pixels.rgba);
            picture.update({{"x", b.x0}, {"y", b.y0}, {"width", b.x1 - b.x0}, {"height", b.y1 - b.y0}});
            bytes += encoded.size();
            if (bytes > kMaxAttachedPictures) break;
            picture["rgba"] = std::move(encoded);
        } else {
            encoded = Base64(hostapp::pdf::RenderPagePng(rec.doc, d.page, fine, pv.rotation, clip));
            bytes += encoded.size();
            if (bytes > kMaxAttachedPictures) break;
            picture["png"] = std::move(encoded);
        }
        out.push_back(std::move(picture));
    }
    return out;
}

std::string Frontend::WholePagePng(int id, PDDoc doc, int page, double zoom, int rotation) {
    const PictureKey key{id, page, zoom, rotation, ModelState::ContentGeneration(doc)};
    std::string cached;
    if (model_.Pictures().Find(key, cached)) return cached;
    const hostapp::pdf::PixelBox all{-1000000, -1000000, 1000000, 1000000};
    std::string png = hostapp::pdf::RenderPagePng(doc, page, zoom, rotation, all);
    model_.Pictures().Store(key, png);
    return png;
}

void Frontend::RenderShownPages() {
    AVDoc v = hostapp::ActiveDocView();
    if (v == nullptr) return;
    AVDocRec_& rec = view::CheckView(v);
    AVPageView pv = rec.pageView.get();
    const int first = view::FirstVisiblePage(pv), last = view::LastVisiblePage(pv);
    for (int page = first; page <= last; ++page) {
        // A page that fails to render fails again when asked for, and says why then.
        try {
            WholePagePng(model_.IdOf(v), rec.doc, page, pv->zoom * pixelScale_ * kFirstPictureScale, pv->rotation);
        } catch (const sdk::HostError&) {
        } catch (const std::exception&) {
        }
    }
}

void Frontend::NoteFirstPictures() {
    std::string tags;
    if (AVDoc v = hostapp::ActiveDocView()) {
        AVPageViewRec_& pv = *view::CheckView(v).pageView;
        char zoom[32], scale[32];
        std::snprintf(zoom, sizeof zoom, "%.17g", pv.zoom);
        std::snprintf(scale, sizeof scale, "%.17g", pixelScale_ * kFirstPictureScale);
        const std::string doc = std::to_string(model_.IdOf(v)), rotation = std::to_string(pv.rotation);
        const int first = view::FirstVisiblePage(&pv), last = view::LastVisiblePage(&pv);
        for (int page = first; page <= last; ++page) {
            const std::string n = std::to_string(page);
            tags += "<img class=\"first-picture\" hidden alt=\"\" data-doc=\"" + doc + "\" data-page=\"" + n +
                    "\" data-zoom=\"" + zoom + "\" data-scale=\"" + scale + "\" data-rotation=\"" + rotation +
                    "\" src=\"/api/page?doc=" + doc + "&amp;page=" + n + "&amp;zoom=" + zoom + "&amp;rotation=" + rotation +
                    "&amp;scale=" + scale + "\">\n";
        }
    }
    std::map<int, ShownView> shown;
    for (AVDoc v : view::DocViews()) {
        AVDocRec_& rec = view::CheckView(v);
        shown[model_.IdOf(v)] = ShownView{rec.pageView->zoom, rec.pageView->rotation, ModelState::ContentGeneration(rec.doc)};
    }
    std::lock_guard lock(firstMutex_);
    firstPictures_ = std::move(tags);
    shownViews_ = std::move(shown);
}

bool Frontend::CachedPicture(const httplib::Request& req, std::string& png) {
    if (req.has_param("x0")) return false;
    PictureKey key;
    try {
        key.doc = IntParam(req, "doc", 1, 1 << 30);
        key.page = IntParam(req, "page", 0, 1 << 30);
        const double zoom = DoubleParam(req, "zoom", 0.01, 64);
        const double scale = PictureScale(req);
        key.rotation = IntParam(req, "rotation", 0, 270);
        std::lock_guard lock(firstMutex_);
        auto it = shownViews_.find(key.doc);
        if (it == shownViews_.end() || std::fabs(zoom - it->second.zoom) > 1e-9 || key.rotation != it->second.rotation)
            return false;
        key.zoom = it->second.zoom * scale;
        key.content = it->second.content;
    } catch (const HttpError&) {
        return false;   // the UI thread says what is wrong
    }
    return model_.Pictures().Find(key, png);
}

void Frontend::FitWindow(const httplib::Request& req) {
    const std::string w = req.get_header_value("Sec-CH-Viewport-Width"), h = req.get_header_value("Sec-CH-Viewport-Height");
    const std::string dpr = req.get_header_value("Sec-CH-DPR");
    if (w.empty() || h.empty()) return;
    int width = 0, height = 0;
    double scale = 1;
    try {
        width = static_cast<int>(ParseLong(w, "width", 1, 20000));
        height = static_cast<int>(ParseLong(h, "height", 1, 20000));
        if (!dpr.empty()) scale = ParseDouble(dpr, "dpr", 0.5, 4.0);
    } catch (const HttpError&) {
        return;
    }
    hub_.Call([this, width, height, scale]() -> Reply {
        AVDoc v = hostapp::ActiveDocView();
        if (v == nullptr) return {};
        const int w = width - barsWidth_, h = height - barsHeight_;
        if (w < 50 || h < 50) return {};
        pixelScale_ = scale;
        return GuardHostErrors([&] {
            view::SetViewportSize(view::CheckView(v).pageView.get(), w, h);
            return Reply{};
        });
    });
}

std::string Frontend::FirstPictures() {
    std::lock_guard lock(firstMutex_);
    return firstPictures_;
}

}  // namespace web
