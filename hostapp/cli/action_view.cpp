// "view [page=N] [zoom=Z] [rotate=R] [layout=single|continuous|facing]
// [size=WxH]": changes what the active page view shows (pages count from 1,
// zoom 1 = 100%), then prints its state.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/active_view.h"
#include "hostapp/view/views.h"

namespace {

ASInt32 ParseLayout(const std::string& text) {
    if (text == "single") return kAVLayoutSinglePage;
    if (text == "continuous") return kAVLayoutContinuous;
    if (text == "facing") return kAVLayoutFacing;
    throw cli::UsageError("view: layout is single, continuous or facing");
}

const char* LayoutName(ASInt32 layout) {
    return layout == kAVLayoutContinuous ? "continuous" : layout == kAVLayoutFacing ? "facing" : "single";
}

void ApplySetting(AVPageView pv, const std::string& key, const std::string& value) {
    namespace v = hostapp::view;
    if (key == "page") v::ShowPage(pv, cli::ParsePageNumber(value));
    else if (key == "zoom") v::SetZoom(pv, cli::ParseNumber(value, "zoom"));
    else if (key == "rotate") v::SetRotation(pv, cli::ParseInt(value, "rotate"));
    else if (key == "layout") v::SetLayout(pv, ParseLayout(value));
    else if (key == "size") {
        const auto x = value.find('x');
        if (x == std::string::npos) throw cli::UsageError("view: size is WIDTHxHEIGHT");
        v::SetViewportSize(pv, cli::ParseInt(value.substr(0, x), "width"), cli::ParseInt(value.substr(x + 1), "height"));
    } else {
        throw cli::UsageError("view: unknown setting '" + key + "'");
    }
}

void View(cli::ScriptContext&, const std::vector<std::string>& words) {
    AVDoc doc = hostapp::ActiveDocView();
    if (doc == nullptr) throw cli::RunError("view: no document is open");
    AVPageView pv = hostapp::view::CheckView(doc).pageView.get();
    for (size_t i = 1; i < words.size(); ++i) {
        std::string key, value;
        if (!cli::SplitKeyValue(words[i], key, value)) throw cli::UsageError("view: want key=value, got '" + words[i] + "'");
        cli::WithDocErrors("view " + key, [&] { ApplySetting(pv, key, value); });
    }
    AVDevCoord ox = 0, oy = 0;
    hostapp::view::DeviceOriginOffset(pv, ox, oy);
    std::printf("view: page %d zoom %g rotate %d layout %s size %dx%d visible %d-%d offset %d,%d\n", pv->page + 1,
                pv->zoom, pv->rotation, LayoutName(pv->layout), pv->width, pv->height,
                hostapp::view::FirstVisiblePage(pv) + 1, hostapp::view::LastVisiblePage(pv) + 1, ox, oy);
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("view",
                    "view [page=N] [zoom=Z] [rotate=R] [layout=single|continuous|facing] [size=WxH]  change and print the active page view",
                    View);
