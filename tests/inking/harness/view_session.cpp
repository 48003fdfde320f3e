/*
 * Opens a writable copy of a test fixture in a real host document view and converts page points
 * into the window pixels that view would report. Open must come first, because Show, ToWindow and
 * SaveAndClose all use the page view it stores. SaveAndClose writes the document into the scratch
 * folder and clears both handles.
 */
#include "view_session.h"

#include <cmath>

#include "hostapp/view/views.h"

namespace scribova::test {

ViewSession::ViewSession() = default;

// Closes every open document view, not only this session's, and swallows host errors so the
// destructor never throws.
ViewSession::~ViewSession() {
    try {
        hostapp::view::CloseAllDocViews();
    } catch (const sdk::HostError&) {
    }
}

AVPageView ViewSession::Open(const std::string& fixture) {
    const std::filesystem::path copy = host_.scratch() / ("in-" + fixture);
    std::filesystem::copy_file(FixturePath(fixture), copy, std::filesystem::copy_options::overwrite_existing);
    // The copy is made writable by its owner, whatever permissions the fixture carried.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    docView_ = hostapp::view::OpenDocView(copy);
    pageView_ = AVDocGetPageView(docView_);
    return pageView_;
}

void ViewSession::Show(ASInt32 page, double zoom, ASInt32 layout) {
    // Layout and zoom are set before the page is shown.
    hostapp::view::SetLayout(pageView_, layout);
    hostapp::view::SetZoom(pageView_, zoom);
    hostapp::view::ShowPage(pageView_, page);
}

WindowPoints ViewSession::ToWindow(const std::vector<CPoint2D>& pagePoints) const {
    AVDevCoord offsetX = 0, offsetY = 0;
    AVPageViewGetDevOriginOffset(pageView_, &offsetX, &offsetY);
    WindowPoints out;
    for (const CPoint2D& p : pagePoints) {
        const ASFixedPoint point{FloatToFixed(p.x), FloatToFixed(p.y)};
        AVDevCoord x = 0, y = 0;
        AVPageViewPointToDevice(pageView_, &point, &x, &y);
        // Device coordinates are shifted by the view's origin offset, so device x 150 with offset
        // 50 becomes window x 100.
        out.push_back({x - offsetX, y - offsetY});
    }
    return out;
}

std::filesystem::path ViewSession::SaveAndClose(const std::string& name) {
    const std::filesystem::path out = host_.scratch() / name;
    PDDocSave(AVDocGetPDDoc(docView_), out.c_str());
    hostapp::view::CloseDocView(docView_);
    docView_ = nullptr;
    pageView_ = nullptr;
    return out;
}

}  // namespace scribova::test
