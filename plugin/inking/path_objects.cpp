/*
 * Turns path objects into host page-content elements and reads path elements back. Writing a
 * polycurve or polyline builds its segment list with the geometry helpers, flattens it through
 * SegmentData into the integer array the host path takes, and pairs it with a graphic state from
 * PathGraphicState. A GraphicResources holds that state's colour space and opacity state until the
 * write returns. CPathContainer writes its children into a fresh inner content and wraps it in a
 * tagged container; WriteStrokeGraphics and WritePolylineGraphics build one such container and
 * commit it to the page. ReadPath reverses the flattening and applies the element's matrix to
 * every point.
 */
#include "plugin/inking/path_objects.h"

#include <algorithm>
#include <utility>

#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "sdk/pdtypes.h"

namespace scribova {

namespace {

// Owns one reference to a page-content object and releases it on scope exit.
template <typename Handle>
class PdeRef {
public:
    explicit PdeRef(Handle handle = nullptr) : handle_(handle) {}
    ~PdeRef() { reset(); }
    PdeRef(const PdeRef&) = delete;
    PdeRef& operator=(const PdeRef&) = delete;
    Handle get() const { return handle_; }
    // Gives up ownership without releasing, so the caller takes over the reference.
    Handle release() { return std::exchange(handle_, nullptr); }
    // Releases the old handle before taking the new one. A host error during release is swallowed,
    // because the destructor calls this and a destructor that throws ends the program.
    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr) {
            try {
                PDERelease(handle_);
            } catch (const sdk::HostError&) {
            }
        }
        handle_ = handle;
    }

private:
    Handle handle_;
};

// Each segment becomes its type followed by the raw 16.16 h, v of as many points as
// PathSegmentPointCount gives: a lineTo adds three integers (1, h, v), and a close adds only its
// type. For an unknown type (count -1) the loop never runs, so only the type is written.
std::vector<ASInt32> SegmentData(const std::vector<CPathElement>& elements) {
    std::vector<ASInt32> data;
    for (const CPathElement& element : elements) {
        data.push_back(element.type);
        for (int i = 0; i < PathSegmentPointCount(element.type); ++i) {
            data.push_back(element.points[i].h);
            data.push_back(element.points[i].v);
        }
    }
    return data;
}

// Copies the first three components of colour.value, whatever the kind of colour.
void SetRGB(PDEColorSpecRec& spec, PDEColorSpace rgb, const ColorValue& colour) {
    spec.space = rgb;
    for (int i = 0; i < 3; ++i) spec.value.color[i] = colour.value[i];
}

// Colour space and opacity state a written path refers to, kept alive until
// the path holds its own references.
struct GraphicResources {
    PdeRef<PDEColorSpace> rgb;
    PdeRef<PDEExtGState> opacity;
};

// The width comes from exactLineWidth when it is set, otherwise from the whole lineWidth, and the
// miter limit is 2w floored at 1. For example, an exact 0.25 gives 2w = 0.5, so the limit is 1.0;
// a whole width of 3 gives 6.
PDEGraphicStateRec PathGraphicState(const CPathObject& object, GraphicResources& resources) {
    // The colour space is kept in resources so the handle that fill and stroke refer to stays
    // alive until the path has been written.
    resources.rgb.reset(PDEColorSpaceCreateFromName(ASAtomFromString("DeviceRGB")));
    PDEGraphicStateRec state;
    SetRGB(state.fill, resources.rgb.get(), object.fillColour);
    SetRGB(state.stroke, resources.rgb.get(), object.strokeColour);
    if (object.exactLineWidth) {
        const double width = *object.exactLineWidth;
        state.lineWidth = FloatToFixed(width);
        state.miterLimit = 2.0 * width < 1.0 ? fixedOne : FloatToFixed(2.0 * width);
    } else {
        state.lineWidth = LineWidthToFixed(object.lineWidth);
        state.miterLimit = MiterLimitFor(object.lineWidth);
    }
    state.flatness = fixedOne;
    state.lineCap = kPDERoundCap;
    state.lineJoin = kPDERoundJoin;
    // Without a CosDoc no opacity state is created, even for a translucent object.
    if (NeedsOpacityState(object.opacity) && object.cosDoc != nullptr) {
        resources.opacity.reset(PDEExtGStateCreate(object.cosDoc));
        PDEExtGStateSetOpacityStroke(resources.opacity.get(), FloatToFixed(object.opacity));
        PDEExtGStateSetOpacityFill(resources.opacity.get(), FloatToFixed(object.opacity));
        state.extGState = resources.opacity.get();
    }
    return state;
}

// False for null content or no segments. PdeRef releases this function's reference to the new path
// on return.
bool AppendPath(PDEContent content, const std::vector<CPathElement>& segments, ASUns32 paintOp,
                const PDEGraphicStateRec& state) {
    if (content == nullptr || segments.empty()) return false;
    const std::vector<ASInt32> data = SegmentData(segments);
    PdeRef<PDEElement> path(PDEPathCreate());
    // The host takes the size in bytes, not in integers.
    PDEPathSetData(path.get(), data.data(), static_cast<ASUns32>(data.size() * sizeof(ASInt32)));
    PDEPathSetPaintOp(path.get(), paintOp);
    PDEElementSetGState(path.get(), &state, sizeof state);
    PDEContentAddElem(content, kPDEAfterLast, path.get());
    return true;
}

// Converts whole units to 16.16 with the same saturation as line widths.
ASFixed WholeToFixed(ASInt32 units) { return LineWidthToFixed(units); }

}  // namespace

bool CPathObject::Write(PDEContent) const { return false; }

// resources outlives the AppendPath call because it is a local of this function.
bool CPathPolyCurve::Write(PDEContent content) const {
    if (points.empty()) return false;
    GraphicResources resources;
    return AppendPath(content, PolyCurveSegments(points), kPDEStroke, PathGraphicState(*this, resources));
}

bool CPathPolyline::Write(PDEContent content) const {
    if (points.empty()) return false;
    GraphicResources resources;
    PDEGraphicStateRec state = PathGraphicState(*this, resources);
    // At most kMaxDashLengths lengths are written: 13 lengths are cut to the first 11. Butt caps
    // keep each dash at its given length; round caps would lengthen every dash by half the line
    // width at both ends.
    if (!dashLengths.empty()) {
        state.dash.phase = WholeToFixed(dashPhase);
        state.dash.count = static_cast<ASInt32>(std::min(dashLengths.size(), kMaxDashLengths));
        for (ASInt32 i = 0; i < state.dash.count; ++i) state.dash.lengths[i] = WholeToFixed(dashLengths[i]);
        state.lineCap = kPDEButtCap;
    }
    return AppendPath(content, PolylineSegments(points), kPDEStroke, state);
}

// The Tag property exists only with a CosDoc. Each child's Write result is ignored, so the
// container is added even when no child wrote anything.
bool CPathContainer::Write(PDEContent content) const {
    if (content == nullptr) return false;
    CosObj properties = nullptr;
    if (cosDoc != nullptr) {
        properties = CosNewDict(cosDoc, false, 1);
        CosDictPut(properties, ASAtomFromString("Tag"), CosNewInteger(cosDoc, false, tagValue));
    }
    PdeRef<PDEContent> inner(PDEContentCreate());
    for (const std::unique_ptr<CPathObject>& path : paths) path->Write(inner.get());
    PdeRef<PDEElement> container(
        PDEContainerCreate(ASAtomFromString(tagName.c_str()), properties, true));
    PDEContainerSetContent(container.get(), inner.get());
    PDEContentAddElem(content, kPDEAfterLast, container.get());
    return true;
}

namespace {

// The path receives the container's CosDoc so its opacity state can be created. Page content is
// acquired only after the container is built. Once the content is acquired, the return value of
// Write is ignored and the content is always committed.
template <typename Path>
bool WriteGraphicsContainer(CAcrobatPage& page, const std::string& tagName, ASInt32 tagValue,
                            std::unique_ptr<Path> path) {
    if (!page.IsValid()) return false;
    CPathContainer container;
    container.tagName = tagName;
    container.tagValue = tagValue;
    container.cosDoc = page.GetCosDoc();
    path->cosDoc = container.cosDoc;
    container.paths.push_back(std::move(path));
    if (!page.AcquireContent()) return false;
    container.Write(page.Content());
    page.CommitContent();
    return true;
}

// The fill colour repeats the stroke colour. The width is rounded to whole units (2.5 becomes 3,
// 2.4 becomes 2), and the opacity is converted from 16.16 to double.
template <typename Path>
std::unique_ptr<Path> MakePath(const ColorValue& colour, double width, const std::vector<ASFixedPoint>& points,
                               ASFixed opacity) {
    auto path = std::make_unique<Path>();
    path->points = points;
    path->strokeColour = colour;
    path->fillColour = colour;
    path->lineWidth = WholeLineWidth(width);
    path->opacity = FixedToFloat(opacity);
    return path;
}

}  // namespace

// With no points this returns false before the page is touched.
bool WriteStrokeGraphics(CAcrobatPage& page, const std::string& tagName, const ColorValue& colour, double width,
                         const std::vector<ASFixedPoint>& points, ASInt32 tagValue, ASFixed opacity) {
    if (points.empty()) return false;
    return WriteGraphicsContainer(page, tagName, tagValue, MakePath<CPathPolyCurve>(colour, width, points, opacity));
}

bool WritePolylineGraphics(CAcrobatPage& page, const std::string& tagName, const ColorValue& colour, double width,
                           const std::vector<ASFixedPoint>& points, ASInt32 tagValue, ASFixed opacity,
                           const std::vector<ASInt32>& dashLengths, ASInt32 dashPhase) {
    if (points.empty()) return false;
    auto path = MakePath<CPathPolyline>(colour, width, points, opacity);
    // This width overrides the rounded lineWidth in PathGraphicState.
    path->exactLineWidth = width;
    path->dashLengths = dashLengths;
    path->dashPhase = dashPhase;
    return WriteGraphicsContainer(page, tagName, tagValue, std::move(path));
}

// The style has no CosDoc, so no opacity state is made. The paint operator is 0 when neither flag
// is set. The rect segment stores the corner as its first point and width, height as its second.
PDEElement MakeRectanglePath(ASFixed x, ASFixed y, ASFixed width, ASFixed height, ASInt32 lineWidth, bool stroke,
                             bool fill, const ColorValue& strokeColour, const ColorValue& fillColour) {
    CPathObject style;
    style.strokeColour = strokeColour;
    style.fillColour = fillColour;
    style.lineWidth = lineWidth;
    GraphicResources resources;
    const PDEGraphicStateRec state = PathGraphicState(style, resources);
    const ASUns32 paintOp = (stroke ? kPDEStroke : 0) | (fill ? kPDEFill : 0);
    const std::vector<ASInt32> data = SegmentData({CPathElement{kPathRect, {ASFixedPoint{x, y}, {width, height}}}});
    PdeRef<PDEElement> path(PDEPathCreate());
    PDEPathSetData(path.get(), data.data(), static_cast<ASUns32>(data.size() * sizeof(ASInt32)));
    PDEPathSetPaintOp(path.get(), paintOp);
    PDEElementSetGState(path.get(), &state, sizeof state);
    return path.release();
}

namespace {

// Reads a type, then that many h, v pairs, each transformed by the matrix. Parsing stops at an
// unknown type or at data too short for the type's points, keeping the segments already read: {1,
// h} stops because 1 + 2 > 2.
std::vector<CPathElement> ParseSegments(const std::vector<ASInt32>& data, const ASFixedMatrix& matrix) {
    std::vector<CPathElement> elements;
    std::size_t at = 0;
    while (at < data.size()) {
        const ASInt32 type = data[at++];
        const int count = PathSegmentPointCount(type);
        if (count < 0 || at + 2 * static_cast<std::size_t>(count) > data.size()) break;
        CPathElement element{type, {}};
        for (int i = 0; i < count; ++i) {
            const ASFixedPoint raw{data[at], data[at + 1]};
            at += 2;
            ASFixedMatrixTransform(&element.points[i], &matrix, &raw);
        }
        elements.push_back(element);
    }
    return elements;
}

// A stroke space of 1, 3 or 4 components maps to gray, RGB or CMYK. Any other count, or a host
// exception, leaves the default ColorValue.
ColorValue StrokeColourOf(PDEElement path) {
    ColorValue colour;
    DURING
        PDEGraphicStateRec state;
        PDEElementGetGState(path, &state, sizeof state);
        const ASInt32 components = PDEColorSpaceGetNumComps(state.stroke.space);
        const ASFixed* c = state.stroke.value.color;
        if (components == 1) colour = ColorValue{kColorGray, {c[0], 0, 0, 0}};
        else if (components == 3) colour = ColorValue{kColorRGB, {c[0], c[1], c[2], 0}};
        else if (components == 4) colour = ColorValue{kColorCMYK, {c[0], c[1], c[2], c[3]}};
    HANDLER
        colour = ColorValue{};
    END_HANDLER
    return colour;
}

}  // namespace

// The first call, with no buffer, only asks the size; a trailing partial integer is dropped. The
// result is true only if some parsed segment carries a point, so a path of closes alone gives
// false.
bool ReadPath(PDEElement path, std::vector<CPathElement>& elements, ColorValue& strokeColour) {
    const ASUns32 bytes = PDEPathGetData(path, nullptr, 0);
    std::vector<ASInt32> data(bytes / sizeof(ASInt32));
    if (!data.empty()) PDEPathGetData(path, data.data(), static_cast<ASUns32>(data.size() * sizeof(ASInt32)));
    ASFixedMatrix matrix;
    PDEElementGetMatrix(path, &matrix);
    elements = ParseSegments(data, matrix);
    strokeColour = StrokeColourOf(path);
    return !PathPoints(elements).empty();
}

}  // namespace scribova
