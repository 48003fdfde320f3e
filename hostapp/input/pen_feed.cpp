#include "hostapp/input/pen_feed.h"

#include <cstdint>
#include <string>

#include "hostapp/core/ui.h"
#include "hostapp/core/user_action.h"
#include "platform/ink/pen_input.h"

namespace hostapp {

namespace {

// The stroke the pen is drawing: from pen-down to pen-up one user action,
// whose pointer events reach the tool one at a time.
struct PenGesture {
    std::uint64_t id = 0;   // 0: the pen is up
    std::string name;
    bool erasing = false;
};

PenGesture& CurrentGesture() {
    static PenGesture gesture;
    return gesture;
}

// What the collector draws for the stroke just begun says what it is: ink
// drawn in white is erasing, see-through ink is a highlighter's.
PenGesture NewGesture(win::HWND window, PenEnd end) {
    PenGesture g;
    g.id = pdf::NewActionId();
    const std::vector<win::LiveInkStroke> live = win::LiveInk(window);
    constexpr long kWhite = 16;
    g.erasing = end == PenEnd::Eraser || (!live.empty() && live.back().rasterOperation == kWhite);
    g.name = g.erasing ? "Eraser trail" : !live.empty() && live.back().transparency > 0 ? "Highlighter stroke" : "Pen stroke";
    return g;
}

// One pointer event, then what the UI loop does for it: wait until the
// collector has raised its events, then let the active tool adjust the
// cursor, which is where the tool takes the stroke.
bool Deliver(const PenTarget& target, win::PenAction action, win::POINT pixel, PenEnd end) {
    const long result = win::SendPenInput(target.window, {action, pixel, end == PenEnd::Eraser});
    win::WaitForInkIdle();
    const bool taken = result == 0;  // S_OK: a collector took it
    if (action == win::PenAction::Down) CurrentGesture() = taken ? NewGesture(target.window, end) : PenGesture{};
    const PenGesture gesture = CurrentGesture();
    if (action == win::PenAction::Up) CurrentGesture() = PenGesture{};
    if (gesture.id == 0) {
        HoverAt(target, pixel);
        return taken;
    }
    // Pooled pen strokes stay pooled under the next pen stroke; an eraser
    // trail leaves them a step of their own.
    const bool writePending = gesture.erasing && action == win::PenAction::Down;
    const UserAction step(gesture.name, pdf::StepKind::Gesture, gesture.id, writePending);
    HoverAt(target, pixel);
    return taken;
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
