#include "plugin/inking/eraser.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "plugin/inking/inking_commands.h"
#include "plugin/inking/path_objects.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/inking/stroke_writer.h"

namespace scribova {

namespace {

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

constexpr ASUns32 kHiddenFlag = 2, kLockedFlag = 0x80;

bool IsDict(CosObj obj) { return obj != nullptr && CosObjGetType(obj) == CosDict; }

bool ArrayHolds(CosObj array, CosObj item) {
    if (array == nullptr || CosObjGetType(array) != CosArray) return false;
    for (ASInt32 i = 0, n = CosArrayLength(array); i < n; ++i)
        if (CosObjEqual(CosArrayGet(array, i), item)) return true;
    return false;
}

// Line graphics the user hid or locked: a container whose properties put it
// in an optional-content group that the document's default configuration
// turns off or locks.
bool ContainerProtected(PDEElement container) {
    CosObj props = nullptr;
    ASBool isInline = false;
    if (!PDEContainerGetDict(container, &props, &isInline) || !IsDict(props)) return false;
    CosObj group = CosDictGet(props, Atom("OC"));
    if (!IsDict(group)) return false;
    CosObj root = CosDocGetRoot(CosObjGetDoc(group));
    CosObj properties = IsDict(root) ? CosDictGet(root, Atom("OCProperties")) : nullptr;
    CosObj config = IsDict(properties) ? CosDictGet(properties, Atom("D")) : nullptr;
    if (!IsDict(config)) return false;
    return ArrayHolds(CosDictGet(config, Atom("OFF")), group) || ArrayHolds(CosDictGet(config, Atom("Locked")), group);
}

bool RemoveUnprotectedContainer(const ElementLocation&, PDEElement container, ASInt32, void*) {
    return !ContainerProtected(container);
}

// Ink the user locked or hid is kept from every eraser: locking is how a
// user protects the ink of some colours while erasing the rest, and hidden
// ink cannot be seen to be erased.
bool ProtectedFromErasing(PDAnnot annot) { return (PDAnnotGetFlags(annot) & (kHiddenFlag | kLockedFlag)) != 0; }

// A dot the pen wrote for a one-point stroke: a Circle with no text and no
// pop-up, its border as wide as its radius rounded up (so that it fills it).
// Circles other people drew to comment are left alone.
bool IsPenDot(PDAnnot annot) {
    CosObj dict = PDAnnotGetCosObj(annot);
    CosObj contents = CosDictGet(dict, Atom("Contents"));
    if (contents != nullptr && CosObjGetType(contents) == CosString) {
        ASInt32 length = 0;
        CosStringValue(contents, &length);
        if (length > 0) return false;
    }
    if (CosDictKnown(dict, Atom("Popup"))) return false;
    CosObj border = CosDictGet(dict, Atom("BS"));
    CosObj width = border != nullptr && CosObjGetType(border) == CosDict ? CosDictGet(border, Atom("W")) : nullptr;
    if (width == nullptr || (CosObjGetType(width) != CosInteger && CosObjGetType(width) != CosFixed)) return false;
    ASFixedRect rect;
    PDAnnotGetRect(annot, &rect);
    const ASFixedRect box = NormalizedRect(rect);
    const double w = FixedToFloat(box.right - box.left), h = FixedToFloat(box.top - box.bottom);
    const double radius = std::max(w, h) / 2;
    return std::fabs(w - h) <= 0.01 && std::fabs(FixedToFloat(CosFixedValue(width)) - std::ceil(radius - 1e-3)) < 0.01;
}

// The radius of the latest erase, read by the path eraser while the page
// content is walked.
double& EraserRadius() {
    static double radius = 2.0;
    return radius;
}

struct PageTrail {
    std::vector<CPoint2D> points;
    ASFixedRect pageBounds{};   // left, top = largest y, right, bottom
    AVDevRect deviceBounds{};
};

PageTrail TrailOnPage(AVPageView view, ASInt32 pageNumber, const WindowPoints& trail) {
    AVDevCoord offsetX = 0, offsetY = 0;
    AVPageViewGetDevOriginOffset(view, &offsetX, &offsetY);
    PageTrail out;
    out.deviceBounds = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const std::vector<ASFixedPoint> pagePoints = WindowToPagePoints(view, pageNumber, trail);
    for (std::size_t i = 0; i < trail.size(); ++i) {
        const AVDevCoord x = trail[i].x + offsetX, y = trail[i].y + offsetY;
        out.points.push_back(ToPoint2D(pagePoints[i]));
        out.deviceBounds.left = std::min(out.deviceBounds.left, x);
        out.deviceBounds.top = std::min(out.deviceBounds.top, y);
        out.deviceBounds.right = std::max(out.deviceBounds.right, x);
        out.deviceBounds.bottom = std::max(out.deviceBounds.bottom, y);
    }
    out.pageBounds = BoundingBox(pagePoints);
    return out;
}

std::vector<CPoint2D> FixedArrayPoints(CosObj array, ASInt32 count) {
    std::vector<CPoint2D> points;
    for (ASInt32 i = 0; i + 1 < count; i += 2)
        points.push_back({FixedToFloat(CosFixedValue(CosArrayGet(array, i))),
                          FixedToFloat(CosFixedValue(CosArrayGet(array, i + 1)))});
    return points;
}

// Makes the host draw the annotation anew from its changed dictionary.
void DropAppearance(PDAnnot annot, CosObj dict) {
    if (!CosDictKnown(dict, Atom("AP"))) return;
    PDAnnotNotifyWillChange(annot, Atom("AP"));
    CosDictRemove(dict, Atom("AP"));
    PDAnnotNotifyDidChange(annot, Atom("AP"), 0);
}

// The trail's bounds grown by the eraser radius: ink within reach of the
// trail may lie outside the trail's own box (a stroke's rectangle has no
// margin, so a straight stroke has no height at all).
ASFixedRect ReachOfTrail(const PageTrail& trail, double radius) {
    const ASFixed r = FloatToFixed(radius);
    const ASFixedRect& b = trail.pageBounds;
    return {b.left - r, b.top + r, b.right + r, b.bottom - r};
}

bool AnnotNearTrail(PDAnnot annot, const PageTrail& trail, double radius) {
    ASFixedRect rect;
    PDAnnotGetRect(annot, &rect);
    return RectsOverlap(rect, ReachOfTrail(trail, radius));
}

// Appends a piece of an ink path at the end of the ink list.
void AppendInkPiece(CosObj inkList, const std::vector<CPoint2D>& piece) {
    CosDoc cos = CosObjGetDoc(inkList);
    CosObj path = CosNewArray(cos, true, static_cast<ASInt32>(2 * piece.size()));
    ASInt32 at = 0;
    for (const CPoint2D& p : piece) {
        CosArrayPut(path, at++, CosNewFixed(cos, false, FloatToFixed(p.x)));
        CosArrayPut(path, at++, CosNewFixed(cos, false, FloatToFixed(p.y)));
    }
    CosArrayPut(inkList, CosArrayLength(inkList), path);
}

// Cuts the annotation's ink paths where the trail reaches them; the pieces
// on either side of each cut go to the end of the ink list (they are not
// tried again in this pass). True when no path is left, so that the
// annotation goes: an Ink annotation without paths draws nothing and has no
// box of its own.
bool EraseFromInk(PDAnnot annot, const PageTrail& trail, double radius) {
    if (!AnnotNearTrail(annot, trail, radius)) return false;
    CosObj dict = PDAnnotGetCosObj(annot);
    CosObj inkList = CosDictGet(dict, Atom("InkList"));
    if (inkList == nullptr || CosObjGetType(inkList) != CosArray) return false;
    bool changed = false;
    for (ASInt32 s = CosArrayLength(inkList) - 1; s >= 0; --s) {
        CosObj stroke = CosArrayGet(inkList, s);
        if (stroke == nullptr || CosObjGetType(stroke) != CosArray) continue;
        const ASInt32 values = CosArrayLength(stroke);
        if (values < 2) break;
        const PolylineErasure erased = ErasePolyline(FixedArrayPoints(stroke, values), trail.points, radius);
        if (!erased.reached) continue;
        PDAnnotNotifyWillChange(annot, Atom("InkList"));
        for (const std::vector<CPoint2D>& piece : erased.pieces) AppendInkPiece(inkList, piece);
        CosArrayRemoveNth(inkList, s);
        PDAnnotNotifyDidChange(annot, Atom("InkList"), 0);
        changed = true;
    }
    if (changed) DropAppearance(annot, dict);
    return changed && CosArrayLength(inkList) == 0;
}

// True when every quadrilateral was crossed and the annotation should go.
bool EraseFromHighlight(PDAnnot annot, const PageTrail& trail, double radius) {
    if (!AnnotNearTrail(annot, trail, radius)) return false;
    CosObj dict = PDAnnotGetCosObj(annot);
    CosObj quads = CosDictGet(dict, Atom("QuadPoints"));
    if (quads == nullptr || CosObjGetType(quads) != CosArray) return false;
    const ASInt32 values = CosArrayLength(quads);
    if (values < 8) return false;
    std::vector<ASFixed> kept;
    ASInt32 quadCount = 0, hitCount = 0;
    for (ASInt32 q = 0; q + 8 <= values; q += 8, ++quadCount) {
        std::vector<CPoint2D> outline;
        std::vector<ASFixed> raw;
        for (ASInt32 i = 0; i < 8; ++i) raw.push_back(CosFixedValue(CosArrayGet(quads, q + i)));
        for (int i = 0; i < 8; i += 2) outline.push_back({FixedToFloat(raw[i]), FixedToFloat(raw[i + 1])});
        outline.push_back(outline.front());
        if (!TrailHits(outline, trail.points, radius).empty()) {
            ++hitCount;
            continue;
        }
        kept.insert(kept.end(), raw.begin(), raw.end());
    }
    if (hitCount == 0) return false;
    if (hitCount == quadCount) return true;
    CosDoc cos = CosObjGetDoc(dict);
    CosObj remaining = CosNewArray(cos, false, static_cast<ASInt32>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        CosArrayPut(remaining, static_cast<ASInt32>(i), CosNewFixed(cos, false, kept[i]));
    PDAnnotNotifyWillChange(annot, Atom("QuadPoints"));
    CosDictPut(dict, Atom("QuadPoints"), remaining);
    PDAnnotNotifyDidChange(annot, Atom("QuadPoints"), 0);
    DropAppearance(annot, dict);
    return false;
}

struct TrailPathErase {
    std::vector<CPoint2D> trail;
    bool pathsRemoved = false;   // also from containers that stay
};

// Removes the last path of the container that the trail crosses; true when
// the container is left empty (or was), so that it goes.
bool ErasePathInContainer(const ElementLocation&, PDEElement container, ASInt32, void* user) {
    auto& work = *static_cast<TrailPathErase*>(user);
    if (ContainerProtected(container)) return false;
    const std::vector<CPoint2D>& trail = work.trail;
    PDEContent content = PDEContainerGetContent(container);
    const ASInt32 count = content != nullptr ? PDEContentGetNumElems(content) : 0;
    if (count == 0) return true;
    for (ASInt32 i = count - 1; i >= 0; --i) {
        PDEElement element = PDEContentGetElem(content, i);
        if (PDEObjectGetType(element) != kPDEPath) continue;
        std::vector<CPathElement> segments;
        ColorValue colour;
        if (!ReadPath(element, segments, colour)) continue;
        if (TrailHits(PathPoints(segments), trail, EraserRadius()).empty()) continue;
        PDEContentRemoveElem(content, i);
        PDEContainerSetContent(container, content);
        work.pathsRemoved = true;
        return count == 1;
    }
    return false;
}

bool PairOverlapsAny(CPoint2D a, CPoint2D b, const std::vector<ASFixedRect>& rectangles) {
    const ASFixedRect pair = BoundingBox({{FloatToFixed(a.x), FloatToFixed(a.y)}, {FloatToFixed(b.x), FloatToFixed(b.y)}});
    return std::any_of(rectangles.begin(), rectangles.end(),
                       [&](const ASFixedRect& r) { return RectsOverlap(pair, r); });
}

bool PathTouchesRectangles(PDEElement element, const std::vector<ASFixedRect>& rectangles) {
    std::vector<CPathElement> segments;
    ColorValue colour;
    if (!ReadPath(element, segments, colour)) return false;
    const std::vector<CPoint2D> points = PathPoints(segments);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (PairOverlapsAny(points[i], points[i + 1], rectangles)) return true;
    return false;
}

void EraseAnnotations(CAcrobatPage& page, const PageTrail& trail, double radius) {
    const ASAtom ink = Atom("Ink"), highlight = Atom("Highlight");
    for (ASInt32 i = page.GetAnnotCount() - 1; i >= 0; --i) {
        PDAnnot annot = page.GetAnnot(i);
        if (!PDAnnotIsValid(annot) || ProtectedFromErasing(annot)) continue;
        const ASAtom subtype = PDAnnotGetSubtype(annot);
        const bool emptied = subtype == ink         ? EraseFromInk(annot, trail, radius)
                             : subtype == highlight ? EraseFromHighlight(annot, trail, radius)
                                                    : false;
        if (emptied) page.RemoveAnnot(i);
    }
}

double EraserRadiusFor(AVPageView view, ASInt32 widthPixels) {
    const double radius = std::max(0.0, PixelsToUserSpace(view, widthPixels)) * 0.5;
    return radius < 1.0 ? 1.0 : radius;
}

}  // namespace

bool RemovePathsInRectangles(const ElementLocation&, PDEElement container, ASInt32, void* removal) {
    auto& work = *static_cast<RectanglePathRemoval*>(removal);
    PDEContent content = PDEContainerGetContent(container);
    if (content == nullptr) return true;
    bool changed = false;
    for (ASInt32 i = PDEContentGetNumElems(content) - 1; i >= 0; --i) {
        PDEElement element = PDEContentGetElem(content, i);
        if (PDEObjectGetType(element) != kPDEPath || !PathTouchesRectangles(element, work.rectangles)) continue;
        PDEContentRemoveElem(content, i);
        changed = true;
    }
    if (changed) {
        PDEContainerSetContent(container, content);
        work.pathsRemoved = true;
    }
    return PDEContentGetNumElems(content) == 0;
}

bool RemoveInkPathsInRectangles(CAcrobatPage& page, const std::vector<ASFixedRect>& rectangles) {
    RectanglePathRemoval removal{rectangles, false};
    const bool containersRemoved =
        page.RemoveFromTaggedContainers(Atom(kPenInkTag), RemovePathsInRectangles, &removal);
    if (!containersRemoved && !removal.pathsRemoved) return false;
    page.CommitContent();
    return true;
}

void EraseAlongTrail(AVPageView pageView, const WindowPoints& trail, ASInt32 eraserWidthPixels) {
    if (pageView == nullptr) return;
    AVDoc view = AVPageViewGetAVDoc(pageView);
    if (view == nullptr) return;
    // The eraser works on the page where the trail starts, as the pen does.
    const ASInt32 pageNumber = trail.empty() ? AVPageViewGetPageNum(pageView) : PageUnderPoint(pageView, trail.front());
    const PageTrail pageTrail = TrailOnPage(pageView, pageNumber, trail);
    const double radius = EraserRadiusFor(pageView, eraserWidthPixels);

    CAcrobatDoc doc(view);
    if (pageNumber < 0 || pageNumber >= doc.GetPageCount()) return;
    {
        CAcrobatPage page;
        if (doc.IsValid() && doc.AcquirePage(page, pageNumber)) EraserRadius() = radius;
        if (page.IsValid()) {
            // A path erased from a container that stays is a change too: commit
            // whenever anything went, not only when a whole container did.
            TrailPathErase work{pageTrail.points, false};
            if (page.RemoveFromTaggedContainers(Atom(kPenInkTag), ErasePathInContainer, &work) || work.pathsRemoved)
                page.CommitContent();
            EraseAnnotations(page, pageTrail, radius);
        }
    }
    if (trail.empty()) return;
    const ASInt32 b = eraserWidthPixels;
    AVDevRect dirty{pageTrail.deviceBounds.left - b - 1, pageTrail.deviceBounds.top - b - 1,
                    pageTrail.deviceBounds.right + b + 1, pageTrail.deviceBounds.bottom + b + 1};
    AVPageViewInvalidateRect(pageView, &dirty);
    AVPageViewDrawNow(pageView);
}

void EraseAllInk(void*) {
    FlushInkPool();
    CAcrobatDoc doc;
    AVDoc view = AVAppGetActiveDoc();
    AVPageView pageView = view != nullptr ? AVDocGetPageView(view) : nullptr;
    if (!doc.IsValid() || pageView == nullptr) return;
    const ASInt32 first = AVPageViewGetFirstVisiblePageNum(pageView);
    const ASInt32 last = AVPageViewGetLastVisiblePageNum(pageView);
    const ASAtom ink = Atom("Ink"), circle = Atom("Circle");
    for (ASInt32 number = first; number <= last; ++number) {
        CAcrobatPage page;
        if (!doc.AcquirePage(page, number)) continue;
        const bool removed = page.RemoveFromTaggedContainers(Atom(kPenInkTag), RemoveUnprotectedContainer, nullptr);
        for (ASInt32 i = page.GetAnnotCount() - 1; i >= 0; --i) {
            PDAnnot annot = page.GetAnnot(i);
            if (!PDAnnotIsValid(annot) || ProtectedFromErasing(annot)) continue;
            const ASAtom subtype = PDAnnotGetSubtype(annot);
            if (subtype == ink || (subtype == circle && IsPenDot(annot))) page.RemoveAnnot(i);
        }
        if (removed) page.CommitContent();
    }
}

}  // namespace scribova
