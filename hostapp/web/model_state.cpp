#include "hostapp/web/model_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/json.h"
#include "hostapp/core/ui_description.h"
#include "hostapp/core/ui.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"
#include "hostapp/web/hub.h"
#include "platform/ink/pen_input.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace web {
namespace {

namespace view = hostapp::view;

constexpr size_t kDamageKept = 256;

const char* LayoutName(ASInt32 layout) {
    return layout == kAVLayoutContinuous ? "continuous" : layout == kAVLayoutFacing ? "facing" : "single";
}

const char* FitName(view::Fit fit) {
    return fit == view::Fit::Width ? "width" : fit == view::Fit::Page ? "page" : "none";
}

std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// Window pixels = device coordinates - the device origin offset.
void Offset(AVPageView pv, double& x, double& y) {
    AVDevCoord ox = 0, oy = 0;
    view::DeviceOriginOffset(pv, ox, oy);
    x = ox;
    y = oy;
}

std::string HexColor(long bgr) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<unsigned>(bgr & 0xFF),
                  static_cast<unsigned>((bgr >> 8) & 0xFF), static_cast<unsigned>((bgr >> 16) & 0xFF));
    return buffer;
}

// Drawing attributes as the page draws them; width in window pixels.
std::string AttributesJson(const win::LiveInkStroke& ink, int dpi) {
    // Ink units are hundredths of a millimetre.
    const double width = ink.widthInk * (dpi > 0 ? dpi : 96) / 2540.0;
    const char* mode = ink.rasterOperation == 16 ? "white" : ink.rasterOperation == 9 ? "multiply" : "copy";
    return "\"color\":\"" + HexColor(ink.color) + "\",\"width\":" + Number(width) +
           ",\"opacity\":" + Number(1.0 - ink.transparency / 255.0) + ",\"mode\":\"" + mode + "\"";
}

int WindowDpi(win::HWND window) {
    win::HDC dc = win::GetDC(window);
    const int dpi = dc != nullptr ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 96;
    if (dc != nullptr) win::ReleaseDC(window, dc);
    return dpi;
}

void CollectBitmaps(const AVToolBarRec_& bar, std::map<int, AVIcon>& out) {
    for (const AVToolButtonRec_* b : bar.buttons) {
        if (const int n = hostapp::IconBitmapNumber(b->icon)) out[n] = b->icon;
        if (b->flyout != nullptr) CollectBitmaps(*b->flyout, out);
    }
}

void CollectBitmaps(const AVMenuRec_& menu, std::map<int, AVIcon>& out) {
    for (const AVMenuItemRec_* item : menu.items) {
        if (const int n = hostapp::IconBitmapNumber(item->icon)) out[n] = item->icon;
        if (item->submenu != nullptr) CollectBitmaps(*item->submenu, out);
    }
}

}  // namespace

AVDoc ModelState::Doc(int id) {
    for (const auto& [view, known] : ids_)
        if (known == id) return view;
    throw HttpError{410, "document " + std::to_string(id) + " is not open"};
}

int ModelState::IdOf(AVDoc view) {
    auto [it, added] = ids_.emplace(view, nextId_);
    if (added) ++nextId_;
    return it->second;
}

AVIcon ModelState::Bitmap(int number) const {
    auto it = bitmaps_.find(number);
    return it == bitmaps_.end() ? nullptr : it->second;
}

win::HCURSOR ModelState::Cursor(int number) const {
    auto it = cursors_.find(number);
    return it == cursors_.end() ? nullptr : it->second;
}

unsigned ModelState::ContentGeneration(PDDoc handle) {
    const PDDocRec_& doc = hostapp::pdf::CheckDoc(handle);
    return doc.generation - doc.flagChanges;
}

void ModelState::AddDamage(int id, AVPageView pv, int page, double x0, double y0, double x1, double y1) {
    const view::DeviceBox box = view::PageDeviceBox(pv, page);
    const double left = std::max(x0, box.x), top = std::max(y0, box.y);
    const double right = std::min(x1, box.x + box.width), bottom = std::min(y1, box.y + box.height);
    if (right <= left || bottom <= top) return;
    pictures_.ForgetPage(id, page);
    damage_.push_back(Damage{++damageSeq_, id, page, static_cast<int>(std::floor(left - box.x)) - 1,
                             static_cast<int>(std::floor(top - box.y)) - 1, static_cast<int>(std::ceil(right - box.x)) + 1,
                             static_cast<int>(std::ceil(bottom - box.y)) + 1});
    if (damage_.size() > kDamageKept) damage_.erase(damage_.begin(), damage_.end() - kDamageKept);
}

void ModelState::AddDamageElsewhere(int id, int first, int last) {
    damage_.push_back(Damage{++damageSeq_, id, -1, 0, 0, 0, 0, first, last});
    if (damage_.size() > kDamageKept) damage_.erase(damage_.begin(), damage_.end() - kDamageKept);
}

// New entries of the page view's invalidation list become damage of the
// visible pages they touch. A change of what the document draws that came
// without an invalidation, and any change that may reach past what was
// invalidated (a page's content rewritten, an annotation removed), damages every
// visible page, so no picture stays stale; setting the needs-save flag alone
// (pooled ink) changes no picture.
void ModelState::CollectDamage(AVDoc handle, int id) {
    AVDocRec_& rec = view::CheckView(handle);
    AVPageView pv = rec.pageView.get();
    Seen& seen = seen_[id];
    const unsigned generation = ContentGeneration(rec.doc);
    const int first = view::FirstVisiblePage(pv), last = view::LastVisiblePage(pv);
    bool invalidated = false;
    if (seen.invalidations > pv->invalidated.size()) seen.invalidations = 0;
    for (size_t i = seen.invalidations; i < pv->invalidated.size(); ++i) {
        const AVDevRect& r = pv->invalidated[i];
        for (int page = first; page <= last; ++page) AddDamage(id, pv, page, r.left, r.top, r.right, r.bottom);
        invalidated = true;
    }
    seen.invalidations = pv->invalidated.size();
    // A page's content rewritten or an annotation taken off may have changed
    // more than the part its writer invalidated (the eraser takes out whole
    // paths and highlights it only touched).
    const unsigned pageWideChanges = hostapp::pdf::CheckDoc(rec.doc).pageWideChanges;
    if ((generation != seen.generation && !invalidated) || pageWideChanges != seen.pageWideChanges) {
        for (int page = first; page <= last; ++page) AddDamage(id, pv, page, -1e9, -1e9, 1e9, 1e9);
    }
    // Pictures of pages out of view that the browser keeps may show an older
    // state now: which pages a change reached is not known.
    if (generation != seen.generation) AddDamageElsewhere(id, first, last);
    seen.generation = generation;
    seen.pageWideChanges = pageWideChanges;
}

std::string ModelState::DocsJson() {
    // Forget the ids of closed views.
    const std::vector<AVDoc> open = view::DocViews();
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end()) {
            seen_.erase(it->second);
            pictures_.ForgetDoc(it->second);
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    std::string out = "[";
    for (AVDoc v : open) {
        const int id = IdOf(v);
        CollectDamage(v, id);
        PDDocRec_& doc = hostapp::pdf::CheckDoc(view::CheckView(v).doc);
        out += (out.size() > 1 ? "," : "");
        out += "{\"id\":" + std::to_string(id) + ",\"name\":" + hostapp::JsonString(doc.path.filename().string()) +
               ",\"pages\":" + std::to_string(hostapp::pdf::PageCount(doc)) +
               ",\"modified\":" + (doc.needsSave ? "true" : "false") +
               ",\"active\":" + (v == hostapp::ActiveDocView() ? "true" : "false") + "}";
    }
    return out + "]";
}

std::string ModelState::ViewJson(AVDoc handle) {
    if (handle == nullptr) return "null";
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    double ox = 0, oy = 0;
    Offset(&pv, ox, oy);
    std::ostringstream out;
    out.precision(17);   // the zoom as it is: page pictures are asked for at it
    const view::DeviceBox extent = view::LayoutExtent(&pv);
    out << "{\"doc\":" << IdOf(handle) << ",\"page\":" << pv.page << ",\"zoom\":" << pv.zoom
        << ",\"rotation\":" << pv.rotation << ",\"layout\":\"" << LayoutName(pv.layout) << "\",\"fit\":\""
        << FitName(pv.fit) << "\",\"width\":" << pv.width << ",\"height\":" << pv.height << ",\"origin\":["
        << std::lround(ox) << "," << std::lround(oy) << "],\"extent\":[" << std::lround(extent.width) << ","
        << std::lround(extent.height) << "],\"pages\":[";
    const int first = view::FirstVisiblePage(&pv), last = view::LastVisiblePage(&pv);
    for (int page = first; page <= last; ++page) {
        const view::DeviceBox box = view::PageDeviceBox(&pv, page);
        out << (page > first ? "," : "") << "{\"page\":" << page << ",\"x\":" << std::lround(box.x - ox)
            << ",\"y\":" << std::lround(box.y - oy) << ",\"width\":" << std::lround(box.width)
            << ",\"height\":" << std::lround(box.height) << "}";
    }
    out << "]}";
    return out.str();
}

std::vector<ModelState::Damage> ModelState::DamageSince(std::uint64_t since) const {
    std::vector<Damage> out;
    for (const Damage& d : damage_)
        if (d.seq > since) out.push_back(d);
    return out;
}

std::string ModelState::DamageJson() const {
    std::string out = "{\"seq\":" + std::to_string(damageSeq_) + ",\"rects\":[";
    for (size_t i = 0; i < damage_.size(); ++i) {
        const Damage& d = damage_[i];
        out += (i ? "," : "");
        if (d.page < 0) {
            out += "{\"seq\":" + std::to_string(d.seq) + ",\"doc\":" + std::to_string(d.doc) +
                   ",\"page\":-1,\"first\":" + std::to_string(d.first) + ",\"last\":" + std::to_string(d.last) + "}";
            continue;
        }
        out += "{\"seq\":" + std::to_string(d.seq) + ",\"doc\":" + std::to_string(d.doc) +
               ",\"page\":" + std::to_string(d.page) + ",\"x0\":" + std::to_string(d.x0) +
               ",\"y0\":" + std::to_string(d.y0) + ",\"x1\":" + std::to_string(d.x1) + ",\"y1\":" + std::to_string(d.y1) + "}";
    }
    return out + "]}";
}

std::string ModelState::CursorJson() {
    if (hostapp::WaitCursorShown()) return "{\"system\":\"wait\"}";
    win::HCURSOR cursor = win::GetCursor();
    win::CursorInfo info{};
    if (cursor == nullptr || !win::GetCursorInfo(cursor, &info)) return "null";
    if (info.system) {
        const char* name = info.resourceId == win::IDC_IBEAM ? "text"
                           : info.resourceId == win::IDC_WAIT ? "wait"
                           : info.resourceId == win::IDC_CROSS ? "crosshair"
                                                               : "default";
        return std::string("{\"system\":\"") + name + "\"}";
    }
    cursors_[static_cast<int>(info.resourceId)] = cursor;
    return "{\"id\":" + std::to_string(info.resourceId) + ",\"hotX\":" + std::to_string(info.hotX) +
           ",\"hotY\":" + std::to_string(info.hotY) + "}";
}

std::string ModelState::InkJson(AVDoc handle) {
    if (handle == nullptr) return "null";
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    win::LiveInkStroke ink;
    if (!win::NewInkAttributes(pv.window, ink)) return "null";
    return "{" + AttributesJson(ink, WindowDpi(pv.window)) + "}";
}

std::string ModelState::LiveInkJson(AVDoc handle) {
    if (handle == nullptr) return "[]";
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    const int dpi = WindowDpi(pv.window);
    std::string out = "[";
    for (const win::LiveInkStroke& stroke : win::LiveInk(pv.window)) {
        out += (out.size() > 1 ? "," : "");
        out += "{" + AttributesJson(stroke, dpi) + ",\"points\":[";
        for (size_t i = 0; i < stroke.pixels.size(); ++i)
            out += (i ? "," : "") + std::to_string(stroke.pixels[i].x) + "," + std::to_string(stroke.pixels[i].y);
        out += "]}";
    }
    return out + "]";
}

// The selected characters as quads in their page picture's pixels.
std::string ModelState::SelectionJson(AVDoc handle) {
    const hostapp::text::TextSelection* selection = handle != nullptr ? hostapp::text::SelectionOf(handle) : nullptr;
    if (selection == nullptr) return "[]";
    AVPageView pv = view::CheckView(handle).pageView.get();
    const int first = view::FirstVisiblePage(pv), last = view::LastVisiblePage(pv);
    std::string out = "[";
    for (const hostapp::text::SelectedChar& c : selection->chars) {
        if (c.page < first || c.page > last) continue;
        const view::DeviceBox box = view::PageDeviceBox(pv, c.page);
        out += (out.size() > 1 ? "," : "");
        out += "{\"page\":" + std::to_string(c.page) + ",\"quad\":[";
        for (size_t k = 0; k < c.quad.size(); ++k) {
            double dx = 0, dy = 0;
            view::PageUserToDevice(pv, c.page, FixedToFloat(c.quad[k].h), FixedToFloat(c.quad[k].v), dx, dy);
            out += (k ? "," : "") + Number(dx - box.x) + "," + Number(dy - box.y);
        }
        out += "]}";
    }
    return out + "]";
}

Published ModelState::Publish() {
    bitmaps_.clear();
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) CollectBitmaps(*bar, bitmaps_);
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) CollectBitmaps(*menu, bitmaps_);
    const std::string docs = DocsJson();
    AVDoc active = hostapp::ActiveDocView();
    std::string ui = hostapp::DescribeUi(true);
    while (!ui.empty() && (ui.back() == '\n' || ui.back() == ' ')) ui.pop_back();
    return Published{"{\"docs\":" + docs + ",\"view\":" + ViewJson(active) + ",\"damage\":" + DamageJson() +
                         ",\"cursor\":" + CursorJson() + ",\"ink\":" + InkJson(active) + ",\"live\":" + LiveInkJson(active) +
                         ",\"selection\":" + SelectionJson(active) + "}",
                     std::move(ui)};
}

}  // namespace web
