/*
 * Writes one finished stroke to a page in one of three forms, chosen by WriteStrokeToPage from the
 * settings and the opacity: Highlight markups cut from straight runs, tagged line graphics, or an
 * Ink annotation. A single opaque point becomes a Circle instead. Annotations are created through
 * the page wrapper, then completed by writing entries into the Cos dictionary of the page's last
 * annotation.
 */
#include "plugin/inking/stroke_writer.h"

#include <algorithm>
#include <cmath>

#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "plugin/inking/path_geometry.h"
#include "plugin/inking/path_objects.h"
#include "plugin/settings/settings.h"

namespace scribova {

namespace {

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

std::vector<CPoint2D> ToPoints2D(const std::vector<ASFixedPoint>& points) {
    std::vector<CPoint2D> out;
    out.reserve(points.size());
    for (const ASFixedPoint& p : points) out.push_back(ToPoint2D(p));
    return out;
}

std::vector<ASFixed> ToFixed(const std::array<double, 8>& values) {
    std::vector<ASFixed> out;
    for (double v : values) out.push_back(FloatToFixed(v));
    return out;
}

bool WriteDot(CAcrobatPage& page, const ColorValue& colour, double width, ASFixedPoint centre, double opacity) {
    // The radius is at least 1. For width 5: r = 2.5, the rectangle is 5 by 5 around the centre,
    // and the border is ceil(2.5) = 3.
    const double r = std::max(1.0, width / 2);
    const double x = FixedToFloat(centre.h), y = FixedToFloat(centre.v);
    const ASFixedRect rect{FloatToFixed(x - r), FloatToFixed(y - r), FloatToFixed(x + r), FloatToFixed(y + r)};
    // The border, as wide as the radius rounded up, fills the circle.
    if (!page.CreateAnnot(Atom("Circle"), L"", L"", L"", colour, std::ceil(r), rect)) return false;
    CosObj dict = PDAnnotGetCosObj(page.LastAnnot());
    CosDictPut(dict, Atom("CA"), CosNewFixed(CosObjGetDoc(dict), false, FloatToFixed(opacity)));
    return true;
}

// Consecutive repeated points are skipped: (1,1), (1,1), (2,2) give four numbers. The array is
// sized for every point.
CosObj NewInkPath(CosDoc cos, const std::vector<ASFixedPoint>& points) {
    CosObj path = CosNewArray(cos, true, static_cast<ASInt32>(points.size() * 2));
    ASInt32 at = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0 && points[i].h == points[i - 1].h && points[i].v == points[i - 1].v) continue;
        CosArrayPut(path, at++, CosNewFixed(cos, false, points[i].h));
        CosArrayPut(path, at++, CosNewFixed(cos, false, points[i].v));
    }
    return path;
}

// The points' bounding box grown by half the line width: viewers fit an
// annotation's appearance into its rectangle, so a rectangle without that
// margin squeezes the stroke, and a straight horizontal or vertical stroke
// (a box without height or width) would not be shown at all.
ASFixedRect InkRect(const std::vector<ASFixedPoint>& points, double width) {
    // A negative width gives no margin instead of shrinking the box.
    const ASFixedRect box = BoundingBox(points);
    const ASFixed margin = FloatToFixed(std::max(0.0, width / 2));
    return {box.left - margin, box.top + margin, box.right + margin, box.bottom - margin};
}

}  // namespace

// The first and last points of each run span one quad; a run shorter than 1 yields none. True when
// at least one markup was added.
bool WriteHighlights(CAcrobatPage& page, const ColorValue& colour, double width,
                     const std::vector<ASFixedPoint>& points) {
    const std::vector<CPoint2D> stroke = ToPoints2D(points);
    const double halfWidth = width / 2;
    bool wrote = false;
    for (const PointRun& run : SplitIntoStraightRuns(stroke, halfWidth)) {
        const auto quad = HighlightQuad(stroke[run.first], stroke[run.last], halfWidth);
        if (quad && page.AddQuadMarkup("Highlight", colour, ToFixed(*quad))) wrote = true;
    }
    return wrote;
}

bool WriteInkAnnotation(CAcrobatPage& page, const ColorValue& colour, double width,
                        const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity) {
    if (points.empty()) return false;
    // Only an opaque single point becomes a dot; a translucent one is written as an Ink path of
    // one point.
    if (points.size() == 1 && FloatToFixed(opacity) == fixedOne)
        return WriteDot(page, colour, width, points[0], opacity);
    const ASFixedRect box = InkRect(points, width);
    if (!page.CreateAnnot(Atom("Ink"), L"Ink", L"", L"", colour, width, box)) return false;
    PDAnnot annot = page.LastAnnot();
    if (!PDAnnotIsValid(annot)) return false;
    CosObj dict = PDAnnotGetCosObj(annot);
    CosDoc cos = CosObjGetDoc(dict);
    CosObj inkList = CosNewArray(cos, true, 1);
    CosArrayPut(inkList, 0, NewInkPath(cos, points));
    CosDictPut(dict, Atom("InkList"), inkList);
    CosDictPut(dict, Atom("UndoTag"), CosNewInteger(cos, false, penId));
    CosDictPut(dict, Atom("CA"), CosNewFixed(cos, false, FloatToFixed(opacity)));
    PDAnnotSetRect(annot, &box);
    return true;
}

bool WriteStrokeToPage(CAcrobatPage& page, const ColorValue& colour, double width,
                       const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity) {
    const InkingSettings& settings = Settings();
    // Highlights are used only for translucent strokes; an opaque stroke falls through to graphics
    // or Ink.
    if (settings.useHighlightAnnots && opacity < 1.0) return WriteHighlights(page, colour, width, points);
    if (settings.saveLinesAsPath)
        return WriteStrokeGraphics(page, kPenInkTag, colour, width, points, penId, FloatToFixed(opacity));
    return WriteInkAnnotation(page, colour, width, points, penId, opacity);
}

}  // namespace scribova
