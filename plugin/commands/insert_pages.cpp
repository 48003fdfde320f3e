/*
 * Each insert command calls InsertPage with a page kind. InsertPage flushes pooled ink, checks the
 * form permission and reads the media and crop boxes of the first page in view. It releases that
 * page, creates the new page after it and moves the view to the new page. Blank pages copy both
 * boxes. Ruled pages take the current crop box as their media box, get an optional background fill
 * and are ruled with one polyline container per line.
 */
#include "plugin/commands/insert_pages.h"

#include <cmath>
#include <optional>
#include <vector>

#include "plugin/commands/page_commands.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "plugin/inking/path_objects.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/settings/settings.h"
#include "sdk/pdtypes.h"

namespace scribova {
namespace {

constexpr const char* kNoPermissionMessage = "Document security permissions do not allow inserting a new page.";
constexpr const char* kCannotInsertMessage = "Cannot insert a blank page";
constexpr const char* kRulingTag = "Line";
// Operation code of a form permission request that covers inserting pages.
constexpr ASInt32 kInsertPagesOperation = 4;

enum class PageKind { Blank, Notebook, Yellow, Green, Grid };

// Page number b of the first page in view, with the view it belongs to.
struct InsertionPoint {
    AVPageView pageView = nullptr;
    // -1 until FindInsertionPoint fills in the first visible page.
    ASInt32 afterPage = -1;
};

bool InsertionPermitted() {
    AVDoc docView = AVAppGetActiveDoc();
    if (docView == nullptr) return false;
    return CAcrobatDoc(docView).CheckFormPermission(kInsertPagesOperation) == 0;
}

// Empty when there is no active document view or it has no page view.
std::optional<InsertionPoint> FindInsertionPoint() {
    AVDoc docView = AVAppGetActiveDoc();
    if (docView == nullptr) return std::nullopt;
    AVPageView pageView = AVDocGetPageView(docView);
    if (pageView == nullptr) return std::nullopt;
    return InsertionPoint{pageView, AVPageViewGetFirstVisiblePageNum(pageView)};
}

// One straight line as its own tagged polyline container, committed.
void DrawRulingLine(CAcrobatPage& page, double x0, double y0, double x1, double y1, double width, ASUns32 colour) {
    // Endpoints are converted to fixed point for the polyline writer.
    const std::vector<ASFixedPoint> points = {{FloatToFixed(x0), FloatToFixed(y0)}, {FloatToFixed(x1), FloatToFixed(y1)}};
    WritePolylineGraphics(page, kRulingTag, ColorValueFromWindowsColor(colour), width, points, /*tagValue=*/0,
                          fixedOne, /*dashLengths=*/{}, /*dashPhase=*/0);
}

// A filled rectangle over the whole box, before all other content.
void FillBackground(CAcrobatPage& page, const ASFixedRect& box, ASUns32 colour) {
    // Nothing is drawn when the page content cannot be acquired.
    if (!page.AcquireContent()) return;
    const ColorValue fill = ColorValueFromWindowsColor(colour);
    // Filled and not stroked, with the same colour passed for both, covering the box from its
    // lower-left corner.
    PDEElement rect = MakeRectanglePath(box.left, box.bottom, box.right - box.left, box.top - box.bottom,
                                        /*lineWidth=*/1, /*stroke=*/false, /*fill=*/true, fill, fill);
    if (rect == nullptr) return;
    DURING
        PDEContentAddElem(page.Content(), kPDEBeforeFirst, rect);
    HANDLER
        PDERelease(rect);
        ASRaise(ERRORCODE);
    END_HANDLER
    PDERelease(rect);
    page.CommitContent();
}

void DrawRuling(CAcrobatPage& page, const ASFixedRect& box, const RuledPageStyle& style) {
    const double left = FixedToFloat(box.left), right = FixedToFloat(box.right);
    const double bottom = FixedToFloat(box.bottom), top = FixedToFloat(box.top);
    const double height = top - bottom, width = right - left;
    // The offsets are accumulated, not multiplied, as the lines are laid
    // down one after the other.
    double offset = 0.0;
    // With a height of 792 and spacing 36, lines are drawn at offsets 0, 36, up to 792, which
    // makes 23 lines including both edges.
    for (; offset <= height; offset += style.spacing)
        DrawRulingLine(page, left, bottom + offset, right, bottom + offset, style.lineWidth, style.lineColour);
    if (style.drawVerticalLines) {
        for (offset = 0.0; offset <= width; offset += style.spacing)
            DrawRulingLine(page, left + offset, bottom, left + offset, top, style.lineWidth, style.lineColour);
    }
    // The margin line is drawn for every ruled style, at kMarginLineOffset from the left edge, in
    // marginColour.
    DrawRulingLine(page, left + kMarginLineOffset, bottom, left + kMarginLineOffset, top, style.lineWidth,
                   style.marginColour);
}

// The new page gets the current media box, then its crop box is set to match the current page.
bool InsertBlank(const CAcrobatDoc& doc, ASInt32 afterPage, const ASFixedRect& mediaBox, const ASFixedRect& cropBox) {
    CAcrobatPage page;
    if (!doc.CreatePage(page, afterPage, mediaBox)) return false;
    page.SetCropBox(cropBox);
    return true;
}

void InsertPage(PageKind kind) {
    FlushInkPool();
    if (!InsertionPermitted()) {
        AVAlertNote(kNoPermissionMessage);
        return;
    }
    const std::optional<InsertionPoint> at = FindInsertionPoint();
    CAcrobatDoc doc;
    CAcrobatPage current;
    // Both a missing view and a page that cannot be acquired give the same alert.
    if (!at || !doc.AcquirePage(current, at->afterPage)) {
        AVAlertNote(kCannotInsertMessage);
        return;
    }
    ASFixedRect mediaBox, cropBox;
    current.GetMediaBox(mediaBox);
    current.GetCropBox(cropBox);
    const ASInt32 b = at->afterPage;
    current.Attach(nullptr);  // the new page goes in while no other page is held

    switch (kind) {
        case PageKind::Blank: InsertBlank(doc, b, mediaBox, cropBox); break;
        case PageKind::Notebook: InsertRuledPage(doc, b, cropBox, NotebookStyle()); break;
        case PageKind::Yellow: InsertRuledPage(doc, b, cropBox, YellowStyle()); break;
        case PageKind::Green: InsertRuledPage(doc, b, cropBox, GreenStyle()); break;
        case PageKind::Grid: InsertRuledPage(doc, b, cropBox, GridStyle()); break;
    }
    // The new page sits right after page b, so the view goes to b + 1.
    AVPageViewGoTo(at->pageView, b + 1);
}

}  // namespace

RuledPageStyle NotebookStyle() {
    // Fields in order: line width, background, line colour, margin colour, fill background, draw
    // lines, vertical lines, spacing.
    return {1.0, 0, MakeColor(125, 190, 251), MakeColor(245, 130, 85), false, true, false, 36.0};
}
RuledPageStyle YellowStyle() {
    return {1.0, MakeColor(252, 245, 173), MakeColor(202, 214, 164), MakeColor(245, 214, 156), true, true, false, 36.0};
}
RuledPageStyle GreenStyle() {
    return {1.0, MakeColor(228, 255, 225), MakeColor(202, 214, 164), MakeColor(245, 214, 156), true, true, false, 36.0};
}
RuledPageStyle GridStyle() {
    // Thin lines in both directions at a smaller spacing, with no background fill.
    return {0.25, 0, MakeColor(125, 190, 251), MakeColor(245, 130, 85), false, true, true, 14.112};
}

bool InsertRuledPage(const CAcrobatDoc& doc, ASInt32 afterPage, const ASFixedRect& box, const RuledPageStyle& style) {
    CAcrobatPage page;
    bool created = false;
    // A host error while creating the page is turned into false here; errors while drawing do not
    // change the result.
    DURING
        created = doc.CreatePage(page, afterPage, box);
    HANDLER
        created = false;
    END_HANDLER
    if (!created) return false;
    if (style.fillBackground) FillBackground(page, box, style.background);
    if (style.drawLines) DrawRuling(page, box, style);
    return true;
}

void InsertBlankPage(void*) { InsertPage(PageKind::Blank); }
void InsertNotebookPage(void*) { InsertPage(PageKind::Notebook); }
void InsertYellowPage(void*) { InsertPage(PageKind::Yellow); }
void InsertGreenPage(void*) { InsertPage(PageKind::Green); }
void InsertGridPage(void*) { InsertPage(PageKind::Grid); }

}  // namespace scribova
