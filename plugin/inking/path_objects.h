// Vector paths written into page content: a pen stroke as smoothed line
// graphics, polylines with dashes, filled or stroked rectangles, grouped in
// a marked-content container whose tag names their origin. Also reading a
// written path back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/document/color_value.h"
#include "plugin/inking/path_geometry.h"
#include "sdk/types.h"

namespace scribova {

class CAcrobatPage;

// The tag of the containers that hold pen strokes written as line graphics.
inline constexpr const char* kPenInkTag = "TOVR:PenInking";

class CPathObject {
public:
    CPathObject() = default;
    virtual ~CPathObject() = default;
    CPathObject(const CPathObject&) = delete;
    CPathObject& operator=(const CPathObject&) = delete;

    // Appends this object to content; the base writes nothing.
    virtual bool Write(PDEContent content) const;

    ColorValue strokeColour;
    ColorValue fillColour;
    ASInt32 lineWidth = 0;   // whole user-space units
    // When set, written as given instead of lineWidth: ruling lines keep
    // fractional widths such as a grid's 0.25.
    std::optional<double> exactLineWidth;
    double opacity = 1.0;
    CosDoc cosDoc = nullptr; // for the opacity state; none without it
};

class CPathPolyCurve : public CPathObject {
public:
    bool Write(PDEContent content) const override;
    std::vector<ASFixedPoint> points;
};

class CPathPolyline : public CPathObject {
public:
    bool Write(PDEContent content) const override;
    std::vector<ASFixedPoint> points;
    std::vector<ASInt32> dashLengths;   // whole units
    ASInt32 dashPhase = 0;
};

class CPathContainer : public CPathObject {
public:
    // One marked-content container holding every path, appended to content.
    bool Write(PDEContent content) const override;
    ASInt32 tagValue = 0;
    std::vector<std::unique_ptr<CPathObject>> paths;
    std::string tagName;
};

// One container tagged tagName (property "Tag" = tagValue) holding the
// stroke as a smoothed path, committed to the page. False, page untouched,
// without points, page or content.
bool WriteStrokeGraphics(CAcrobatPage& page, const std::string& tagName, const ColorValue& colour, double width,
                         const std::vector<ASFixedPoint>& points, ASInt32 tagValue, ASFixed opacity);
// The same with a polyline, its width kept exactly as given (a pen stroke's
// width is rounded to whole units, a ruling line's is not).
bool WritePolylineGraphics(CAcrobatPage& page, const std::string& tagName, const ColorValue& colour, double width,
                           const std::vector<ASFixedPoint>& points, ASInt32 tagValue, ASFixed opacity,
                           const std::vector<ASInt32>& dashLengths, ASInt32 dashPhase);

// A rectangle path ("re"): stroke and/or fill by the flags, invisible with
// neither. The caller owns the element (release it through the host).
PDEElement MakeRectanglePath(ASFixed x, ASFixed y, ASFixed width, ASFixed height, ASInt32 lineWidth, bool stroke,
                             bool fill, const ColorValue& strokeColour, const ColorValue& fillColour);

// The path's segments in page space (its matrix applied) and stroke colour
// (RGB black when the host cannot describe it). False when it has no points.
bool ReadPath(PDEElement path, std::vector<CPathElement>& elements, ColorValue& strokeColour);

}  // namespace scribova
