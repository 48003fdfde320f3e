// What the scripted pen actions share: the active page view as the pen's
// target, and page points mapped to its window pixels through the view.
#pragma once

#include <vector>

#include "hostapp/input/pen_feed.h"

namespace hostapp {

// The page-view window of the active document view. Raises
// std::runtime_error when no document is open.
PenTarget ActivePenTarget();

// A point of the current page's user space, in the page-view window's pixels.
win::POINT PageToWindow(const PenTarget& target, double x, double y);

// Whether the window pixel lies in the page view's viewport.
bool InViewport(const PenTarget& target, win::POINT pixel);
// Whether a point of the current page's user space lies in the viewport,
// checked before any pixel is made: a point far outside would otherwise
// cost a pixel for every step of the way there.
bool PagePointInViewport(const PenTarget& target, double x, double y);
// The same for a window pixel given in doubles.
bool WindowPointInViewport(const PenTarget& target, double x, double y);

// Window pixels along the polyline through the page points, about step
// pixels apart, as a pen sampled at a steady rate gives.
std::vector<win::POINT> PagePolylineToPixels(const PenTarget& target, const std::vector<std::pair<double, double>>& page,
                                             double stepPixels = 2.0);

}  // namespace hostapp
