// The ink eraser: cuts Ink annotation strokes, drops crossed Highlight
// quadrilaterals and removes crossed line-graphics paths along a trail.
#pragma once

#include <vector>

#include "plugin/document/acrobat_page.h"
#include "plugin/inking/path_geometry.h"
#include "plugin/inking/stroke_types.h"
#include "sdk/types.h"

namespace scribova {

// Erases along the trail (page-view window pixels) on the page view's
// current page, with an eraser eraserWidthPixels wide.
void EraseAlongTrail(AVPageView pageView, const WindowPoints& trail, ASInt32 eraserWidthPixels);

// Indices j of the polyline's segments (point j to point j + 1) that the
// trail (its segments, or its one point) passes within radius of, ascending,
// each once.
std::vector<ASUns32> TrailHits(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                               double radius);

// What the eraser leaves of a polyline: it is cut where the trail comes
// within radius of it, and the pieces outside that reach stay, in order,
// each ending exactly where it was cut. A one-point polyline (a dot) within
// reach goes whole.
struct PolylineErasure {
    bool reached = false;                           // false: the polyline stays as it is
    std::vector<std::vector<CPoint2D>> pieces;      // when reached: what is left (maybe nothing)
};
PolylineErasure ErasePolyline(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                              double radius);

// What the rectangle visitor works with, and what it reports: whether it
// removed any path, also from containers it did not remove as a whole (the
// content must then be committed all the same).
struct RectanglePathRemoval {
    std::vector<ASFixedRect> rectangles;
    bool pathsRemoved = false;
};

// Container visitor for RemoveFromTaggedContainers (user: a
// RectanglePathRemoval*): removes every path with two consecutive points
// whose bounding box overlaps a rectangle; true when the container is left
// empty, so that it goes.
bool RemovePathsInRectangles(const ElementLocation& location, PDEElement container, ASInt32 index, void* removal);

// Removes the paths of the page's pen-ink containers that touch any of the
// rectangles (and containers left empty), committing the page content when
// anything went. True when anything went.
bool RemoveInkPathsInRectangles(CAcrobatPage& page, const std::vector<ASFixedRect>& rectangles);

}  // namespace scribova
