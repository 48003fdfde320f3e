// Plane geometry shared by the highlighter, the eraser, recognition and the
// line-graphics writer: points, distances, intersections, and the segment
// lists of the paths written into page content. Nothing here calls the host.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "sdk/types.h"

namespace scribova {

struct CPoint2D {
    double x = 0.0;
    double y = 0.0;

    friend CPoint2D operator+(CPoint2D a, CPoint2D b) { return {a.x + b.x, a.y + b.y}; }
    friend CPoint2D operator-(CPoint2D a, CPoint2D b) { return {a.x - b.x, a.y - b.y}; }
    friend CPoint2D operator*(CPoint2D a, double k) { return {a.x * k, a.y * k}; }
    friend bool operator==(CPoint2D a, CPoint2D b) = default;
};

double Dot(CPoint2D a, CPoint2D b);
double Cross(CPoint2D a, CPoint2D b);
double Length(CPoint2D v);
CPoint2D ToPoint2D(ASFixedPoint p);

// Distance from p to the segment a-b (to the nearer end when the foot of the
// perpendicular falls outside it).
double PointSegmentDistance(CPoint2D p, CPoint2D a, CPoint2D b);

enum class IntersectionCode : int { None = 0, Point = 1, Parallel = 2 };
struct SegmentIntersection {
    IntersectionCode code = IntersectionCode::None;
    CPoint2D point;
};
// Intersection of segments p1-p2 and q1-q2 (tolerance 1e-12). Parallel (and
// collinear, even overlapping) segments answer Parallel.
SegmentIntersection IntersectSegments(CPoint2D p1, CPoint2D p2, CPoint2D q1, CPoint2D q2);

// base moved by d along the normal (b.y - a.y, -(b.x - a.x)) of a-b; base
// itself when a-b or d is degenerate.
CPoint2D PerpendicularOffset(CPoint2D a, CPoint2D b, CPoint2D base, double d);

// A stretch of segment a-b: the points a + t(b - a) for t from `from` to `to`,
// 0 <= from <= to <= 1.
struct SegmentStretch {
    double from = 0.0;
    double to = 0.0;
};
// The stretch of segment a-b within radius of segment e0-e1 (of the point e0
// when e1 == e0), however long either is; nothing when they stay further
// apart. The points within reach of a segment form a convex capsule, so what
// a straight segment has inside it is one stretch.
std::optional<SegmentStretch> StretchWithinReach(CPoint2D a, CPoint2D b, CPoint2D e0, CPoint2D e1, double radius);

// --- Path segments as the page content stores them ---------------------------

enum PathSegmentType : ASInt32 {
    kPathMoveTo = 0,
    kPathLineTo = 1,
    kPathCurveTo = 2,
    kPathCurveToV = 3,   // first control point is the current point ("v")
    kPathCurveToY = 4,   // second control point is the end point ("y")
    kPathRect = 5,       // corner, then width and height
    kPathClose = 6,
};

struct CPathElement {
    ASInt32 type = kPathMoveTo;
    std::array<ASFixedPoint, 3> points{};
};

// Points a segment of that type carries (0 for close, -1 for an unknown type).
int PathSegmentPointCount(ASInt32 type);

// Every point of the segments in order, control points included.
std::vector<CPoint2D> PathPoints(const std::vector<CPathElement>& elements);

// Keeps the first and last point and every interior point that moves more
// than 1.0 unit in x or y away from the last point kept.
std::vector<ASFixedPoint> ThinStrokePoints(const std::vector<ASFixedPoint>& points);

// The smoothed stroke of a pen: "m", "v" to the second point, "c" through
// each following triple, "y" to the end. One point draws "m" + "l" on itself.
std::vector<CPathElement> PolyCurveSegments(const std::vector<ASFixedPoint>& points);

// "m" then "l" to each point that differs from its predecessor; one point
// draws "l" on itself.
std::vector<CPathElement> PolylineSegments(const std::vector<ASFixedPoint>& points);

// --- Graphic state values -------------------------------------------------------

inline constexpr double kOpaqueThreshold = 0.9999;
inline constexpr std::size_t kMaxDashLengths = 11;

// Pen width in whole user-space units (rounded half up, truncated).
ASInt32 WholeLineWidth(double width);
// A whole width as 16.16, saturated at the fixed-point range.
ASFixed LineWidthToFixed(ASInt32 width);
// 2w, but 1.0 when 2w is below 1.0.
ASFixed MiterLimitFor(ASInt32 width);
// Whether an opacity needs its own extended graphic state.
bool NeedsOpacityState(double opacity);

// --- Highlighter runs ------------------------------------------------------------

// Index ranges [first, last] of the straight runs a highlighter stroke is cut
// into: a run grows while every interior point stays within halfWidth of it.
struct PointRun {
    std::size_t first = 0;
    std::size_t last = 0;
};
std::vector<PointRun> SplitIntoStraightRuns(const std::vector<CPoint2D>& points, double halfWidth);

// The quadrilateral covering run a-b with half width h, lengthened by h/2 at
// both ends, as x, y of c2, c4, c1, c3 (upper left, upper right, lower left,
// lower right for a run drawn left to right). Nothing for a run shorter than 1.
std::optional<std::array<double, 8>> HighlightQuad(CPoint2D a, CPoint2D b, double halfWidth);

// Bounding box of points given as x, y pairs (left, top = max y, right, bottom).
ASFixedRect BoundingBox(const std::vector<ASFixedPoint>& points);
bool RectsOverlap(const ASFixedRect& a, const ASFixedRect& b);   // touching counts

}  // namespace scribova
