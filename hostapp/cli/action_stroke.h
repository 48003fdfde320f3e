// The pen actions' common part ("stroke", "erase", "tap", "write"), defined
// with the "stroke" action.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hostapp/cli/registry.h"
#include "hostapp/input/pen_feed.h"

namespace cli {

// The active page view as the pen's target; RunError without a document.
hostapp::PenTarget PenTargetOrFail(const char* action);

// Feeds one stroke of window pixels; RunError when a point lies outside the
// page view or no ink collector listens there (no pen selected).
void FeedOrFail(const char* action, const hostapp::PenTarget& target, const std::vector<win::POINT>& pixels,
                hostapp::PenEnd end);

// A scripted stroke takes at most this many points (a pen samples about a
// hundred a second: this is a quarter of an hour of writing).
constexpr size_t kMaxStrokePoints = 100000;

struct ScriptedStroke {
    bool window = false;   // window pixels, not page space
    std::vector<std::pair<double, double>> points;
};
// words: the action name, optionally "window", then X,Y points; UsageError
// when malformed.
ScriptedStroke ParseScriptedStroke(const char* action, const std::vector<std::string>& words);
void CheckScriptedStroke(const std::vector<std::string>& words);

void DrawScriptedStroke(const char* action, const std::vector<std::string>& words, hostapp::PenEnd end);

}  // namespace cli
