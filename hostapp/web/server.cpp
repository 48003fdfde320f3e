#include "hostapp/web/server.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/application.h"
#include "hostapp/core/atoms.h"
#include "platform/ui/json.h"
#include "hostapp/core/scratch_folder.h"
#include "hostapp/core/ui.h"
#include "hostapp/input/pen_feed.h"
#include "hostapp/pdf/model.h"
#include "hostapp/pdf/error_text.h"
#include "hostapp/pdf/page_image.h"
#include "hostapp/tables/impl.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"
#include "hostapp/web/access.h"
#include "hostapp/web/assets.h"
#include "hostapp/web/dialogs.h"
#include "hostapp/web/gated_server.h"
#include "hostapp/web/hub.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/model_state.h"
#include "hostapp/web/pen_strokes.h"
#include "hostapp/web/reading_routes.h"
#include "platform/win/help.h"
#include "platform/win/msgbox.h"
#include "platform/win/resources.h"
#include "platform/win/system.h"
#include "sdk/except.h"

extern char** environ;

namespace web {
namespace {

namespace fs = std::filesystem;
namespace view = hostapp::view;

constexpr size_t kMaxUpload = 256u << 20;       // a PDF sent through the file picker
constexpr size_t kMaxActionBody = 1u << 20;     // any other request
constexpr size_t kMaxAttachedPictures = 2u << 20;   // page pictures sent along with a reply
constexpr double kMaxPlainPixels = 256.0 * 1024;     // bytes of one picture sent as plain pixels
// The pictures the page loads with its HTML are this much coarser than the
// screen: a quarter of the pixels renders in a quarter of the time, and the
// page shows them (stretched) until its sharp pictures come.
constexpr double kFirstPictureScale = 0.5;
constexpr const char* kWindowHints = "Sec-CH-Viewport-Width, Sec-CH-Viewport-Height, Sec-CH-DPR";
constexpr size_t kMaxBatchPoints = 20000;            // points in one pen batch (the page sends at most 1000)
constexpr size_t kMaxStrokeId = 64;                  // characters of a stroke's id
constexpr const char* kScratchPrefix = "scribova-serve-";

// ---- Parameters ------------------------------------------------------------

// "x,y;x,y;..." in page picture pixels.
std::vector<std::pair<double, double>> ParsePoints(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t comma = item.find(',');
        if (comma == std::string::npos) throw HttpError{400, "points are x,y;x,y;..."};
        points.emplace_back(ParseDouble(item.substr(0, comma), "pts", -1e6, 1e6),
                            ParseDouble(item.substr(comma + 1), "pts", -1e6, 1e6));
    }
    return points;
}

// The picture's pixels per page picture pixel at the view's zoom.
double PictureScale(const httplib::Request& req) {
    return req.has_param("scale") ? DoubleParam(req, "scale", 0.25, 8.0) : 1.0;
}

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

// The points of a pen batch: the parameter "pts", or else a plain-text body
// (the page sends them so: a form's body is capped at 8 KB by the library).
std::string PointsText(const httplib::Request& req) {
    if (req.has_param("pts")) return req.get_param_value("pts");
    return req.get_header_value("Content-Type").rfind("text/plain", 0) == 0 ? req.body : std::string();
}

// A picture changes nothing in the model: no state is published after it.
Reply Picture(std::string png) {
    Reply reply{200, std::move(png), "image/png"};
    reply.changes = false;
    return reply;
}

// ---- Running the host's work -----------------------------------------------

// Runs body on the UI thread; host errors and refusals become statuses.
// The state sent back leaves out the user interface when the request says
// (parameter "ui", the uiVersion of the state it has) that the browser has it.
template <typename Body>
Reply OnUi(Hub& hub, Body body, std::uint64_t knownUi = 0) {
    return hub.Call([body]() mutable -> Reply { return GuardHostErrors(body); }, knownUi);
}

std::uint64_t KnownUi(const httplib::Request& req) {
    if (!req.has_param("ui")) return 0;
    try {
        return static_cast<std::uint64_t>(ParseLong(req.get_param_value("ui"), "ui", 0, LONG_MAX));
    } catch (const HttpError&) {
        return 0;   // the whole state, then
    }
}

// ---- Pen input -------------------------------------------------------------

// The batches of a pen stroke come over several connections (the pen-up
// does not wait for the reply to the move before it), so they may arrive out
// of order: each waits here, on its HTTP thread, until the batches before it
// were taken. A batch whose forerunners never come goes on after a while
// (the host then takes it as a piece of its own).
class PenOrder {
public:
    // Waits until batches 0..n-1 of stroke are taken.
    void WaitTurn(const std::string& stroke, int n) {
        std::unique_lock lock(mutex_);
        turn_.wait_for(lock, std::chrono::seconds(2), [&] {
            auto it = taken_.find(stroke);
            return n == 0 || (it != taken_.end() && it->second >= n);
        });
    }
    // Batch n of stroke was taken (a batch refused is sent again).
    void Taken(const std::string& stroke, int n) {
        std::lock_guard lock(mutex_);
        if (taken_.count(stroke) == 0) {
            if (arrivals_.size() >= kStrokesKept) {
                taken_.erase(arrivals_.front());
                arrivals_.pop_front();
            }
            arrivals_.push_back(stroke);
        }
        int& count = taken_[stroke];
        count = std::max(count, n + 1);
        turn_.notify_all();
    }

private:
    static constexpr size_t kStrokesKept = 64;
    std::mutex mutex_;
    std::condition_variable turn_;
    std::map<std::string, int> taken_;   // by stroke: how many of its first batches were taken
    std::deque<std::string> arrivals_;   // the strokes of taken_, oldest first
};

class Frontend {
public:
    Frontend(Hub& hub, fs::path uploads)
        : hub_(hub),
          strokes_([this](const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points) {
              return FeedPen(place, action, points);
          }),
          uploads_(std::move(uploads)) {}

    void Routes(httplib::Server& server);
    ModelState& Model() { return model_; }
    // UI thread: the model as published, with the pen strokes held.
    Published Publish();
    // UI thread: ends the strokes in progress (the server stops), or those
    // nothing was heard of for a while; true when ink was written.
    bool EndStrokes() { return strokes_.EndAll(); }
    bool EndStaleStrokes() { return strokes_.EndStale(PenStrokes::Clock::now()); }
    // Any thread: when the stroke in progress times out.
    PenStrokes::Clock::time_point StrokeDeadline() const { return strokes_.NextDeadline(); }
    // UI thread (the help presenter): the help page the browser is to open.
    bool OfferHelp(const fs::path& file);
    // UI thread: renders the pictures of the pages the active view shows
    // that are not rendered yet, so that they are ready when asked for.
    void RenderShownPages();
    // UI thread, after each publish: notes which page pictures the browser
    // will ask for first. Any thread: those as <img> elements, for the page
    // itself to load while its scripts load.
    void NoteFirstPictures();
    std::string FirstPictures();
    // Any thread: sizes the active view for the window a page request says
    // it comes from, less what the page's bars take (as the last page
    // reported them), before the page's first pictures are chosen.
    void FitWindow(const httplib::Request& req);
    // UI thread: removes the uploads no view shows any more (closed, or
    // saved elsewhere).
    void RemoveClosedUploads();
    // Any thread: a whole-page picture already rendered for the view and the
    // content last published, which needs no work of the UI thread.
    bool CachedPicture(const httplib::Request& req, std::string& png);

private:
    AVDoc ActiveView(int id);
    hostapp::PenTarget Target(AVDoc view, int page, win::POINT& origin);
    bool FeedPen(const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points);
    Reply Pen(const httplib::Request& req);
    Reply HelpReply();
    Reply Select(const httplib::Request& req);
    Reply ChangeView(const httplib::Request& req);
    Reply PagePicture(const httplib::Request& req);
    std::string WholePagePng(int id, PDDoc doc, int page, double zoom, int rotation);
    ui::Json DamagePictures(int id, std::uint64_t since);
    Reply Download(int id);
    Reply Upload(const httplib::Request& req);

    Hub& hub_;
    ModelState model_;
    PenStrokes strokes_;
    win::POINT lastFed_{0, 0};   // the last point fed of the live stroke, in window pixels
    fs::path uploads_;
    int uploadCount_ = 0;
    std::map<fs::path, fs::path> uploadFolders_;   // an uploaded document's file: its folder
    std::map<int, std::string> bitmapPngs_;
    struct ShownView {
        double zoom;
        int rotation;
        unsigned content;
    };
    std::mutex firstMutex_;
    std::string firstPictures_;
    std::map<int, ShownView> shownViews_;   // by document id, as last published
    PenOrder penOrder_;
    double pixelScale_ = 1;   // the browser's device pixels per CSS pixel (UI thread)
    // What the page's bars and scroll bar take of its window (UI thread).
    int barsWidth_ = 15, barsHeight_ = 61;
    std::mutex helpMutex_;
    fs::path help_;              // the help page last asked for
    bool helpAsked_ = false;     // UI thread: during the task that asked
};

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

PenBatch ReadPenBatch(const httplib::Request& req) {
    PenBatch batch;
    const std::string phase = Param(req, "phase");
    if (phase != "down" && phase != "move" && phase != "up") throw HttpError{400, "phase is down, move or up"};
    batch.phase = phase == "down" ? PenPhase::Down : phase == "move" ? PenPhase::Move : PenPhase::Up;
    batch.place.doc = IntParam(req, "doc", 1, 1 << 30);
    batch.place.page = IntParam(req, "page", 0, 1 << 30);
    const std::string end = req.has_param("end") ? req.get_param_value("end") : "tip";
    if (end != "tip" && end != "eraser") throw HttpError{400, "end is tip or eraser"};
    batch.place.end = end == "eraser" ? hostapp::PenEnd::Eraser : hostapp::PenEnd::Tip;
    if (req.has_param("stroke")) batch.stroke = req.get_param_value("stroke");
    if (batch.stroke.size() > kMaxStrokeId) throw HttpError{400, "a stroke id has at most 64 characters"};
    if (req.has_param("n")) batch.n = IntParam(req, "n", 0, 1 << 30);
    const auto points = ParsePoints(PointsText(req));
    if (points.size() > kMaxBatchPoints)
        throw HttpError{413, "a batch holds at most " + std::to_string(kMaxBatchPoints) +
                                 " points: send the rest in the batches after it"};
    for (const auto& [x, y] : points) batch.points.push_back({x, y});
    if (batch.phase == PenPhase::Down && batch.points.empty()) throw HttpError{400, "a stroke starts at a point"};
    return batch;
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

Reply Frontend::Download(int id) {
    AVDoc v = model_.Doc(id);
    PDDoc doc = view::CheckView(v).doc;
    const std::string name = hostapp::pdf::CheckDoc(doc).path.filename().string();
    const fs::path copy = uploads_ / ("download-" + std::to_string(++uploadCount_) + ".pdf");
    hostimpl::PDDocSave(doc, copy.string().c_str());
    std::ifstream in(copy, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::error_code ec;
    fs::remove(copy, ec);
    Reply reply{200, bytes.str(), "application/pdf"};
    reply.fileName = name;
    return reply;
}

// A file from the browser's file picker: written into the server's own
// folder under a name made of safe characters, then opened.
Reply Frontend::Upload(const httplib::Request& req) {
    if (!req.is_multipart_form_data() || !req.has_file("file")) throw HttpError{400, "want a PDF file in field 'file'"};
    const httplib::MultipartFormData file = req.get_file_value("file");
    if (file.content.rfind("%PDF-", 0) != 0 && file.content.find("%PDF-") > 1024)
        throw HttpError{415, "the file is not a PDF file"};
    const std::string name = SafeFileName(file.filename, "document");
    const fs::path folder = uploads_ / std::to_string(++uploadCount_);
    fs::create_directory(folder);
    const fs::path path = folder / name;
    StoreFile(path, file.content);
    try {
        AVDoc opened = view::OpenDocView(path);
        model_.IdOf(opened);
        ShowForReading(opened);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw;
    }
    uploadFolders_[path] = folder;
    return {};
}

bool Frontend::OfferHelp(const fs::path& file) {
    {
        std::lock_guard lock(helpMutex_);
        help_ = file;
    }
    helpAsked_ = true;
    return true;
}

// The reply to a press; when the press asked for help, the page is to be
// opened by the browser that pressed.
Reply Frontend::HelpReply() {
    Reply reply;
    if (helpAsked_) reply.attach = [] { return ui::Json{{"help", "/api/help"}}; };
    helpAsked_ = false;
    return reply;
}

Published Frontend::Publish() {
    Published published = model_.Publish();
    // The strokes that wait for another to end before they are drawn: the
    // pages that drew them keep showing them meanwhile.
    published.model["heldStrokes"] = strokes_.HeldJson();
    return published;
}

void Frontend::RemoveClosedUploads() {
    if (uploadFolders_.empty()) return;
    std::set<fs::path> shown;
    for (AVDoc v : view::DocViews()) shown.insert(hostapp::pdf::CheckDoc(view::CheckView(v).doc).path);
    for (auto it = uploadFolders_.begin(); it != uploadFolders_.end();) {
        if (shown.count(it->first) != 0) {
            ++it;
            continue;
        }
        std::error_code ec;
        fs::remove_all(it->second, ec);
        it = uploadFolders_.erase(it);
    }
}

void Frontend::Routes(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    auto ui = [this](auto body) {
        return [this, body](const Request& req, Response& res) {
            // The task may outlive this request (an alert comes up meanwhile).
            auto copy = std::make_shared<Request>(req);
            Send(res, OnUi(hub_, [body, copy]() { return body(*copy); }, KnownUi(req)));
        };
    };
    // What changes the tool, the view or the document first ends the strokes
    // in progress, writing what was drawn of them.
    auto endingStrokes = [this](auto body) {
        return [this, body](const Request& req) {
            strokes_.EndAll();
            return body(req);
        };
    };
    server.Get("/api/state", [this](const Request& req, Response& res) {
        try {
            const long since = req.has_param("since") ? ParseLong(req.get_param_value("since"), "since", 0, LONG_MAX) : 0;
            const long wait = req.has_param("wait") ? ParseLong(req.get_param_value("wait"), "wait", 0, 30000) : 0;
            res.set_content(hub_.WaitState(static_cast<std::uint64_t>(since), static_cast<int>(wait), KnownUi(req)),
                            "application/json");
        } catch (const HttpError& e) {
            res.status = e.status;
            res.set_content(ErrorJson(e.message), "application/json");
        }
    });
    server.Post("/api/answer", [this](const Request& req, Response& res) {
        try {
            if (!hub_.Answer(IntParam(req, "id", 0, 1 << 30), Param(req, "answer")))
                throw HttpError{409, "no such alert waits for that answer"};
            res.set_content(hub_.State(), "application/json");
        } catch (const HttpError& e) {
            res.status = e.status;
            res.set_content(ErrorJson(e.message), "application/json");
        }
    });
    server.Post("/api/cancel", [this](const Request&, Response& res) {
        hostapp::text::RequestCancel();
        res.set_content(hub_.State(), "application/json");
    });
    server.Post("/api/press", ui(endingStrokes([this](const Request& req) -> Reply {
        helpAsked_ = false;
        switch (hostapp::Press(Param(req, "name"))) {
            case hostapp::PressResult::Ran:
            case hostapp::PressResult::NoAction: return HelpReply();
            case hostapp::PressResult::Disabled: throw HttpError{409, req.get_param_value("name") + " is disabled"};
            case hostapp::PressResult::NotFound: break;
        }
        throw HttpError{404, "no button or menu item named '" + req.get_param_value("name") + "'"};
    })));
    server.Post("/api/tool", ui(endingStrokes([](const Request& req) -> Reply {
        const std::string type = Param(req, "type");
        for (AVTool tool : hostapp::Tools()) {
            const char* name = hostapp::AtomString(hostapp::ToolType(tool));
            if (name != nullptr && type == name) {
                hostapp::SetActiveTool(tool, true);
                return {};
            }
        }
        throw HttpError{404, "no tool named '" + type + "'"};
    })));
    server.Post("/api/view", ui([this](const Request& req) { return ChangeView(req); }));
    server.Post("/api/activate", ui(endingStrokes([this](const Request& req) -> Reply {
        ActiveView(IntParam(req, "doc", 1, 1 << 30));
        return {};
    })));
    // POST /api/pen?doc=D&page=P&phase=down|move|up[&end=tip|eraser][&stroke=ID&n=N]
    // with the points "x,y;x,y" (page-picture pixels) as a plain-text body
    // or the parameter pts. Answers the state (a move that wrote nothing:
    // {}), "held": true while the stroke waits for another to end, and with
    // the pen-up, the pictures of what the host drew.
    server.Post("/api/pen", [this](const Request& req, Response& res) {
        // Batches are numbered within their stroke when the page numbers them.
        const bool ordered = req.has_param("stroke") && req.has_param("n");
        const std::string stroke = ordered ? req.get_param_value("stroke") : std::string();
        int n = 0;
        try {
            if (ordered) n = static_cast<int>(ParseLong(req.get_param_value("n"), "n", 0, 1 << 30));
            if (stroke.size() > kMaxStrokeId) throw HttpError{400, "a stroke id has at most 64 characters"};
        } catch (const HttpError& e) {
            Send(res, Reply{e.status, ErrorJson(e.message)});
            return;
        }
        if (ordered) penOrder_.WaitTurn(stroke, n);
        auto copy = std::make_shared<Request>(req);
        const Reply reply = OnUi(hub_, [this, copy]() { return Pen(*copy); }, KnownUi(req));
        // 202: an alert came up first, and the batch is taken once it is answered.
        if (ordered && (reply.status == 200 || reply.status == 202)) penOrder_.Taken(stroke, n);
        Send(res, reply);
    });
    server.Post("/api/hover", ui([this](const Request& req) -> Reply {
        AVDoc v = model_.Doc(IntParam(req, "doc", 1, 1 << 30));
        AVPageView pv = view::CheckView(v).pageView.get();
        hostapp::PenTarget target{pv->window, pv, {}};
        AVDevCoord ox = 0, oy = 0;
        view::DeviceOriginOffset(pv, ox, oy);
        target.deviceOffset = {ox, oy};
        hostapp::HoverAt(target, {IntParam(req, "x", -100000, 100000), IntParam(req, "y", -100000, 100000)});
        return {};
    }));
    server.Post("/api/select", ui([this](const Request& req) { return Select(req); }));
    // A failed save says why in the host's words (the path and the reason).
    server.Post("/api/save", ui(endingStrokes([this](const Request& req) -> Reply {
        hostimpl::PDDocSave(view::CheckView(model_.Doc(IntParam(req, "doc", 1, 1 << 30))).doc, nullptr);
        return {};
    })));
    server.Get("/api/download",
               ui(endingStrokes([this](const Request& req) { return Download(IntParam(req, "doc", 1, 1 << 30)); })));
    server.Post("/api/close", ui(endingStrokes([this](const Request& req) -> Reply {
        const int id = IntParam(req, "doc", 1, 1 << 30);
        view::CloseDocView(model_.Doc(id));
        strokes_.Forget(id);
        return {};
    })));
    server.Post("/api/open", ui(endingStrokes([this](const Request& req) { return Upload(req); })));
    // The help page the plug-in asked for, in a tab of its own: a page of
    // text with a style sheet of its own and nothing else.
    server.Get("/api/help", [this](const Request&, Response& res) {
        fs::path file;
        {
            std::lock_guard lock(helpMutex_);
            file = help_;
        }
        std::ifstream in(file, std::ios::binary);
        if (file.empty() || !in) {
            Send(res, Reply{404, ErrorJson("no help page was asked for")});
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; "
                                                  "frame-ancestors 'none'");
        res.set_content(text.str(), "text/html; charset=utf-8");
    });
    server.Get("/api/page", [this, ui](const Request& req, Response& res) {
        std::string png;
        if (CachedPicture(req, png)) return Send(res, Picture(std::move(png)));
        ui([this](const Request& r) { return PagePicture(r); })(req, res);
    });
    server.Get("/api/bitmap", ui([this](const Request& req) -> Reply {
        const int id = IntParam(req, "id", 1, 1 << 30);
        auto cached = bitmapPngs_.find(id);
        if (cached != bitmapPngs_.end()) return Picture(cached->second);
        win::BitmapInfo info{};
        AVIcon icon = model_.Bitmap(id);
        if (icon == nullptr || !win::GetBitmapInfo(icon, &info)) throw HttpError{404, "no such bitmap"};
        std::string png = hostapp::pdf::EncodeRgbaPng(info.width, info.height, *info.pixels);
        bitmapPngs_[id] = png;
        return Picture(std::move(png));
    }));
    server.Get("/api/cursor", ui([this](const Request& req) -> Reply {
        win::CursorInfo info{};
        win::HCURSOR cursor = model_.Cursor(IntParam(req, "id", 1, 1 << 30));
        if (cursor == nullptr || !win::GetCursorInfo(cursor, &info) || info.cells == nullptr || info.cells->empty())
            throw HttpError{404, "no such cursor"};
        // Cells: 0 transparent, 1 black, 2 white, 3 inverted (drawn black on white's edge).
        std::vector<std::uint8_t> rgba(info.cells->size() * 4, 0);
        for (size_t i = 0; i < info.cells->size(); ++i) {
            const std::uint8_t c = (*info.cells)[i];
            const std::uint8_t v = c == 2 ? 255 : 0;
            if (c != 0) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = v, rgba[i * 4 + 3] = 255;
        }
        return Picture(hostapp::pdf::EncodeRgbaPng(info.width, info.height, rgba));
    }));
}

// ---- Presenters ------------------------------------------------------------

std::atomic<bool> gAsking{false};   // set while the browser can answer
Hub* gHub = nullptr;

std::vector<std::string> BoxAnswers(win::UINT type) {
    switch (type & win::MB_TYPEMASK) {
        case win::MB_OKCANCEL: return {"ok", "cancel"};
        case win::MB_YESNO: return {"yes", "no"};
        case win::MB_YESNOCANCEL: return {"yes", "no", "cancel"};
        case win::MB_RETRYCANCEL: return {"retry", "cancel"};
        default: return {"ok"};
    }
}

int BoxAnswerId(const std::string& a) {
    return a == "ok" ? win::IDOK : a == "yes" ? win::IDYES : a == "no" ? win::IDNO : a == "retry" ? win::IDRETRY : win::IDCANCEL;
}

void InstallPresenters(Hub& hub) {
    gHub = &hub;
    hostapp::SetAlertPresenter([](hostapp::AlertKind kind, const std::string& text) -> AVAlertAnswer {
        const bool note = kind == hostapp::AlertKind::Note;
        if (!gAsking) {
            std::fprintf(stderr, "scribova-host: %s: %s\n", note ? "alert" : "confirm (answered no)", text.c_str());
            return note ? kAlertOk : kAlertNo;
        }
        Modal modal;
        modal.kind = note ? "note" : "confirm";
        modal.text = text;
        modal.answers = note ? std::vector<std::string>{"ok"} : std::vector<std::string>{"yes", "no"};
        const std::string answer = gHub->Ask(modal);
        return note ? kAlertOk : answer == "yes" ? kAlertYes : kAlertNo;
    });
    win::SetMessageBoxPresenter([](const win::MessageBoxRequest& request) -> int {
        if (!gAsking) return win::CautiousAnswer(request.type);
        auto utf8 = [](const char* s) { return win::FromUtf16(win::ToUtf16(s, win::CP_ACP), win::CP_UTF8); };
        Modal modal;
        modal.kind = "box";
        modal.caption = utf8(request.caption);
        modal.text = utf8(request.text);
        modal.answers = BoxAnswers(request.type);
        return BoxAnswerId(gHub->Ask(modal));
    });
}

// Progress goes to the browser when its text, state or percentage changes,
// numbered by operation: {"id", "text", "percent"} while one runs; once it
// has ended, how it ended ({"id", "ended": true, "cancelled", "title" (its
// first text), "text" (its last)}) until the next one begins.
class ProgressPublisher {
public:
    explicit ProgressPublisher(Hub& hub) : hub_(hub) {}
    void operator()(const hostapp::text::ProgressState& s) {
        if (s.active && !running_) {
            ++operation_;
            title_.clear();
            running_ = true;
        }
        if (!s.active && !running_) return;   // no operation to end
        if (s.active && title_.empty()) title_ = s.text;
        ui::Json progress = {{"id", operation_}};
        if (s.active) {
            const int percent = s.duration > 0 ? static_cast<int>(100.0 * std::clamp(s.value, 0, s.duration) / s.duration) : 0;
            progress.update({{"text", s.text}, {"percent", percent}});
        } else {
            running_ = false;
            progress.update({{"ended", true}, {"cancelled", s.cancelled}, {"title", title_}, {"text", s.text}});
        }
        if (progress == last_) return;
        last_ = progress;
        hub_.SetProgress(std::move(progress));
    }

private:
    Hub& hub_;
    int operation_ = 0;
    bool running_ = false;
    std::string title_;
    ui::Json last_;
};

void ObserveProgress(Hub& hub) { hostapp::text::SetProgressObserver(ProgressPublisher(hub)); }

// ---- Start and stop --------------------------------------------------------

std::atomic<bool> gStopSent{false};   // the signal thread has stopped the server and the hub

void LaunchBrowser(const std::string& url) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        std::fprintf(stderr, "scribova-host: could not launch a browser (xdg-open); open the address yourself\n");
}

// Replies go over the loopback only: compressing them saves nothing and
// costs much (cpp-httplib compresses text and JSON with brotli at its
// slowest quality when the browser accepts it: 25-40 ms for the model's
// state, on every reply). The library has no switch for its server, so the
// request's Accept-Encoding is dropped before the handlers run; the request
// object belongs to the server's connection loop and is not const there.
void SendUncompressed(const httplib::Request& req) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

// Scripts and styles from the server only; with a nonce, also the inline
// ones that carry it.
std::string ContentPolicy(const std::string& nonce) {
    const std::string inline_ = nonce.empty() ? "" : " 'nonce-" + nonce + "'";
    return "default-src 'self'; script-src 'self'" + inline_ + "; img-src 'self' data: blob:; style-src 'self'" + inline_ +
           "; frame-ancestors 'none'";
}

using Verdict = httplib::Server::HandlerResponse;

Verdict Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(ErrorJson(why), "application/json");
    return Verdict::Handled;
}

std::string Address(int port, const std::string& token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
}

// Files sent from the browser: a PDF to open, a file for a dialog's chooser.
bool IsUpload(const httplib::Request& req) { return req.path == "/api/open" || req.path == "/api/dialog-file"; }

// The page loaded from the printed address. The browser gets the cookie
// (the address's token is spent, and a new address printed for another
// browser) and is sent on to the page without the token, which so stays
// out of the address bar, the history and any Referer. A browser that has
// the cookie already is sent on and spends nothing.
Verdict SignIn(const httplib::Request& req, httplib::Response& res, Access& access, int port) {
    if (req.method != "GET" || (req.path != "/" && req.path != "/index.html"))
        return Refuse(res, 403, "the token is taken in the printed address only; the page then sends its cookie");
    if (!access.SignedIn(req)) {
        if (!access.Spend(req.get_param_value("token")))
            return Refuse(res, 403,
                          "this address was used already (it opens the page once) or is wrong: open the newest "
                          "address that scribova-host serve printed");
        res.set_header("Set-Cookie", access.CookieHeader());
        std::printf("next address (opens the page in one more browser): %s\n", Address(port, access.AddressToken()).c_str());
        std::fflush(stdout);
    }
    res.status = 303;
    res.set_header("Location", "/");
    return Verdict::Handled;
}

// A body is refused from its declared length before any of it is read;
// one sent in chunks is cut off at the same limit as it is read.
Verdict CheckBody(const httplib::Request& req, httplib::Response& res) {
    const BodyFraming body = FramingOf(req);
    if (body.malformed) return Refuse(res, 400, "the body's length is unclear (Content-Length, Transfer-Encoding)");
    const size_t limit = IsUpload(req) ? kMaxUpload : kMaxActionBody;
    if (body.length > limit)
        return Refuse(res, 413, "request body too large (the limit is " + std::to_string(limit) + " bytes)");
    GatedServer::LimitBody(limit);
    return Verdict::Unhandled;
}

void Guard(GatedServer& server, Access& access, int port) {
    const std::string hosts[] = {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
    server.set_pre_routing_handler([&access, hosts, port](const httplib::Request& req, httplib::Response& res) {
        // A second Host header could name another server than the first.
        if (req.get_header_value_count("Host") > 1) return Refuse(res, 400, "more than one Host header");
        const std::string host = req.get_header_value("Host");
        if (host != hosts[0] && host != hosts[1]) return Refuse(res, 403, "wrong Host header");
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && origin != "http://" + hosts[0] && origin != "http://" + hosts[1])
            return Refuse(res, 403, "requests from other sites are refused");
        if (req.has_param("token")) return SignIn(req, res, access, port);
        if (!access.SignedIn(req))
            return Refuse(res, 403, "missing or wrong token: open the address that scribova-host serve printed");
        if (CheckBody(req, res) == Verdict::Handled) return Verdict::Handled;
        SendUncompressed(req);
        return Verdict::Unhandled;
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        // The page itself says which of its inline scripts and styles are its own (a nonce).
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy", ContentPolicy(""));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(ErrorJson("internal error"), "application/json");
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (GatedServer::BodyOverLimit()) {
            res.status = 413;   // the library says 400 when reading the body fails
            res.set_content(ErrorJson("request body too large"), "application/json");
        } else if (res.body.empty()) {
            res.set_content(ErrorJson("status " + std::to_string(res.status)), "application/json");
        }
    });
}

// Replaces the element that loads an asset with the asset itself, in an
// element of the given tag that carries the nonce.
void InlineAsset(std::string& page, const std::string& element, const char* path, const char* tag, const std::string& nonce) {
    const size_t at = page.find(element);
    const Asset* asset = FindAsset(path);
    if (at == std::string::npos || asset == nullptr) return;
    const std::string close = std::string("</") + tag;
    // Text that would end the element early (or change how it is read) keeps it a file.
    if (asset->body.find(close) != std::string_view::npos || asset->body.find("<!--") != std::string_view::npos) return;
    page.replace(at, element.size(),
                 std::string("<") + tag + " nonce=\"" + nonce + "\">" + std::string(asset->body) + close + ">");
}

// The page with the model's state and its first pictures in it, and its
// style and scripts inline: the browser asks for the pictures while it
// parses the page, and the scripts start from that state without asking
// for anything else first.
std::string IndexPage(const std::string& state, const std::string& pictures, const std::string& nonce) {
    const Asset* index = FindAsset("/index.html");
    std::string page(index->body);
    InlineAsset(page, "<link rel=\"stylesheet\" href=\"/app.css\">", "/app.css", "style", nonce);
    // Every script the page loads from the server.
    const std::string open = "<script src=\"", close = "\"></script>";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t end = page.find(close, at);
        if (end == std::string::npos) break;
        const std::string path = page.substr(at + open.size(), end - at - open.size());
        InlineAsset(page, page.substr(at, end + close.size() - at), path.c_str(), "script", nonce);
    }
    const std::string marker = "<!-- first state -->";
    const size_t at = page.find(marker);
    if (at == std::string::npos) return page;
    // Inside a script element nothing may close it: no '<' is left (JSON has
    // them only inside strings, where \u003c stands for one).
    std::string json;
    json.reserve(state.size());
    for (char c : state) {
        if (c == '<') json += "\\u003c";
        else json += c;
    }
    page.replace(at, marker.size(), pictures + "<script type=\"application/json\" id=\"first-state\">" + json + "</script>");
    return page;
}

void ServeAssets(httplib::Server& server,
                 std::function<std::string(const httplib::Request& req, const std::string& nonce)> index) {
    auto asset = [](const httplib::Request& req, httplib::Response& res) {
        const Asset* a = FindAsset(req.path);
        if (a == nullptr) {
            res.status = 404;
            return;
        }
        res.set_content(std::string(a->body), std::string(a->contentType).c_str());
    };
    auto page = [index](const httplib::Request& req, httplib::Response& res) {
        const std::string nonce = RandomHex(16);
        res.set_header("Content-Security-Policy", ContentPolicy(nonce));
        // The window's size comes with the request (the browser asks again
        // with it at once), so the first pictures are rendered at the zoom
        // that fits the window.
        res.set_header("Accept-CH", kWindowHints);
        res.set_header("Critical-CH", kWindowHints);
        res.set_header("Vary", kWindowHints);
        res.set_content(index(req, nonce), "text/html; charset=utf-8");
    };
    server.Get("/", page);
    server.Get("/index.html", page);
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get(R"(/[a-z_]+\.(html|js|css|svg))", asset);
}

// Ends the strokes nothing was heard of for their time-out (a closed tab, a
// dropped connection: no pen-up comes).
class StrokeWatch {
public:
    StrokeWatch(Hub& hub, Frontend& frontend) : thread_([this, &hub, &frontend] { Run(hub, frontend); }) {}
    ~StrokeWatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    StrokeWatch(const StrokeWatch&) = delete;
    StrokeWatch& operator=(const StrokeWatch&) = delete;

private:
    void Run(Hub& hub, Frontend& frontend) {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            if (stop_ || PenStrokes::Clock::now() < frontend.StrokeDeadline()) continue;
            lock.unlock();
            // Refused while an alert or a dialog is up: tried again after it.
            hub.Call([&frontend] {
                Reply reply;
                reply.changes = frontend.EndStaleStrokes();
                return reply;
            });
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;   // last: started once the rest is made
};

// What stopping the server discards, said on its terminal.
void ReportUnsaved() {
    bool any = false;
    for (AVDoc v : view::DocViews()) {
        const PDDocRec_& doc = hostapp::pdf::CheckDoc(view::CheckView(v).doc);
        if (!doc.needsSave) continue;
        std::fprintf(stderr, "scribova-host: the unsaved changes to %s are discarded\n", doc.path.string().c_str());
        any = true;
    }
    if (!any) std::fprintf(stderr, "scribova-host: stopped; nothing was left unsaved\n");
}

}  // namespace

int Serve(const hostapp::HostOptions& host, const ServeOptions& options) {
    // Ctrl-C and SIGTERM go to one thread that stops the server in order; a
    // second one ends the process at once (saves are atomic: no file is
    // damaged either way).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Hub hub;
    // Uploads, dialogs' files and downloads live in a folder of the server's
    // own; those of servers that were killed go first.
    hostapp::ScratchFolder::RemoveLeftovers(kScratchPrefix);
    const hostapp::ScratchFolder scratch(kScratchPrefix);
    Frontend frontend(hub, scratch.Path());
    DialogFront dialogs(hub, scratch.Path());
    InstallPresenters(hub);
    ObserveProgress(hub);
    hostapp::StartApplication(host);
    for (const fs::path& file : options.files) {
        try {
            AVDoc opened = view::OpenDocView(file);
            frontend.Model().IdOf(opened);
            ShowForReading(opened);
        } catch (const sdk::HostError& e) {
            std::fprintf(stderr, "scribova-host: %s: %s\n", file.string().c_str(),
                         hostapp::pdf::ErrorText(e.code).c_str());
            return 1;
        }
    }

    Access access(options.token);
    // Requests that carry the cookie (or the address's token) are served
    // first, by workers that the others cannot take.
    GatedServer server([&access](std::string_view head) { return access.Carries(head); });
    server.set_payload_max_length(kMaxUpload);
    const int port = server.Bind(options.port);
    if (port <= 0) {
        std::fprintf(stderr, "scribova-host: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    Guard(server, access, port);
    ServeAssets(server, [&hub, &frontend](const httplib::Request& req, const std::string& nonce) {
        frontend.FitWindow(req);
        return IndexPage(hub.State(), frontend.FirstPictures(), nonce);
    });
    frontend.Routes(server);
    dialogs.Routes(server);
    ReadingRoutes(server, hub, frontend.Model());

    const std::string url = Address(port, access.AddressToken());
    std::printf("serving on %s\n", url.c_str());
    std::fflush(stdout);
    if (options.open) LaunchBrowser(url);

    std::thread http([&server] { server.Run(); });
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::fprintf(stderr, "scribova-host: stopping\n");
        hostapp::text::RequestCancel();
        server.Stop();
        hub.Stop();   // ends the UI loop
        gStopSent = true;
        gStopSent.notify_all();
        sigwait(&stopSignals, &signal);
        std::_Exit(130);
    });
    gAsking = true;
    dialogs.Install();
    win::SetHelpPresenter([&frontend](const win::HelpRequest& request) { return frontend.OfferHelp(request.file); });
    std::optional<StrokeWatch> watch(std::in_place, hub, frontend);
    hub.RunUiLoop(
        [&frontend, &dialogs] {
            dialogs.OfferDownloads();
            frontend.RemoveClosedUploads();
            Published published = frontend.Publish();
            frontend.NoteFirstPictures();
            return published;
        },
        [&frontend] { frontend.RenderShownPages(); });
    gAsking = false;
    watch.reset();
    // The signal thread lives on (for a second signal): it must be done with
    // the hub and the server before they go.
    gStopSent.wait(false);
    http.join();
    signals.detach();   // waits for a second signal until the process ends
    // A save that was under way when the signal came has finished: what is
    // discarded is what is unsaved now, a stroke being drawn included.
    frontend.EndStrokes();
    ReportUnsaved();
    win::SetHelpPresenter({});
    hostapp::text::SetProgressObserver(nullptr);
    hostapp::QuitApplication();
    return 0;
}

}  // namespace web
