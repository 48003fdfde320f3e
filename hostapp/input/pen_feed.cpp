#include "hostapp/input/pen_feed.h"

#include "hostapp/core/ui.h"
#include "platform/ink/pen_input.h"

namespace hostapp {

namespace {

// One pointer event, then what the UI loop does for it: wait until the
// collector has raised its events, then let the active tool adjust the cursor.
bool Deliver(const PenTarget& target, win::PenAction action, win::POINT pixel, PenEnd end) {
    const long result = win::SendPenInput(target.window, {action, pixel, end == PenEnd::Eraser});
    win::WaitForInkIdle();
    HoverAt(target, pixel);
    return result == 0;  // S_OK: a collector took it
}

}  // namespace

void HoverAt(const PenTarget& target, win::POINT pixel) {
    AdjustActiveToolCursor(target.pageView, pixel.x + target.deviceOffset.x, pixel.y + target.deviceOffset.y);
}

FeedResult FeedPenEvent(const PenTarget& target, win::PenAction action, win::POINT pixel, PenEnd end) {
    return Deliver(target, action, pixel, end) ? FeedResult::Collected : FeedResult::NoCollector;
}

FeedResult FeedStroke(const PenTarget& target, const std::vector<win::POINT>& pixels, PenEnd end) {
    if (pixels.empty()) return FeedResult::Collected;
    if (!Deliver(target, win::PenAction::Down, pixels.front(), end)) return FeedResult::NoCollector;
    win::POINT last = pixels.front();
    for (size_t i = 1; i < pixels.size(); ++i) {
        if (pixels[i].x == last.x && pixels[i].y == last.y) continue;
        last = pixels[i];
        Deliver(target, win::PenAction::Move, last, end);
    }
    Deliver(target, win::PenAction::Up, last, end);
    return FeedResult::Collected;
}

}  // namespace hostapp
