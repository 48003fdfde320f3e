// Where an eraser trail reaches a polyline, and what it leaves of it.
// Host-free, so the eraser's geometry can be checked on its own.
//
// The trail is a path: every segment between two of its points erases, as
// does every segment of the polyline, however far apart the points of
// either are (a quick stroke in a browser records points 50 pixels apart).
#include <algorithm>

#include "plugin/inking/eraser.h"

namespace scribova {

namespace {

// Pieces shorter than this (in user-space units) are what rounding leaves
// where a cut meets a point; they are not kept.
constexpr double kShortestPiece = 1e-3;

struct Box {
    double left, bottom, right, top;
};

Box BoxOf(CPoint2D a, CPoint2D b, double margin) {
    return {std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
            std::max(a.y, b.y) + margin};
}

bool Overlap(const Box& p, const Box& q) {
    return p.left <= q.right && q.left <= p.right && p.bottom <= q.top && q.bottom <= p.top;
}

// The trail's segments (a one-point trail: that point as a segment of its
// own), each with its box grown by the radius.
struct TrailSegment {
    CPoint2D from, to;
    Box reach;
};

std::vector<TrailSegment> TrailSegments(const std::vector<CPoint2D>& trail, double radius) {
    std::vector<TrailSegment> out;
    if (trail.size() == 1) out.push_back({trail[0], trail[0], BoxOf(trail[0], trail[0], radius)});
    for (std::size_t i = 0; i + 1 < trail.size(); ++i)
        out.push_back({trail[i], trail[i + 1], BoxOf(trail[i], trail[i + 1], radius)});
    return out;
}

// The stretches of segment a-b within reach of the trail, in order, merged
// where they meet or overlap.
std::vector<SegmentStretch> ReachedStretches(CPoint2D a, CPoint2D b, const std::vector<TrailSegment>& trail,
                                             double radius) {
    std::vector<SegmentStretch> found;
    const Box box = BoxOf(a, b, 0.0);
    for (const TrailSegment& e : trail) {
        if (!Overlap(box, e.reach)) continue;
        if (const std::optional<SegmentStretch> s = StretchWithinReach(a, b, e.from, e.to, radius)) found.push_back(*s);
    }
    std::sort(found.begin(), found.end(), [](const SegmentStretch& p, const SegmentStretch& q) { return p.from < q.from; });
    std::vector<SegmentStretch> merged;
    for (const SegmentStretch& s : found) {
        if (!merged.empty() && s.from <= merged.back().to) merged.back().to = std::max(merged.back().to, s.to);
        else merged.push_back(s);
    }
    return merged;
}

CPoint2D PointAt(CPoint2D a, CPoint2D b, double t) {
    if (t <= 0.0) return a;
    if (t >= 1.0) return b;
    return a + (b - a) * t;
}

double PathLength(const std::vector<CPoint2D>& points) {
    double length = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) length += Length(points[i + 1] - points[i]);
    return length;
}

// Collects the pieces of a polyline, point by point, between the cuts.
class PieceBuilder {
public:
    // Goes on with the current piece, or starts one at p.
    void Add(CPoint2D p) {
        if (piece_.empty() || !(piece_.back() == p)) piece_.push_back(p);
    }
    // Ends the current piece (a cut); a piece too short to see is dropped.
    void Cut() {
        if (piece_.size() >= 2 && PathLength(piece_) >= kShortestPiece) pieces_.push_back(std::move(piece_));
        piece_.clear();
    }
    bool InPiece() const { return !piece_.empty(); }
    std::vector<std::vector<CPoint2D>> Take() {
        Cut();
        return std::move(pieces_);
    }

private:
    std::vector<CPoint2D> piece_;
    std::vector<std::vector<CPoint2D>> pieces_;
};

}  // namespace

std::vector<ASUns32> TrailHits(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                               double radius) {
    std::vector<ASUns32> hits;
    const std::vector<TrailSegment> segments = TrailSegments(trail, radius);
    if (segments.empty()) return hits;
    for (std::size_t j = 0; j + 1 < polyline.size(); ++j)
        if (!ReachedStretches(polyline[j], polyline[j + 1], segments, radius).empty())
            hits.push_back(static_cast<ASUns32>(j));
    return hits;
}

PolylineErasure ErasePolyline(const std::vector<CPoint2D>& polyline, const std::vector<CPoint2D>& trail,
                              double radius) {
    PolylineErasure out;
    const std::vector<TrailSegment> segments = TrailSegments(trail, radius);
    if (segments.empty() || polyline.empty()) return out;
    if (polyline.size() == 1) {   // a dot: within reach or not
        out.reached = !ReachedStretches(polyline[0], polyline[0], segments, radius).empty();
        return out;
    }
    PieceBuilder pieces;
    pieces.Add(polyline[0]);
    for (std::size_t j = 0; j + 1 < polyline.size(); ++j) {
        const CPoint2D a = polyline[j], b = polyline[j + 1];
        double kept = 0.0;   // where the part of this segment still to be kept starts
        for (const SegmentStretch& erased : ReachedStretches(a, b, segments, radius)) {
            out.reached = true;
            if (pieces.InPiece() || erased.from > kept) {
                pieces.Add(PointAt(a, b, kept));
                pieces.Add(PointAt(a, b, erased.from));
            }
            pieces.Cut();
            kept = erased.to;
        }
        if (kept < 1.0) {
            pieces.Add(PointAt(a, b, kept));
            pieces.Add(b);
        }
    }
    if (!out.reached) return out;
    out.pieces = pieces.Take();
    return out;
}

}  // namespace scribova
