/*
 * Plane geometry for ink strokes, done in doubles converted from fixed-point coordinates. It
 * measures distances and intersections, finds where a segment reaches into a capsule, and builds
 * path elements from stroke points as a polyline or as thinned curves. It also converts widths to
 * whole and fixed values, splits strokes into straight runs with quads around them, and computes
 * bounding boxes.
 */
#include "plugin/inking/path_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scribova {

double Dot(CPoint2D a, CPoint2D b) { return a.x * b.x + a.y * b.y; }
double Cross(CPoint2D a, CPoint2D b) { return a.x * b.y - a.y * b.x; }
double Length(CPoint2D v) { return std::hypot(v.x, v.y); }
CPoint2D ToPoint2D(ASFixedPoint p) { return {FixedToFloat(p.h), FixedToFloat(p.v)}; }

// When e and f share a sign, p projects outside the segment and the nearer end is used; a
// zero-length segment also lands there and gives the distance to a. Example: a (0,0), b (4,0) and
// p (2,3) give e -8 and f 8, so the perpendicular branch gives 12 / 4 = 3.
double PointSegmentDistance(CPoint2D p, CPoint2D a, CPoint2D b) {
    const CPoint2D ab = a - b;
    const double e = Dot(b - p, ab);
    const double f = Dot(a - p, ab);
    if (e * f >= 0.0) return std::fabs(f) > std::fabs(e) ? Length(p - b) : Length(p - a);
    return std::fabs(Cross(b - p, a - p)) / Length(ab);
}

namespace {

constexpr double kIntersectionTolerance = 1e-12;

struct Line {
    double a, b, c;   // a·x + b·y = c
};

Line LineThrough(CPoint2D p1, CPoint2D p2) {
    const double a = p2.y - p1.y;
    const double b = p1.x - p2.x;
    return {a, b, a * p1.x + b * p1.y};
}

// Both points strictly on the same side of the line.
bool SameStrictSide(const Line& l, CPoint2D p, CPoint2D q) {
    const double rp = l.a * p.x + l.b * p.y - l.c;
    const double rq = l.a * q.x + l.b * q.y - l.c;
    return std::fabs(rp) > kIntersectionTolerance && std::fabs(rq) > kIntersectionTolerance &&
           ((rp > 0) == (rq > 0));
}

}  // namespace

SegmentIntersection IntersectSegments(CPoint2D p1, CPoint2D p2, CPoint2D q1, CPoint2D q2) {
    const Line l1 = LineThrough(p1, p2);
    // When both ends of one segment lie strictly on one side of the other's line, there is no
    // crossing and the default result is returned.
    if (SameStrictSide(l1, q1, q2)) return {};
    const Line l2 = LineThrough(q1, q2);
    if (SameStrictSide(l2, p1, p2)) return {};
    const double denominator = l1.a * l2.b - l2.a * l1.b;
    // Collinear or zero-length segments that pass the side tests end here as Parallel, with no
    // point.
    if (std::fabs(denominator) < kIntersectionTolerance) return {IntersectionCode::Parallel, {}};
    // Cramer's rule on the two line equations. Example: (0,0)-(2,2) and (0,2)-(2,0) give
    // denominator -8 and the point (1,1).
    return {IntersectionCode::Point,
            {(l2.b * l1.c - l1.b * l2.c) / denominator, (l1.a * l2.c - l2.a * l1.c) / denominator}};
}

CPoint2D PerpendicularOffset(CPoint2D a, CPoint2D b, CPoint2D base, double d) {
    const double length = Length(b - a);
    if (length <= 1e-9 || std::fabs(d) < 1e-9) return base;
    // Moves base by d along (dy, -dx) of a-b: a (0,0), b (2,0), base (1,0) and d 3 give (1,-3). A
    // zero-length a-b or a zero d leaves base unchanged.
    return base + CPoint2D{b.y - a.y, -(b.x - a.x)} * (d / length);
}

namespace {

// Narrows [from, to] to the t where low <= alpha + beta * t <= high; false
// when nothing is left.
bool ClipLinear(double alpha, double beta, double low, double high, SegmentStretch& range) {
    // A constant expression leaves the range as it is; only its value is tested.
    if (beta == 0.0) return alpha >= low && alpha <= high;
    double t0 = (low - alpha) / beta, t1 = (high - alpha) / beta;
    if (t0 > t1) std::swap(t0, t1);
    range.from = std::max(range.from, t0);
    range.to = std::min(range.to, t1);
    return range.from <= range.to;
}

// The t in [0, 1] where a + t * d lies within radius of centre.
std::optional<SegmentStretch> InDisc(CPoint2D a, CPoint2D d, CPoint2D centre, double radius) {
    const CPoint2D f = a - centre;
    // Solves qa t² + 2 qb t + qc = 0 for |f + t d| = radius. Example: a (-2,0), d (4,0), centre
    // (0,0) and radius 1 give qa 16, qb -8 and qc 3, so t runs from 0.25 to 0.75.
    const double qa = Dot(d, d), qb = Dot(d, f), qc = Dot(f, f) - radius * radius;
    if (qa == 0.0) return qc <= 0.0 ? std::optional<SegmentStretch>(SegmentStretch{0.0, 1.0}) : std::nullopt;
    const double discriminant = qb * qb - qa * qc;
    if (discriminant < 0.0) return std::nullopt;
    const double root = std::sqrt(discriminant);
    const SegmentStretch range{std::max(0.0, (-qb - root) / qa), std::min(1.0, (-qb + root) / qa)};
    if (range.from > range.to) return std::nullopt;
    return range;
}

// The t in [0, 1] where a + t * d lies in the band of half-width radius
// along e0-e1, between the perpendiculars through its ends.
std::optional<SegmentStretch> InBand(CPoint2D a, CPoint2D d, CPoint2D e0, CPoint2D e1, double radius) {
    const double length = Length(e1 - e0);
    if (length == 0.0) return std::nullopt;
    const CPoint2D along = (e1 - e0) * (1.0 / length), across{-along.y, along.x};
    const CPoint2D f = a - e0;
    SegmentStretch range{0.0, 1.0};
    // First keeps the t whose projection on the axis lies between the ends, then the t that lie
    // within radius across the axis.
    if (!ClipLinear(Dot(f, along), Dot(d, along), 0.0, length, range)) return std::nullopt;
    if (!ClipLinear(Dot(f, across), Dot(d, across), -radius, radius, range)) return std::nullopt;
    return range;
}

}  // namespace

std::optional<SegmentStretch> StretchWithinReach(CPoint2D a, CPoint2D b, CPoint2D e0, CPoint2D e1, double radius) {
    // The capsule is the band and the discs at both ends; being convex, what
    // the segment has inside it runs from the first of the three to the last.
    const CPoint2D d = b - a;
    std::optional<SegmentStretch> out;
    for (const std::optional<SegmentStretch>& part :
         {InDisc(a, d, e0, radius), InDisc(a, d, e1, radius), InBand(a, d, e0, e1, radius)}) {
        if (!part) continue;
        if (!out) out = part;
        out->from = std::min(out->from, part->from);
        out->to = std::max(out->to, part->to);
    }
    // nullopt when the segment misses the band and both discs.
    return out;
}

// Number of points each path element type carries; an unknown type gives -1, so PathPoints takes
// no points from it.
int PathSegmentPointCount(ASInt32 type) {
    switch (type) {
        case kPathMoveTo:
        case kPathLineTo: return 1;
        case kPathCurveTo: return 3;
        case kPathCurveToV:
        case kPathCurveToY:
        case kPathRect: return 2;
        case kPathClose: return 0;
        default: return -1;
    }
}

std::vector<CPoint2D> PathPoints(const std::vector<CPathElement>& elements) {
    std::vector<CPoint2D> points;
    for (const CPathElement& element : elements) {
        const int count = PathSegmentPointCount(element.type);
        for (int i = 0; i < count; ++i) points.push_back(ToPoint2D(element.points[i]));
    }
    return points;
}

std::vector<ASFixedPoint> ThinStrokePoints(const std::vector<ASFixedPoint>& points) {
    if (points.size() <= 2) return points;
    std::vector<ASFixedPoint> kept{points.front()};
    const auto movedFar = [](ASFixed from, ASFixed to) {
        // The difference is taken in long long, so two extreme ASFixed values cannot overflow it.
        return std::llabs(static_cast<long long>(to) - from) > fixedOne;
    };
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const ASFixedPoint& last = kept.back();
        // An interior point is kept only when it moves more than one unit from the last kept point
        // in h or v. Example, in units along h: 0, 0.5, 1.5, 2 keeps 0, 1.5 and 2.
        if (movedFar(last.h, points[i].h) || movedFar(last.v, points[i].v)) kept.push_back(points[i]);
    }
    kept.push_back(points.back());
    return kept;
}

namespace {

CPathElement Segment(ASInt32 type, ASFixedPoint p0, ASFixedPoint p1 = {}, ASFixedPoint p2 = {}) {
    return {type, {p0, p1, p2}};
}

}  // namespace

std::vector<CPathElement> PolyCurveSegments(const std::vector<ASFixedPoint>& points) {
    if (points.empty()) return {};
    // A single point becomes a move and a line to itself.
    if (points.size() == 1) return {Segment(kPathMoveTo, points[0]), Segment(kPathLineTo, points[0])};
    const std::vector<ASFixedPoint> q = ThinStrokePoints(points);
    const std::size_t m = q.size();
    std::vector<CPathElement> path{Segment(kPathMoveTo, q[0]), Segment(kPathCurveToV, q[0], q[1])};
    // Full curves take q0-q2, q3-q5 and so on while three points remain, and the closing CurveToY
    // uses the last two points. With m 5, the path is a move, then CurveToV, then one CurveTo on
    // q0-q2, then CurveToY on q3-q4.
    for (std::size_t k = 0; k + 2 < m; k += 3) path.push_back(Segment(kPathCurveTo, q[k], q[k + 1], q[k + 2]));
    path.push_back(Segment(kPathCurveToY, q[m - 2], q[m - 1]));
    return path;
}

std::vector<CPathElement> PolylineSegments(const std::vector<ASFixedPoint>& points) {
    if (points.empty()) return {};
    std::vector<CPathElement> path{Segment(kPathMoveTo, points[0])};
    if (points.size() == 1) {
        path.push_back(Segment(kPathLineTo, points[0]));
        return path;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        const ASFixedPoint& previous = points[i - 1];
        // Repeated points are skipped, so a stroke whose points are all equal yields only the
        // move.
        if (points[i].h != previous.h || points[i].v != previous.v) path.push_back(Segment(kPathLineTo, points[i]));
    }
    return path;
}

ASInt32 WholeLineWidth(double width) {
    // Rounds half up: 2.5 gives 3 and 0.4 gives 0.
    const double whole = std::trunc(width + 0.5);
    if (!(whole > -2147483648.0)) return INT32_MIN;   // also NaN
    if (whole > 2147483647.0) return INT32_MAX;
    return static_cast<ASInt32>(whole);
}

namespace {

ASFixed WholeUnitsToFixed(long long units) {
    // Whole units beyond what the fixed type's integer part holds saturate to its infinities.
    if (units < -32767) return fixedNegativeInfinity;
    if (units > 32767) return fixedPositiveInfinity;
    return Int32ToFixed(static_cast<ASInt32>(units));
}

}  // namespace

ASFixed LineWidthToFixed(ASInt32 width) { return WholeUnitsToFixed(width); }

ASFixed MiterLimitFor(ASInt32 width) {
    // The limit is twice the width, so width 3 gives 6; widths of zero or less give a limit of
    // one.
    const long long twice = 2LL * width;
    return twice < 1 ? fixedOne : WholeUnitsToFixed(twice);
}

bool NeedsOpacityState(double opacity) { return opacity < kOpaqueThreshold; }

// The run from s grows to e while every interior point lies within halfWidth of chord s-e. When a
// point strays, the run ends at e-1, which also starts the next run. Example: (0,0), (1,0), (2,0),
// (3,3) with halfWidth 0.5 give runs 0-2 and 2-3, because (1,0) is about 0.71 from chord 0-3.
std::vector<PointRun> SplitIntoStraightRuns(const std::vector<CPoint2D>& points, double halfWidth) {
    const std::size_t n = points.size();
    if (n < 2) return {};
    std::vector<PointRun> runs;
    std::size_t s = 0;
    for (std::size_t e = 2; e < n; ++e) {
        for (std::size_t j = s + 1; j < e; ++j) {
            if (PointSegmentDistance(points[j], points[s], points[e]) > halfWidth) {
                runs.push_back({s, e - 1});
                s = e - 1;
                break;
            }
        }
    }
    runs.push_back({s, n - 1});
    return runs;
}

std::optional<std::array<double, 8>> HighlightQuad(CPoint2D a, CPoint2D b, double halfWidth) {
    const double length = Length(b - a);
    // Segments shorter than one unit, or with a NaN length, get no quad.
    if (!(length >= 1.0)) return std::nullopt;
    const CPoint2D u = (b - a) * (1.0 / length);
    const CPoint2D a2 = a - u * (halfWidth / 2);
    const CPoint2D b2 = b + u * (halfWidth / 2);
    const CPoint2D normal{u.y, -u.x};
    const CPoint2D c1 = a2 + normal * halfWidth;
    const CPoint2D c2 = a2 - normal * halfWidth;
    const CPoint2D c3 = b2 + normal * halfWidth;
    const CPoint2D c4 = b2 - normal * halfWidth;
    // Each end is extended by halfWidth/2 and each side by halfWidth. Example: a (0,0), b (10,0)
    // and halfWidth 2 give (-1,2), (11,2), (-1,-2), (11,-2).
    return std::array<double, 8>{c2.x, c2.y, c4.x, c4.y, c1.x, c1.y, c3.x, c3.y};
}

ASFixedRect BoundingBox(const std::vector<ASFixedPoint>& points) {
    if (points.empty()) return {};
    // Top holds the largest v and bottom the smallest; an empty list gives a default rect.
    ASFixedRect box{points[0].h, points[0].v, points[0].h, points[0].v};
    for (const ASFixedPoint& p : points) {
        box.left = std::min(box.left, p.h);
        box.right = std::max(box.right, p.h);
        box.top = std::max(box.top, p.v);
        box.bottom = std::min(box.bottom, p.v);
    }
    return box;
}

bool RectsOverlap(const ASFixedRect& a, const ASFixedRect& b) {
    const auto lo = [](ASFixed p, ASFixed q) { return std::min(p, q); };
    const auto hi = [](ASFixed p, ASFixed q) { return std::max(p, q); };
    // Each rect's edges are ordered with min and max, so rects of either orientation compare;
    // shared edges count as overlap.
    return lo(a.left, a.right) <= hi(b.left, b.right) && lo(b.left, b.right) <= hi(a.left, a.right) &&
           lo(a.bottom, a.top) <= hi(b.bottom, b.top) && lo(b.bottom, b.top) <= hi(a.bottom, a.top);
}

}  // namespace scribova
