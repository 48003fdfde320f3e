// What the front end and the host do with collectors beyond COM: feed them
// pen input, wait until they have raised every event for it, and read the
// live ink they show.
#pragma once

#include <vector>

#include "platform/win/win_types.h"

namespace win {

enum class PenAction { Down, Move, Up };

struct PenInput {
    PenAction action = PenAction::Move;
    POINT pixel;            // in the window's client pixels
    bool inverted = false;  // the pen's eraser end
};

// Hands the input to the enabled collector attached to window (the most
// recently enabled one when several are). S_OK when a collector took it,
// S_FALSE when none listens on that window, E_HANDLE for an invalid window.
// The collector raises its events later, on its own thread.
long SendPenInput(HWND window, const PenInput& input);

// The windows that have an enabled collector, oldest first.
std::vector<HWND> InkCollectorWindows();

// Blocks until every collector has raised the events of all input handed to
// it before the call (and its sinks have returned).
void WaitForInkIdle();

struct LiveInkStroke {
    std::vector<POINT> pixels;  // window pixels
    LONG color = 0;             // 0x00BBGGRR
    float widthInk = 0;         // ink units
    LONG transparency = 0;      // 0 opaque .. 255
    LONG rasterOperation = 13;  // 13 copy-pen, 16 white
};
// The drawing attributes that new ink on window gets: the defaults of the
// collector that would take pen input there (pixels left empty). False when
// none listens on window.
bool NewInkAttributes(HWND window, LiveInkStroke& attributes);

// The live ink of the collectors attached to window, oldest stroke first.
std::vector<LiveInkStroke> LiveInk(HWND window);

}  // namespace win
