/*
 * Computes boxes around strokes and paths, a stroke-height estimate that ignores small marks, and
 * a rotation of a stroke about a pivot. Box::Add grows a box to the union, and each BoundsOf
 * builds on it from a first element.
 */
#include "platform/ink/engine/ink_geometry.h"

#include <algorithm>
#include <cmath>

namespace win::ink {

void Box::Add(const Box& other) {
    left = std::min(left, other.left), right = std::max(right, other.right);
    top = std::min(top, other.top), bottom = std::max(bottom, other.bottom);
}

Box BoundsOf(const EngineStroke& stroke) {
    if (stroke.empty()) return {};
    // Starting from the first point avoids unioning with the default box at the origin.
    Box b{double(stroke.front().x), double(stroke.front().y), double(stroke.front().x), double(stroke.front().y)};
    for (const EnginePoint& p : stroke) b.Add({double(p.x), double(p.y), double(p.x), double(p.y)});
    return b;
}

Box BoundsOf(const InkPath& path) {
    if (path.empty()) return {};
    Box b{path.front().x, path.front().y, path.front().x, path.front().y};
    for (const InkPoint& p : path) b.Add({p.x, p.y, p.x, p.y});
    return b;
}

Box BoundsOf(const std::vector<Box>& boxes, const std::vector<int>& which) {
    if (which.empty()) return {};
    // Starts from the first chosen box, so no default box at the origin enters the union.
    Box b = boxes[size_t(which.front())];
    for (int i : which) b.Add(boxes[size_t(i)]);
    return b;
}

double TypicalStrokeHeight(const std::vector<Box>& boxes, const std::vector<int>& which) {
    std::vector<double> heights;
    for (int i : which) heights.push_back(boxes[size_t(i)].Height());
    if (heights.empty()) return 0;
    std::sort(heights.begin(), heights.end());
    const size_t half = heights.size() / 2;
    // Index half + (size-half)/2 is the median of the upper half. For 5 sorted heights, half is 2
    // and the index is 2 + 3/2 = 3.
    return heights[half + (heights.size() - half) / 2];
}

InkPath Levelled(const EngineStroke& stroke, double slope, double pivotX, double pivotY) {
    const double angle = std::atan(slope);
    // The cosine and sine of the slope's angle rotate each offset from the pivot.
    const double c = std::cos(angle), s = std::sin(angle);
    InkPath out;
    out.reserve(stroke.size());
    for (const EnginePoint& p : stroke) {
        const double dx = double(p.x) - pivotX, dy = double(p.y) - pivotY;
        // Turning by -angle maps the direction (1, slope) onto (1, 0).
        out.push_back({pivotX + c * dx + s * dy, pivotY - s * dx + c * dy});
    }
    return out;
}

}  // namespace win::ink
