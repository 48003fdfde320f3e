// Pen input as the host's user-interface loop handles it: each pointer event
// goes to the ink collector listening on the window under the pen, and the
// active tool's cursor callback is asked after it, as a host does on every
// pointer move. Waiting for the collector's thread between events keeps
// scripted input deterministic without bypassing the thread. From pen-down
// to pen-up the events are one user action, a pen stroke or an eraser trail
// (hostapp/core/user_action.h).
#pragma once

#include <vector>

#include "platform/ink/pen_input.h"
#include "platform/win/win_types.h"
#include "sdk/types.h"

namespace hostapp {

enum class PenEnd { Tip, Eraser };

struct PenTarget {
    win::HWND window = nullptr;      // the window under the pen (the page view's)
    AVPageView pageView = nullptr;   // passed to the tool's cursor callback
    win::POINT deviceOffset;         // window pixels + offset = device coordinates
};

enum class FeedResult {
    Collected,   // a collector took the stroke
    NoCollector, // nothing listens on the window: the input went nowhere
};

// Draws one stroke through pixels (window pixels): pen down at the first,
// moves, pen up at the last. Consecutive repeats of a point are sent once.
FeedResult FeedStroke(const PenTarget& target, const std::vector<win::POINT>& pixels, PenEnd end);

// One pointer event of a stroke that arrives piece by piece (a browser's
// pointer events): delivered as FeedStroke delivers each of its points.
// NoCollector when nothing listens on the window.
FeedResult FeedPenEvent(const PenTarget& target, win::PenAction action, win::POINT pixel, PenEnd end);

// Asks the active tool's cursor callback once at a window pixel (a pointer
// move without the pen down).
void HoverAt(const PenTarget& target, win::POINT pixel);

}  // namespace hostapp
