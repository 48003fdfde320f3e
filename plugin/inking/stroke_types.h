// What travels from the ink capture (collector thread) to stroke conversion
// and the eraser (UI thread): points of the page-view window, in pixels.
#pragma once

#include <vector>

#include "sdk/types.h"

namespace scribova {

struct WindowPoint {
    ASInt32 x = 0;
    ASInt32 y = 0;
};

using WindowPoints = std::vector<WindowPoint>;

}  // namespace scribova
