// Strokes waiting to be written while ink pooling is on. The pool belongs to
// the UI thread; adding takes the capture mutex as the capture does.
#pragma once

#include <vector>

#include "sdk/types.h"

namespace scribova {

struct PooledStroke {
    PDDoc doc = nullptr;
    ASInt32 pageIndex = -1;
    ASUns32 colour = 0;    // 0x00BBGGRR
    double width = 0.0;    // user-space units
    ASInt32 penId = 0;
    std::vector<ASFixedPoint> points;
    double opacity = 1.0;
};

// Queues a copy of the stroke for the page view's document and marks the
// document as needing to be saved. Nothing without a document.
void AddToInkPool(AVPageView pageView, ASInt32 pageNumber, ASUns32 colour, double width, ASInt32 penId,
                  const std::vector<ASFixedPoint>& points, double opacity);

std::size_t PooledStrokeCount();

}  // namespace scribova
