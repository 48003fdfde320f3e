// Turning a finished pen stroke into PDF content: Highlight annotations, an
// Ink annotation (or a Circle dot for a single point), or tagged line
// graphics in the page content. With ink pooling on, strokes wait in the ink
// pool and are written together by FlushInkPool.
#pragma once

#include <vector>

#include "plugin/inking/stroke_types.h"
#include "sdk/types.h"

namespace scribova {

// Window pixels of a page view to the user space of one of its pages.
std::vector<ASFixedPoint> WindowToPagePoints(AVPageView view, ASInt32 pageNumber, const WindowPoints& points);

// The page under a window point: in continuous and facing layouts the page
// view shows several. Between and outside pages: the current page.
ASInt32 PageUnderPoint(AVPageView view, const WindowPoint& point);

// Maps the window-pixel points to page space and writes (or pools) the
// stroke with the pen's colour, width and opacity. False when nothing is
// written or pooled: no page view, a negative page number, an eraser pen.
bool ConvertStroke(AVPageView pageView, ASInt32 pageNumber, ASInt32 penId, const WindowPoints& points);

// Writes one stroke of page points at once and invalidates the page view
// over it. colour is a 0x00BBGGRR value; width is in user-space units.
void WriteStroke(AVPageView pageView, ASInt32 pageNumber, ASUns32 colour, double width,
                 const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity);

// Writes every pooled stroke, empties the pool and clears the live ink of
// every capture. Does nothing with pooling off or an empty pool.
void FlushInkPool();

}  // namespace scribova
