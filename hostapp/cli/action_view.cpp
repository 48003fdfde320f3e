// "view [page=N] [zoom=Z|fit-width|fit-page] [scroll=X,Y] [rotate=R]
// [layout=single|continuous|facing] [size=WxH]": changes what the active page
// view shows (pages count from 1, zoom 1 = 100%), then prints its state.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/active_view.h"
#include "hostapp/view/views.h"

namespace {

// Any name other than the three is a usage error, so a mistyped layout is caught when the script
// is checked.
ASInt32 ParseLayout(const std::string& text) {
    if (text == "single") return kAVLayoutSinglePage;
    if (text == "continuous") return kAVLayoutContinuous;
    if (text == "facing") return kAVLayoutFacing;
    throw cli::UsageError("view: layout is single, continuous or facing");
}

// Any value other than continuous or facing is printed as "single".
const char* LayoutName(ASInt32 layout) {
    return layout == kAVLayoutContinuous ? "continuous" : layout == kAVLayoutFacing ? "facing" : "single";
}

// One "key=value" of the action, parsed.
struct ViewSetting {
    // The key decides which of the other fields hold the parsed value; the rest keep their
    // defaults.
    std::string key;
    int number = 0;          // page (from 0), rotation, width
    int number2 = 0;         // height
    double zoom = 1;         // 0: fit the width, -1: fit the page
    double x = 0, y = 0;     // scroll
    ASInt32 layout = kAVLayoutSinglePage;
};

// The fit words become the sentinel zooms 0 and -1, which ApplySetting turns into a computed fit;
// a plain zoom is stored as parsed.
ViewSetting ParseSetting(const std::string& word) {
    ViewSetting s;
    std::string value;
    if (!cli::SplitKeyValue(word, s.key, value)) throw cli::UsageError("view: want key=value, got '" + word + "'");
    if (s.key == "page") s.number = cli::ParsePageNumber(value);
    else if (s.key == "zoom" && value == "fit-width") s.zoom = 0;
    else if (s.key == "zoom" && value == "fit-page") s.zoom = -1;
    else if (s.key == "zoom") s.zoom = cli::ParseNumber(value, "zoom");
    else if (s.key == "scroll") cli::ParsePair(value, s.x, s.y, "scroll");
    else if (s.key == "rotate") s.number = cli::ParseInt(value, "rotate");
    else if (s.key == "layout") s.layout = ParseLayout(value);
    else if (s.key == "size") {
        // The text is split at its first 'x': "800x600" gives width 800 and height 600, and text
        // with no 'x' is refused.
        const auto x = value.find('x');
        if (x == std::string::npos) throw cli::UsageError("view: size is WIDTHxHEIGHT");
        s.number = cli::ParseInt(value.substr(0, x), "width");
        s.number2 = cli::ParseInt(value.substr(x + 1), "height");
    } else {
        throw cli::UsageError("view: unknown setting '" + s.key + "'");
    }
    return s;
}

// Every word after the action name is parsed without a document, so a bad setting fails the check
// before the script runs.
void CheckView(const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) ParseSetting(words[i]);
}

void ApplySetting(AVPageView pv, const ViewSetting& s) {
    namespace v = hostapp::view;
    // A positive zoom is set as given; otherwise FitZoom is asked to fit the page (true, from -1)
    // or the width (false, from 0).
    if (s.key == "page") v::ShowPage(pv, s.number);
    else if (s.key == "zoom") v::SetZoom(pv, s.zoom > 0 ? s.zoom : v::FitZoom(pv, s.zoom < 0));
    else if (s.key == "scroll") v::SetScroll(pv, s.x, s.y);
    else if (s.key == "rotate") v::SetRotation(pv, s.number);
    else if (s.key == "layout") v::SetLayout(pv, s.layout);
    else if (s.key == "size") v::SetViewportSize(pv, s.number, s.number2);
}

void View(cli::ScriptContext&, const std::vector<std::string>& words) {
    AVDoc doc = hostapp::ActiveDocView();
    if (doc == nullptr) throw cli::RunError("view: no document is open");
    AVPageView pv = hostapp::view::CheckView(doc).pageView.get();
    // Settings are parsed and applied one at a time, in the order written, so a later one acts on
    // the state left by an earlier one (for example "page=3 scroll=0,100"). A failure names the
    // key that failed.
    for (size_t i = 1; i < words.size(); ++i) {
        const ViewSetting setting = ParseSetting(words[i]);
        cli::WithDocErrors("view " + setting.key, [&] { ApplySetting(pv, setting); });
    }
    // The device origin offset is fetched only for the report line.
    AVDevCoord ox = 0, oy = 0;
    hostapp::view::DeviceOriginOffset(pv, ox, oy);
    // The current page and the visible range are held from 0 and printed from 1.
    std::printf("view: page %d zoom %g rotate %d layout %s size %dx%d visible %d-%d offset %d,%d\n", pv->page + 1,
                pv->zoom, pv->rotation, LayoutName(pv->layout), pv->width, pv->height,
                hostapp::view::FirstVisiblePage(pv) + 1, hostapp::view::LastVisiblePage(pv) + 1, ox, oy);
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("view",
                    "view [page=N] [zoom=Z|fit-width|fit-page] [scroll=X,Y] [rotate=R] [layout=single|continuous|facing] [size=WxH]  "
                    "change and print the active page view (scroll: window pixels right and down)",
                    View, CheckView);
