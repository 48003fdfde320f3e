// Plain geometry of ink for the handwriting reader: boxes, the typical size
// of the strokes that carry letters, and turning ink about a point.
#pragma once

#include <vector>

#include "platform/ink/recognition_engine.h"

namespace win::ink {

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Height() const { return bottom - top; }
    double Width() const { return right - left; }
    double MiddleX() const { return (left + right) / 2; }
    double MiddleY() const { return (top + bottom) / 2; }
    void Add(const Box& other);
};

// A point in ink units as a double pair (after turning, points are no
// longer whole units).
struct InkPoint {
    double x = 0, y = 0;
};
using InkPath = std::vector<InkPoint>;

Box BoundsOf(const EngineStroke& stroke);
Box BoundsOf(const InkPath& path);
// The union of the boxes chosen.
Box BoundsOf(const std::vector<Box>& boxes, const std::vector<int>& which);

// The typical height of the strokes that carry letters: dots, commas and
// short dashes are left out by taking the median of the taller half. 0 for
// no strokes.
double TypicalStrokeHeight(const std::vector<Box>& boxes, const std::vector<int>& which);

// The path turned by the angle whose tangent is slope about (pivotX,
// pivotY), so that a line rising at that slope comes out level. Ink y grows
// downwards: a line rising to the right has a negative dy/dx.
InkPath Levelled(const EngineStroke& stroke, double slope, double pivotX, double pivotY);

}  // namespace win::ink
