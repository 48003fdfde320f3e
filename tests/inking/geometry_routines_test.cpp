// Plane-geometry routines shared by the highlighter, the eraser and the
// line-graphics writer.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/inking/eraser.h"
#include "plugin/inking/path_geometry.h"

using namespace scribova;

namespace {

// Expected coordinates go through the same FloatToFixed, so exact comparisons see identical
// rounding.
ASFixedPoint Fx(double x, double y) { return {FloatToFixed(x), FloatToFixed(y)}; }

}  // namespace

struct DistanceCase {
    CPoint2D p, a, b;
    double expected;
};

TEST(Geometry, PointSegmentDistance) {
    // On (0,0)-(10,0), (13,4) is nearest b at hypot(3,4) = 5 and (-3,-4) is nearest a, also 5; the
    // degenerate segment reduces to the distance from (3,4) to (1,1), hypot(2,3).
    const DistanceCase cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3.0},     // foot inside: perpendicular
        {{13, 4}, {0, 0}, {10, 0}, 5.0},    // beyond b
        {{-3, -4}, {0, 0}, {10, 0}, 5.0},   // beyond a
        {{0, 0}, {0, 0}, {10, 0}, 0.0},     // on an end
        {{3, 4}, {1, 1}, {1, 1}, std::hypot(2.0, 3.0)},   // degenerate segment
        {{1, 1}, {0, 0}, {2, 2}, 0.0},      // on the segment, diagonal
    };
    for (const DistanceCase& c : cases)
        EXPECT_NEAR(PointSegmentDistance(c.p, c.a, c.b), c.expected, 1e-12)
            << c.p.x << "," << c.p.y << " to " << c.a.x << "," << c.a.y << "-" << c.b.x << "," << c.b.y;
}

TEST(Geometry, SegmentIntersectionCodes) {
    const SegmentIntersection cross = IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0});
    EXPECT_EQ(cross.code, IntersectionCode::Point);
    EXPECT_NEAR(cross.point.x, 5.0, 1e-12);
    EXPECT_NEAR(cross.point.y, 5.0, 1e-12);

    // Meeting at the shared end (10,0) still reports Point, so contact at an end counts.
    const SegmentIntersection touching = IntersectSegments({0, 0}, {10, 0}, {10, 0}, {10, 5});
    EXPECT_EQ(touching.code, IntersectionCode::Point);
    EXPECT_NEAR(touching.point.x, 10.0, 1e-12);

    // The lines cross, the segments do not.
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {20, -5}, {20, 5}).code, IntersectionCode::None);
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {5, 1}, {5, 7}).code, IntersectionCode::None);
    // Parallel apart: the side test already says no.
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {0, 1}, {10, 1}).code, IntersectionCode::None);
    // Collinear and overlapping: parallel, never a point.
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {5, 0}, {15, 0}).code, IntersectionCode::Parallel);
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 10}, {2, 2}, {4, 4}).code, IntersectionCode::Parallel);
}

TEST(Geometry, PerpendicularOffset) {
    const CPoint2D moved = PerpendicularOffset({0, 0}, {10, 0}, {5, 5}, 2.0);
    EXPECT_NEAR(moved.x, 5.0, 1e-12);
    EXPECT_NEAR(moved.y, 3.0, 1e-12);   // normal of a left-to-right run points down
    // A degenerate segment has no normal, so the point comes back as given; an offset of 1e-10
    // also leaves it bit for bit, though 5 - 1e-10 is a distinct double, so an offset that small
    // is not applied.
    EXPECT_EQ(PerpendicularOffset({1, 1}, {1, 1}, {5, 5}, 2.0), (CPoint2D{5, 5}));
    EXPECT_EQ(PerpendicularOffset({0, 0}, {10, 0}, {5, 5}, 1e-10), (CPoint2D{5, 5}));
}

TEST(Geometry, ThinningKeepsEndsAndPointsThatMoveMoreThanOneUnit) {
    // Every point is within one unit of (10,10) in each coordinate, though (10.5,10.9) is about
    // 1.03 away in a straight line; only the ends survive, so a point is kept when one coordinate
    // moves more than a unit, not by Euclidean distance.
    const std::vector<ASFixedPoint> close{Fx(10, 10), Fx(10.5, 10.9), Fx(11, 11), Fx(10.2, 9.1), Fx(10.8, 10)};
    const std::vector<ASFixedPoint> thinned = ThinStrokePoints(close);
    ASSERT_EQ(thinned.size(), 2u);
    EXPECT_EQ(thinned[0].h, close.front().h);
    EXPECT_EQ(thinned[1].v, close.back().v);

    // Measured from the last point kept, not from the previous point.
    const std::vector<ASFixedPoint> drifting{Fx(0, 0), Fx(0.6, 0), Fx(1.2, 0), Fx(1.8, 0), Fx(2.5, 0), Fx(3, 0)};
    const std::vector<ASFixedPoint> kept = ThinStrokePoints(drifting);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[1].h, FloatToFixed(1.2));
    EXPECT_EQ(kept[2].h, FloatToFixed(2.5));
    // Exactly 1.0 is not more than 1.0.
    EXPECT_EQ(ThinStrokePoints({Fx(0, 0), Fx(1, 1), Fx(5, 5)}).size(), 2u);
}

TEST(Geometry, PolyCurveSegments) {
    const ASFixedPoint a = Fx(1, 2), b = Fx(30, 40);
    // Two points give a move, then a v curve and a y curve whose first point has a's x and whose
    // second has b's y.
    const std::vector<CPathElement> two = PolyCurveSegments({a, b});
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].type, kPathMoveTo);
    EXPECT_EQ(two[1].type, kPathCurveToV);
    EXPECT_EQ(two[2].type, kPathCurveToY);
    for (int i : {1, 2}) {
        EXPECT_EQ(two[i].points[0].h, a.h);
        EXPECT_EQ(two[i].points[1].v, b.v);
    }

    const std::vector<CPathElement> dot = PolyCurveSegments({a});
    ASSERT_EQ(dot.size(), 2u);
    EXPECT_EQ(dot[1].type, kPathLineTo);
    EXPECT_EQ(dot[1].points[0].h, a.h);

    // Seven retained points: m, v, c through 0-1-2, c through 3-4-5, y 5 6.
    std::vector<ASFixedPoint> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(Fx(10.0 * i, 5.0 * i));
    const std::vector<CPathElement> curve = PolyCurveSegments(seven);
    ASSERT_EQ(curve.size(), 5u);
    EXPECT_EQ(curve[2].type, kPathCurveTo);
    EXPECT_EQ(curve[3].type, kPathCurveTo);
    // The second c ends on point 5, and the closing y takes points 5 and 6, so the curves join
    // there.
    EXPECT_EQ(curve[3].points[2].h, seven[5].h);
    EXPECT_EQ(curve[4].points[0].h, seven[5].h);
    EXPECT_EQ(curve[4].points[1].h, seven[6].h);
    EXPECT_TRUE(PolyCurveSegments({}).empty());
}

TEST(Geometry, PolylineSkipsRepeatedPoints) {
    const std::vector<CPathElement> path = PolylineSegments({Fx(0, 0), Fx(0, 0), Fx(5, 0), Fx(5, 0), Fx(5, 5)});
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].type, kPathMoveTo);
    EXPECT_EQ(path[1].points[0].h, FloatToFixed(5));
    EXPECT_EQ(path[2].points[0].v, FloatToFixed(5));
    const std::vector<CPathElement> single = PolylineSegments({Fx(3, 3)});
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[1].type, kPathLineTo);
}

TEST(Geometry, PathPointsIncludeControlPoints) {
    std::vector<CPathElement> elements{{kPathMoveTo, {Fx(0, 0)}},
                                       {kPathCurveTo, {Fx(1, 1), Fx(2, 2), Fx(3, 3)}},
                                       {kPathCurveToY, {Fx(4, 4), Fx(5, 5)}},
                                       {kPathClose, {}}};
    // Control points count: move 1, curve 3, y curve 2, close 0, six in all, ending with (5,5).
    const std::vector<CPoint2D> points = PathPoints(elements);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[5], (CPoint2D{5, 5}));
    EXPECT_EQ(PathSegmentPointCount(7), -1);
}

TEST(Geometry, LineWidthMiterAndOpacityThreshold) {
    // Widths round to the nearest whole number with halves up: 0.4 to 0, 2.4 to 2, 2.5 and 2.6 to
    // 3. MiterLimitFor gives 6 for width 3 and one, not zero, for width 0.
    EXPECT_EQ(WholeLineWidth(0.4), 0);
    EXPECT_EQ(MiterLimitFor(0), fixedOne);
    EXPECT_EQ(WholeLineWidth(2.6), 3);
    EXPECT_EQ(MiterLimitFor(3), Int32ToFixed(6));
    EXPECT_EQ(WholeLineWidth(2.5), 3);
    EXPECT_EQ(WholeLineWidth(2.4), 2);
    // Widths of plus or minus 40000 fall outside what the fixed type holds and saturate to its
    // infinities, as does the miter limit for width 20000.
    EXPECT_EQ(LineWidthToFixed(40000), fixedPositiveInfinity);
    EXPECT_EQ(LineWidthToFixed(-40000), fixedNegativeInfinity);
    EXPECT_EQ(MiterLimitFor(20000), fixedPositiveInfinity);
    // Opacity within 0.00005 of one counts as opaque and needs no state; 0.9998 already needs one.
    EXPECT_FALSE(NeedsOpacityState(0.99995));
    EXPECT_FALSE(NeedsOpacityState(1.0));
    EXPECT_TRUE(NeedsOpacityState(0.9998));
    EXPECT_TRUE(NeedsOpacityState(0.5));
}

TEST(Geometry, HighlighterStrokeSplitsAtCorners) {
    std::vector<CPoint2D> straight;
    // Eleven points 10 apart whose y alternates by 0.3, well within the tolerance of 2, make one
    // run over indices 0 to 10.
    for (int i = 0; i <= 10; ++i) straight.push_back({10.0 * i, 100 + 0.3 * (i % 2)});
    const std::vector<PointRun> one = SplitIntoStraightRuns(straight, 2.0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, 0u);
    EXPECT_EQ(one[0].last, 10u);

    const std::vector<CPoint2D> corner{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {30, 20}, {30, 30}};
    const std::vector<PointRun> two = SplitIntoStraightRuns(corner, 2.0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].last, 3u);
    EXPECT_EQ(two[1].first, 3u);   // the runs share the corner
    EXPECT_EQ(two[1].last, 6u);

    EXPECT_TRUE(SplitIntoStraightRuns({{1, 1}}, 2.0).empty());
}

TEST(Geometry, HighlightQuadCornersAndShortRuns) {
    // For the run (10,100)-(50,100) and width 4, the ends reach 2 past the run, x = 8 and 52, and
    // the sides lie 4 either side, y = 104 and 96; corners go upper left, upper right, lower left,
    // lower right.
    const auto quad = HighlightQuad({10, 100}, {50, 100}, 4.0);
    ASSERT_TRUE(quad.has_value());
    const std::array<double, 8> expected{8, 104, 52, 104, 8, 96, 52, 96};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR((*quad)[i], expected[i], 1e-12) << i;
    // A run about 0.71 long gives no quad; one exactly 1 long does.
    EXPECT_FALSE(HighlightQuad({10, 10}, {10.5, 10.5}, 4.0).has_value());
    EXPECT_TRUE(HighlightQuad({10, 10}, {11, 10}, 4.0).has_value());
}

TEST(Geometry, BoundingBoxAndOverlap) {
    const ASFixedRect box = BoundingBox({Fx(5, 1), Fx(-2, 7), Fx(3, -4)});
    EXPECT_EQ(box.left, FloatToFixed(-2));
    EXPECT_EQ(box.right, FloatToFixed(5));
    EXPECT_EQ(box.top, FloatToFixed(7));
    EXPECT_EQ(box.bottom, FloatToFixed(-4));
    // other's left 5 equals box's right and its bottom 7 equals box's top, so they share one
    // corner; apart moves the left to 5.01 and the bottom to 8.
    const ASFixedRect other{FloatToFixed(5), FloatToFixed(20), FloatToFixed(9), FloatToFixed(7)};
    EXPECT_TRUE(RectsOverlap(box, other));   // touching corner counts
    const ASFixedRect apart{FloatToFixed(5.01), FloatToFixed(20), FloatToFixed(9), FloatToFixed(8)};
    EXPECT_FALSE(RectsOverlap(box, apart));
}

TEST(EraserHits, TapCrossingAndNearMisses) {
    // Segments 0 to 3 lie along y = 0, each 10 long. In the multi-leg trail below, x = 25 hits 2,
    // the diagonal from (25,-10) to (5,10) crosses at x = 15 and hits 1, and x = 5 hits 0.
    const std::vector<CPoint2D> polyline{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    // A tap hits the segments that pass within r of it.
    EXPECT_EQ(TrailHits(polyline, {{15, 2}}, 2.0), (std::vector<ASUns32>{1}));
    // (15,2) is exactly r from segment 1, so reach is inclusive; (10,1) sits 1 from the end shared
    // by segments 0 and 1 and hits both.
    EXPECT_EQ(TrailHits(polyline, {{10, 1}}, 2.0), (std::vector<ASUns32>{0, 1}));
    EXPECT_TRUE(TrailHits(polyline, {{15, 2.5}}, 2.0).empty());
    // A trail crossing segment 2.
    EXPECT_EQ(TrailHits(polyline, {{25, 10}, {25, -10}}, 1.0), (std::vector<ASUns32>{2}));
    // A trail running alongside, within r of a segment's end.
    EXPECT_EQ(TrailHits(polyline, {{0, 3}, {4, 3}}, 3.0), (std::vector<ASUns32>{0}));
    // Each segment once, ascending, even when the trail crosses it twice.
    EXPECT_EQ(TrailHits(polyline, {{25, 10}, {25, -10}, {5, 10}, {5, -10}, {26, -10}}, 1.0),
              (std::vector<ASUns32>{0, 1, 2}));
    EXPECT_TRUE(TrailHits(polyline, {}, 5.0).empty());
    EXPECT_TRUE(TrailHits({{1, 1}}, {{1, 1}}, 5.0).empty());
    // A trail that stops within r of a segment's middle, its points far from
    // the segment's ends and without crossing it.
    EXPECT_EQ(TrailHits({{0, 0}, {100, 0}}, {{50, 30}, {50, 3}}, 5.0), (std::vector<ASUns32>{0}));
    EXPECT_TRUE(TrailHits({{0, 0}, {100, 0}}, {{50, 30}, {50, 6}}, 5.0).empty());
}

TEST(EraserReach, StretchOfASegmentWithinReachOfAnother) {
    // from and to are fractions of a-b, 0 at a and 1 at b, clamped to the segment.
    const struct {
        const char* name;
        CPoint2D a, b, e0, e1;
        double radius;
        bool reached;
        double from, to;
    } cases[] = {
        {"crossing", {0, 0}, {100, 0}, {50, -20}, {50, 20}, 5, true, 0.45, 0.55},
        {"crossing at a slant", {0, 0}, {100, 0}, {40, -10}, {60, 10}, 5, true, 0.5 - 0.05 * std::sqrt(2.0), 0.5 + 0.05 * std::sqrt(2.0)},
        {"ending short of it", {0, 0}, {100, 0}, {50, 30}, {50, 3}, 5, true, 0.46, 0.54},
        {"a point within reach", {0, 0}, {100, 0}, {20, 3}, {20, 3}, 5, true, 0.16, 0.24},
        {"alongside", {0, 0}, {100, 0}, {-10, 4}, {30, 4}, 5, true, 0.0, 0.33},
        {"beyond the end", {0, 0}, {100, 0}, {103, -20}, {103, 20}, 5, true, 0.98, 1.0},
        {"out of reach", {0, 0}, {100, 0}, {-10, 6}, {110, 6}, 5, false, 0, 0},
        {"past the end", {0, 0}, {100, 0}, {106, -20}, {106, 20}, 5, false, 0, 0},
        {"a dot within reach", {10, 10}, {10, 10}, {0, 13}, {20, 13}, 5, true, 0.0, 1.0},
        {"a dot out of reach", {10, 10}, {10, 10}, {0, 16}, {20, 16}, 5, false, 0, 0},
    };
    // A perpendicular cut at x = 50 with radius 5 covers 45 to 55; the trail ending at (50,3)
    // reaches where dx squared plus 9 is 25, dx = 4, hence 46 to 54; a line at x = 103 reaches
    // back to 98 and stops at b, 1.0; a degenerate a-b in reach counts whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SegmentStretch> s = StretchWithinReach(c.a, c.b, c.e0, c.e1, c.radius);
        ASSERT_EQ(s.has_value(), c.reached);
        if (!s) continue;
        EXPECT_NEAR(s->from, c.from, 1e-9);
        EXPECT_NEAR(s->to, c.to, 1e-9);
    }
}

TEST(EraserReach, PiecesEndWhereTheTrailCutsHoweverSparseThePoints) {
    using Pieces = std::vector<std::vector<CPoint2D>>;
    // Each piece keeps the original points outside the cut and gains a new end exactly where a cut
    // begins or stops, however far apart the stored points are.
    const struct {
        const char* name;
        std::vector<CPoint2D> polyline, trail;
        bool reached;
        Pieces pieces;
    } cases[] = {
        {"one cut through a long segment", {{0, 0}, {100, 0}, {200, 0}}, {{50, -20}, {50, 20}}, true,
         {{{0, 0}, {45, 0}}, {{55, 0}, {100, 0}, {200, 0}}}},
        {"a two-point swipe across a dense line", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}},
         {{6, -50}, {6, 50}}, true, {{{0, 0}, {1, 0}}, {{11, 0}, {12, 0}}}},
        {"a trail that stops short, near the middle", {{0, 0}, {100, 0}}, {{50, 30}, {50, 3}}, true,
         {{{0, 0}, {46, 0}}, {{54, 0}, {100, 0}}}},
        {"the start within reach", {{0, 0}, {100, 0}}, {{0, 0}}, true, {{{5, 0}, {100, 0}}}},
        {"a cut on a point of the stroke", {{0, 0}, {50, 0}, {100, 0}}, {{50, 10}, {50, -10}}, true,
         {{{0, 0}, {45, 0}}, {{55, 0}, {100, 0}}}},
        {"two cuts in one segment", {{0, 0}, {100, 0}}, {{20, 10}, {20, -10}, {80, -10}, {80, 10}}, true,
         {{{0, 0}, {15, 0}}, {{25, 0}, {75, 0}}, {{85, 0}, {100, 0}}}},
        {"all of it", {{0, 0}, {10, 0}, {20, 0}}, {{-10, 1}, {30, 1}}, true, {}},
        {"a dot within reach", {{10, 10}}, {{12, 10}}, true, {}},
        {"a dot out of reach", {{10, 10}}, {{30, 10}}, false, {}},
        {"nothing within reach", {{0, 0}, {100, 0}}, {{0, 20}, {100, 20}}, false, {}},
        {"no trail", {{0, 0}, {100, 0}}, {}, false, {}},
    };
    // The swipe at x = 6 removes 1 to 11, dropping 2, 4, 6, 8 and 10 and ending the pieces at new
    // points 1 and 11; a tap at the start removes 0 to 5; the trail at y = 1 reaches every
    // segment, so reached is true with no pieces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PolylineErasure erased = ErasePolyline(c.polyline, c.trail, 5.0);
        EXPECT_EQ(erased.reached, c.reached);
        ASSERT_EQ(erased.pieces.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            ASSERT_EQ(erased.pieces[i].size(), c.pieces[i].size()) << "piece " << i;
            for (size_t k = 0; k < c.pieces[i].size(); ++k) {
                EXPECT_NEAR(erased.pieces[i][k].x, c.pieces[i][k].x, 1e-9) << "piece " << i << " point " << k;
                EXPECT_NEAR(erased.pieces[i][k].y, c.pieces[i][k].y, 1e-9) << "piece " << i << " point " << k;
            }
        }
    }
}
