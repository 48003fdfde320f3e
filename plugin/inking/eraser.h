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
// trail passes within radius of, ascending, each once.
std::vector<ASUns32> TrailHits(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                               double radius);

// Container visitor for RemoveFromTaggedContainers (user: a const
// std::vector<ASFixedRect>* of page rectangles): removes every path with two
// consecutive points whose bounding box overlaps a rectangle; true when the
// container is left empty. The caller commits the content.
bool RemovePathsInRectangles(const ElementLocation& location, PDEElement container, ASInt32 index,
                             void* rectangles);

}  // namespace scribova
