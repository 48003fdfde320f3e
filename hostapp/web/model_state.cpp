/*
 * Builds the JSON model the browser front end draws from the host's views. Publish gathers toolbar
 * and menu icons, the open documents, the active view's layout, damage rectangles, cursor, ink and
 * selection, and returns them with the UI description. ModelState keeps state between publishes:
 * an integer id for each view, what each document's invalidation list and change counters were at
 * the last publish (seen_), a log of damage entries with rising sequence numbers, and the icons
 * and cursors last seen so that a later request by number can find them. DocsJson runs first in
 * Publish because it gives ids and drops the state of closed views.
 */
#include "hostapp/web/model_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/ui_description.h"
#include "platform/ui/json.h"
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

// Only the newest 256 damage entries are kept; older ones are erased from the front.
constexpr size_t kDamageKept = 256;

const char* LayoutName(ASInt32 layout) {
    // Any layout other than continuous or facing is reported as single.
    return layout == kAVLayoutContinuous ? "continuous" : layout == kAVLayoutFacing ? "facing" : "single";
}

const char* FitName(view::Fit fit) {
    return fit == view::Fit::Width ? "width" : fit == view::Fit::Page ? "page" : "none";
}


// Window pixels = device coordinates - the device origin offset.
void Offset(AVPageView pv, double& x, double& y) {
    AVDevCoord ox = 0, oy = 0;
    view::DeviceOriginOffset(pv, ox, oy);
    // x and y receive the device origin offset itself; callers subtract it from device
    // coordinates.
    x = ox;
    y = oy;
}

std::string HexColor(long bgr) {
    char buffer[8];
    // Blue sits in the high byte and red in the low one, so the bytes are written in reverse:
    // 0x0000FF gives #ff0000.
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<unsigned>(bgr & 0xFF),
                  static_cast<unsigned>((bgr >> 8) & 0xFF), static_cast<unsigned>((bgr >> 16) & 0xFF));
    return buffer;
}

// Drawing attributes as the page draws them; width in window pixels.
ui::Json AttributesJson(const win::LiveInkStroke& ink, int dpi) {
    // Ink units are hundredths of a millimetre.
    const double width = ink.widthInk * (dpi > 0 ? dpi : 96) / 2540.0;
    // Any raster operation other than these two draws as copy.
    const char* mode = ink.rasterOperation == 16 ? "white" : ink.rasterOperation == 9 ? "multiply" : "copy";
    // The width converts at 2540 hundredths of a millimetre per inch, so 53 at 96 dpi is about 2.0
    // pixels, and a dpi of 0 or less counts as 96; a transparency of 0 gives opacity 1 and 255
    // gives 0.
    return {{"color", HexColor(ink.color)},
            {"width", ui::Hundredths(width)},
            {"opacity", ui::Hundredths(1.0 - ink.transparency / 255.0)},
            {"mode", mode}};
}

int WindowDpi(win::HWND window) {
    win::HDC dc = win::GetDC(window);
    // Without a device context the dpi falls back to 96, and the context is released only when one
    // was obtained.
    const int dpi = dc != nullptr ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 96;
    if (dc != nullptr) win::ReleaseDC(window, dc);
    return dpi;
}

void CollectBitmaps(const AVToolBarRec_& bar, std::map<int, AVIcon>& out) {
    for (const AVToolButtonRec_* b : bar.buttons) {
        // Only icons with a nonzero bitmap number are recorded, flyouts included; a later icon
        // with the same number replaces an earlier one.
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
    // Linear search of ids_ by value; an id that is not found, such as one whose view has closed,
    // gives 410.
    for (const auto& [view, known] : ids_)
        if (known == id) return view;
    throw HttpError{410, "document " + std::to_string(id) + " is not open"};
}

int ModelState::IdOf(AVDoc view) {
    // emplace leaves an existing entry alone, so a view keeps its first id and nextId_ advances
    // only for new views.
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
    // Changes that only set the needs-save flag are subtracted, so they do not count as changes to
    // what the document draws.
    return doc.generation - doc.flagChanges;
}

void ModelState::AddDamage(int id, AVPageView pv, int page, double x0, double y0, double x1, double y1) {
    const view::DeviceBox box = view::PageDeviceBox(pv, page);
    // The rectangle is clipped to the page's device box; one that misses the page adds nothing.
    const double left = std::max(x0, box.x), top = std::max(y0, box.y);
    const double right = std::min(x1, box.x + box.width), bottom = std::min(y1, box.y + box.height);
    if (right <= left || bottom <= top) return;
    // Cached pictures of the page are dropped before the damage is recorded.
    pictures_.ForgetPage(id, page);
    // Stored relative to the page's top-left and widened by one pixel on each side: device x
    // 10.4..20.2 on a page at x 5 gives x0 4 and x1 17.
    damage_.push_back(Damage{++damageSeq_, id, page, static_cast<int>(std::floor(left - box.x)) - 1,
                             static_cast<int>(std::floor(top - box.y)) - 1, static_cast<int>(std::ceil(right - box.x)) + 1,
                             static_cast<int>(std::ceil(bottom - box.y)) + 1});
    if (damage_.size() > kDamageKept) damage_.erase(damage_.begin(), damage_.end() - kDamageKept);
}

void ModelState::AddDamageElsewhere(int id, int first, int last) {
    // Page -1 marks damage to pages outside first..last, the pages visible now; the box stays
    // zero.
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
    // A list shorter than the count already seen has been reset, so it is read from its start.
    if (seen.invalidations > pv->invalidated.size()) seen.invalidations = 0;
    for (size_t i = seen.invalidations; i < pv->invalidated.size(); ++i) {
        const AVDevRect& r = pv->invalidated[i];
        // Each new rectangle is tried on every visible page; AddDamage drops the pages it misses.
        for (int page = first; page <= last; ++page) AddDamage(id, pv, page, r.left, r.top, r.right, r.bottom);
        invalidated = true;
    }
    seen.invalidations = pv->invalidated.size();
    // A page's content rewritten or an annotation taken off may have changed
    // more than the part its writer invalidated (the eraser takes out whole
    // paths and highlights it only touched).
    const unsigned pageWideChanges = hostapp::pdf::CheckDoc(rec.doc).pageWideChanges;
    // The ±1e9 rectangle clips to each visible page's whole box.
    if ((generation != seen.generation && !invalidated) || pageWideChanges != seen.pageWideChanges) {
        for (int page = first; page <= last; ++page) AddDamage(id, pv, page, -1e9, -1e9, 1e9, 1e9);
    }
    // Pictures of pages out of view that the browser keeps may show an older
    // state now: which pages a change reached is not known.
    if (generation != seen.generation) AddDamageElsewhere(id, first, last);
    // The counters are stored only after the comparisons, so the next call sees what changed since
    // this one.
    seen.generation = generation;
    seen.pageWideChanges = pageWideChanges;
}

ui::Json ModelState::DocsJson() {
    // Forget the ids of closed views.
    const std::vector<AVDoc> open = view::DocViews();
    // Closed views lose their id, their seen_ record and their cached pictures before any ids are
    // given out below.
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end()) {
            seen_.erase(it->second);
            pictures_.ForgetDoc(it->second);
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    ui::Json out = ui::Json::array();
    for (AVDoc v : open) {
        const int id = IdOf(v);
        // Damage is collected for every open view on each publish, not only the active one.
        CollectDamage(v, id);
        PDDocRec_& doc = hostapp::pdf::CheckDoc(view::CheckView(v).doc);
        out.push_back({{"id", id},
                       {"name", doc.path.filename().string()},
                       {"pages", hostapp::pdf::PageCount(doc)},
                       {"modified", doc.needsSave},
                       {"active", v == hostapp::ActiveDocView()}});
    }
    return out;
}

// The zoom as it is (page pictures are asked for at it); the library writes
// a number that is not finite as null, never as text JSON cannot read.
ui::Json ModelState::ViewJson(AVDoc handle) {
    // With no active view the view is null.
    if (handle == nullptr) return nullptr;
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    double ox = 0, oy = 0;
    Offset(&pv, ox, oy);
    const view::DeviceBox extent = view::LayoutExtent(&pv);
    ui::Json pages = ui::Json::array();
    const int first = view::FirstVisiblePage(&pv), last = view::LastVisiblePage(&pv);
    for (int page = first; page <= last; ++page) {
        const view::DeviceBox box = view::PageDeviceBox(&pv, page);
        // Page boxes are sent in window pixels, rounded.
        pages.push_back({{"page", page},
                         {"x", std::lround(box.x - ox)},
                         {"y", std::lround(box.y - oy)},
                         {"width", std::lround(box.width)},
                         {"height", std::lround(box.height)}});
    }
    return {{"doc", IdOf(handle)},
            {"page", pv.page},
            {"zoom", pv.zoom},
            {"rotation", pv.rotation},
            {"layout", LayoutName(pv.layout)},
            {"fit", FitName(pv.fit)},
            {"width", pv.width},
            {"height", pv.height},
            {"origin", {std::lround(ox), std::lround(oy)}},
            {"extent", {std::lround(extent.width), std::lround(extent.height)}},
            {"pages", std::move(pages)}};
}

std::vector<ModelState::Damage> ModelState::DamageSince(std::uint64_t since) const {
    // Entries with a seq above since, in order; since 0 gives every kept entry.
    std::vector<Damage> out;
    for (const Damage& d : damage_)
        if (d.seq > since) out.push_back(d);
    return out;
}

ui::Json ModelState::DamageJson() const {
    ui::Json rects = ui::Json::array();
    for (const Damage& d : damage_) {
        // A page below 0 marks damage elsewhere, which carries the visible range instead of a box.
        if (d.page < 0)
            rects.push_back({{"seq", d.seq}, {"doc", d.doc}, {"page", -1}, {"first", d.first}, {"last", d.last}});
        else
            rects.push_back({{"seq", d.seq}, {"doc", d.doc}, {"page", d.page}, {"x0", d.x0}, {"y0", d.y0}, {"x1", d.x1}, {"y1", d.y1}});
    }
    // seq is the last number given out, even when that entry has been erased.
    return {{"seq", damageSeq_}, {"rects", std::move(rects)}};
}

ui::Json ModelState::CursorJson() {
    // A wait cursor the host shows takes precedence over the cursor that is set.
    if (hostapp::WaitCursorShown()) return {{"system", "wait"}};
    win::HCURSOR cursor = win::GetCursor();
    win::CursorInfo info{};
    if (cursor == nullptr || !win::GetCursorInfo(cursor, &info)) return nullptr;
    // System cursors are sent by name; any other system cursor becomes "default".
    if (info.system) {
        const char* name = info.resourceId == win::IDC_IBEAM ? "text"
                           : info.resourceId == win::IDC_WAIT ? "wait"
                           : info.resourceId == win::IDC_CROSS ? "crosshair"
                                                               : "default";
        return {{"system", name}};
    }
    // A custom cursor's handle is kept under its resource id, so that Cursor(number) can find it
    // later.
    cursors_[static_cast<int>(info.resourceId)] = cursor;
    return {{"id", info.resourceId}, {"hotX", info.hotX}, {"hotY", info.hotY}};
}

ui::Json ModelState::InkJson(AVDoc handle) {
    if (handle == nullptr) return nullptr;
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    win::LiveInkStroke ink;
    // Null when the window gives no attributes for new ink.
    if (!win::NewInkAttributes(pv.window, ink)) return nullptr;
    return AttributesJson(ink, WindowDpi(pv.window));
}

ui::Json ModelState::LiveInkJson(AVDoc handle) {
    ui::Json out = ui::Json::array();
    if (handle == nullptr) return out;
    AVPageViewRec_& pv = *view::CheckView(handle).pageView;
    const int dpi = WindowDpi(pv.window);
    for (const win::LiveInkStroke& stroke : win::LiveInk(pv.window)) {
        ui::Json points = ui::Json::array();
        // Points are flattened into x, y pairs.
        for (const auto& p : stroke.pixels) {
            points.push_back(p.x);
            points.push_back(p.y);
        }
        ui::Json entry = AttributesJson(stroke, dpi);
        entry["points"] = std::move(points);
        out.push_back(std::move(entry));
    }
    return out;
}

// The selected characters as quads in their page picture's pixels.
ui::Json ModelState::SelectionJson(AVDoc handle) {
    ui::Json out = ui::Json::array();
    const hostapp::text::TextSelection* selection = handle != nullptr ? hostapp::text::SelectionOf(handle) : nullptr;
    if (selection == nullptr) return out;
    AVPageView pv = view::CheckView(handle).pageView.get();
    const int first = view::FirstVisiblePage(pv), last = view::LastVisiblePage(pv);
    for (const hostapp::text::SelectedChar& c : selection->chars) {
        // Only characters on visible pages are sent.
        if (c.page < first || c.page > last) continue;
        const view::DeviceBox box = view::PageDeviceBox(pv, c.page);
        ui::Json quad = ui::Json::array();
        for (const auto& corner : c.quad) {
            double dx = 0, dy = 0;
            // Each corner goes from page user space (fixed point) to device coordinates, then is
            // made relative to the page box and rounded to hundredths.
            view::PageUserToDevice(pv, c.page, FixedToFloat(corner.h), FixedToFloat(corner.v), dx, dy);
            quad.push_back(ui::Hundredths(dx - box.x));
            quad.push_back(ui::Hundredths(dy - box.y));
        }
        out.push_back({{"page", c.page}, {"quad", std::move(quad)}});
    }
    return out;
}

Published ModelState::Publish() {
    // bitmaps_ is rebuilt from the current toolbars and menus on each publish, so Bitmap finds
    // only icons they hold now.
    bitmaps_.clear();
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) CollectBitmaps(*bar, bitmaps_);
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) CollectBitmaps(*menu, bitmaps_);
    // DocsJson comes first: it drops closed views and fills the damage log that DamageJson reads,
    // and it gives the ids ViewJson uses.
    ui::Json docs = DocsJson();
    AVDoc active = hostapp::ActiveDocView();
    ui::Json model = {{"docs", std::move(docs)},     {"view", ViewJson(active)},
                            {"damage", DamageJson()},      {"cursor", CursorJson()},
                            {"ink", InkJson(active)},      {"live", LiveInkJson(active)},
                            {"selection", SelectionJson(active)}};
    // The UI description goes apart from the model, so Hub can leave it out for a browser that
    // already holds it.
    return Published{std::move(model), hostapp::UiJson()};
}

}  // namespace web
