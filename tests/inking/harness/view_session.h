// Stroke conversion and the eraser run in-process against the real host
// library: a fixture copy opened in a real document view (page view with
// zoom, rotation, layout, device origin), strokes handed over in window
// pixels as the inking tool hands them, the document saved and read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host_session.h"
#include "plugin/inking/path_geometry.h"
#include "plugin/inking/stroke_types.h"

namespace scribova::test {

class ViewSession {
public:
    ViewSession();
    ~ViewSession();
    ViewSession(const ViewSession&) = delete;
    ViewSession& operator=(const ViewSession&) = delete;

    // Opens a copy of the fixture in a new, active document view.
    AVPageView Open(const std::string& fixture);
    // page counts from 0; zoom 1 is one pixel per unit.
    void Show(ASInt32 page, double zoom, ASInt32 layout = 1 /* single page */);
    // Window pixels of the page view at page points of its current page.
    WindowPoints ToWindow(const std::vector<CPoint2D>& pagePoints) const;
    // Saves the document to name in the scratch folder and closes the view.
    std::filesystem::path SaveAndClose(const std::string& name);

    AVPageView pageView() const { return pageView_; }
    AVDoc docView() const { return docView_; }
    HostSession& host() { return host_; }

private:
    HostSession host_;
    AVDoc docView_ = nullptr;
    AVPageView pageView_ = nullptr;
};

}  // namespace scribova::test
