// Which segments of a polyline an eraser trail passes over. Host-free, so
// the eraser's geometry can be checked on its own.
#include <algorithm>

#include "plugin/inking/eraser.h"

namespace scribova {

namespace {

bool TrailSegmentHits(CPoint2D t0, CPoint2D t1, CPoint2D e0, CPoint2D e1, double radius) {
    const SegmentIntersection cut = IntersectSegments(t0, t1, e0, e1);
    if (cut.code == IntersectionCode::Point) return PointSegmentDistance(cut.point, t0, t1) <= radius;
    return std::min(PointSegmentDistance(t0, e0, e1), PointSegmentDistance(t1, e0, e1)) <= radius;
}

bool SegmentHit(CPoint2D t0, CPoint2D t1, const std::vector<CPoint2D>& trail, double radius) {
    if (trail.size() == 1) return PointSegmentDistance(trail[0], t0, t1) <= radius;
    for (std::size_t i = 0; i + 1 < trail.size(); ++i)
        if (TrailSegmentHits(t0, t1, trail[i], trail[i + 1], radius)) return true;
    return false;
}

}  // namespace

std::vector<ASUns32> TrailHits(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                               double radius) {
    std::vector<ASUns32> hits;
    if (trail.empty()) return hits;
    for (std::size_t j = 0; j + 1 < polyline.size(); ++j)
        if (SegmentHit(polyline[j], polyline[j + 1], trail, radius)) hits.push_back(static_cast<ASUns32>(j));
    return hits;
}

}  // namespace scribova
