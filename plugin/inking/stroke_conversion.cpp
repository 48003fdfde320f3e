#include "plugin/inking/stroke_conversion.h"

#include <algorithm>
#include <cmath>

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "plugin/inking/ink_pool.h"
#include "plugin/inking/path_objects.h"
#include "plugin/inking/stroke_writer.h"
#include "plugin/settings/settings.h"

namespace scribova {

namespace {

// Drawing of a page view stays suspended while a stroke is written, and is
// resumed whatever happens.
class SuspendedDrawing {
public:
    explicit SuspendedDrawing(AVPageView view) : view_(view) { AVPageViewSuspendOffscreenDrawing(view_); }
    ~SuspendedDrawing() {
        try {
            AVPageViewResumeOffscreenDrawing(view_);
        } catch (const sdk::HostError&) {
        }
    }
    SuspendedDrawing(const SuspendedDrawing&) = delete;
    SuspendedDrawing& operator=(const SuspendedDrawing&) = delete;

private:
    AVPageView view_;
};

}  // namespace

std::vector<ASFixedPoint> WindowToPagePoints(AVPageView view, ASInt32 pageNumber, const WindowPoints& points) {
    AVDevCoord offsetX = 0, offsetY = 0;
    AVPageViewGetDevOriginOffset(view, &offsetX, &offsetY);
    // A page the document does not have maps as the current page (what is
    // written there is dropped later).
    const bool known = pageNumber >= 0 && pageNumber < PDDocGetNumPages(AVDocGetPDDoc(AVPageViewGetAVDoc(view)));
    std::vector<ASFixedPoint> pagePoints;
    pagePoints.reserve(points.size());
    for (const WindowPoint& p : points) {
        ASFixedPoint pagePoint;
        if (known) AVPageViewDevicePointToPageNum(view, pageNumber, p.x + offsetX, p.y + offsetY, &pagePoint);
        else AVPageViewDevicePointToPage(view, p.x + offsetX, p.y + offsetY, &pagePoint);
        pagePoints.push_back(pagePoint);
    }
    return pagePoints;
}

ASInt32 PageUnderPoint(AVPageView view, const WindowPoint& point) {
    AVDevCoord offsetX = 0, offsetY = 0;
    AVPageViewGetDevOriginOffset(view, &offsetX, &offsetY);
    const ASInt32 page = AVPageViewGetPageNumAtDevicePoint(view, point.x + offsetX, point.y + offsetY);
    return page >= 0 ? page : AVPageViewGetPageNum(view);
}

double PixelsToUserSpace(AVPageView view, ASInt32 pixels) {
    // Measured over ten times the distance, so that a few pixels still give
    // a usable fraction at any zoom.
    const AVDevRect device{100, 100, 100 + 10 * pixels, 100 + 10 * pixels};
    ASFixedRect page;
    AVPageViewDeviceRectToPage(view, &device, &page);
    return std::fabs(static_cast<float>(FixedToFloat(page.right) - FixedToFloat(page.left))) * 0.1;
}

bool ConvertStroke(AVPageView pageView, ASInt32 pageNumber, ASInt32 penId, const WindowPoints& points) {
    if (pageView == nullptr || pageNumber < 0) return false;
    const PenRecord* pen = FindPen(penId);
    if (pen == nullptr || pen->isEraser) return false;
    const std::vector<ASFixedPoint> pagePoints = WindowToPagePoints(pageView, pageNumber, points);
    const double width = PixelsToUserSpace(pageView, pen->width);
    const InkingSettings& settings = Settings();
    if (!(pen->isHighlighter && settings.useHighlightAnnots) && settings.useInkPooling) {
        AddToInkPool(pageView, pageNumber, pen->color, width, penId, pagePoints, pen->opacity);
        return true;
    }
    WriteStroke(pageView, pageNumber, pen->color, width, pagePoints, penId, pen->opacity);
    return true;
}

void WriteStroke(AVPageView pageView, ASInt32 pageNumber, ASUns32 colour, double width,
                 const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity) {
    if (pageView == nullptr || pageNumber < 0) return;
    {
        SuspendedDrawing suspended(pageView);
        CAcrobatDoc doc(AVPageViewGetAVDoc(pageView));
        if (doc.IsValid() && pageNumber < doc.GetPageCount()) {
            CAcrobatPage page;
            if (doc.AcquirePage(page, pageNumber) &&
                WriteStrokeToPage(page, ColorValueFromWindowsColor(colour), width, points, penId, opacity)) {
                // Device rectangles are the current page's: ink on another
                // page of the layout redraws the whole view. The ink reaches
                // half its width past its points (a straight stroke's own box
                // has no height at all).
                if (pageNumber == AVPageViewGetPageNum(pageView)) {
                    ASFixedRect box = BoundingBox(points);
                    const ASFixed reach = FloatToFixed(width / 2 + 1);
                    box.left -= reach;
                    box.right += reach;
                    box.top += reach;
                    box.bottom -= reach;
                    AVDevRect device;
                    AVPageViewRectToDevice(pageView, &box, &device);
                    AVPageViewInvalidateRect(pageView, &device);
                } else {
                    AVPageViewInvalidateRect(pageView, nullptr);
                }
            }
        }
    }
    AVPageViewDrawNow(pageView);
}

}  // namespace scribova
