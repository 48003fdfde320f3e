// "stroke [window] x,y x,y ...": one pen stroke through the points, in the
// current page's user space (or, after "window", in page-view window pixels),
// drawn on the active page view as a pen would draw it.
#include "hostapp/cli/action_stroke.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "hostapp/input/script_pen.h"

namespace cli {

namespace {

std::string FormatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

hostapp::PenTarget PenTargetOrFail(const char* action) {
    try {
        return hostapp::ActivePenTarget();
    } catch (const std::exception& e) {
        throw RunError(std::string(action) + ": " + e.what());
    }
}

void FeedOrFail(const char* action, const hostapp::PenTarget& target, const std::vector<win::POINT>& pixels,
                hostapp::PenEnd end) {
    for (const win::POINT& p : pixels) {
        if (!hostapp::InViewport(target, p))
            throw RunError(std::string(action) + ": point " + std::to_string(p.x) + "," + std::to_string(p.y) +
                           " (window pixels) lies outside the page view");
    }
    if (hostapp::FeedStroke(target, pixels, end) == hostapp::FeedResult::NoCollector)
        throw RunError(std::string(action) + ": nothing takes pen input on the page view (select a pen first)");
}

ScriptedStroke ParseScriptedStroke(const char* action, const std::vector<std::string>& words) {
    ScriptedStroke stroke;
    stroke.window = words.size() > 1 && words[1] == "window";
    const size_t first = stroke.window ? 2 : 1;
    if (words.size() - std::min(words.size(), first) > kMaxStrokePoints)
        throw UsageError(std::string(action) + ": a stroke takes at most " + std::to_string(kMaxStrokePoints) +
                         " points; split it into several");
    for (size_t i = first; i < words.size(); ++i) {
        double x = 0, y = 0;
        ParsePair(words[i], x, y, "point");
        stroke.points.emplace_back(x, y);
    }
    if (stroke.points.empty()) throw UsageError(std::string(action) + ": want at least one point X,Y");
    return stroke;
}

void CheckScriptedStroke(const std::vector<std::string>& words) { ParseScriptedStroke(words[0].c_str(), words); }

void DrawScriptedStroke(const char* action, const std::vector<std::string>& words, hostapp::PenEnd end) {
    const ScriptedStroke stroke = ParseScriptedStroke(action, words);
    const bool window = stroke.window;
    const auto& points = stroke.points;
    const hostapp::PenTarget target = PenTargetOrFail(action);
    // Every point is checked before the stroke is laid out in pixels.
    const size_t first = window ? 2 : 1;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        const bool inside = window ? hostapp::WindowPointInViewport(target, x, y)
                                   : hostapp::PagePointInViewport(target, x, y);
        if (!inside)
            throw RunError(std::string(action) + ": point " + words[first + i] +
                           (window ? " (window pixels)" : " (page space)") + " lies outside the page view");
    }
    std::vector<win::POINT> pixels;
    if (window) {
        for (const auto& [x, y] : points) pixels.push_back({static_cast<win::LONG>(x), static_cast<win::LONG>(y)});
    } else {
        // Each point as given is checked before the line between the points
        // is sampled: a far point costs nothing, and the message names it as
        // the user wrote it.
        for (const auto& [x, y] : points) {
            const win::POINT p = hostapp::PageToWindow(target, x, y);
            if (!hostapp::InViewport(target, p))
                throw RunError(std::string(action) + ": point " + FormatNumber(x) + "," + FormatNumber(y) +
                               " (page space) lies outside the page view (window pixel " + std::to_string(p.x) + "," +
                               std::to_string(p.y) + "); show it with 'view page=N', 'view scroll=X,Y' or 'view zoom=...'");
        }
        pixels = hostapp::PagePolylineToPixels(target, points);
    }
    FeedOrFail(action, target, pixels, end);
}

}  // namespace cli

namespace {

void Stroke(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::DrawScriptedStroke("stroke", words, hostapp::PenEnd::Tip);
}

}  // namespace

SCRIBOVA_CLI_ACTION("stroke", "stroke [window] X,Y X,Y ...  draw a pen stroke (page space, or window pixels)", Stroke, cli::CheckScriptedStroke);
