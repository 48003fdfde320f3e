/*
 * Ties one ink collector to a page-view window and records what the pen draws for the UI thread.
 * Attach creates the collector, gives it the pen's drawing attributes, connects the sink, then
 * binds the window and enables it. The collector's thread calls the sink, which forwards to
 * OnCursorDown, OnNewPackets and OnStroke. These switch between pen and eraser rendering and,
 * under CaptureLock, queue finished strokes or extend the eraser trail. The UI thread later takes
 * them with PendingStrokes and TakeEraserTrails. The destructor disconnects the sink before
 * disabling the collector.
 */
#include "plugin/inking/capture.h"

#include <cmath>
#include <thread>

#include "platform/win/window.h"
#include "plugin/inking/capture_mutex.h"

namespace scribova {

using namespace win;

namespace {

constexpr float kInvalidWindowInkWidth = 25.0f;
// Message parameter of the repaint asked for when the eraser starts over pooled ink.
constexpr WPARAM kPooledInkRepaint = 1;

// Returns false for a null cursor or a failed read, leaving inverted untouched; callers then
// return before changing the rendering mode.
bool ReadInverted(IInkCursor* cursor, bool& inverted) {
    VARIANT_BOOL value = VARIANT_FALSE;
    if (!cursor || FAILED(cursor->get_Inverted(&value))) return false;
    inverted = value != VARIANT_FALSE;
    return true;
}

// Tolerates null because the attribute getters below may leave their pointer empty.
void SetRasterAndWidth(IInkDrawingAttributes* attributes, InkRasterOperation operation, float width) {
    if (!attributes) return;
    attributes->put_RasterOperation(operation);
    attributes->put_Width(width);
}

ComPtr<IInkDrawingAttributes> CursorAttributes(IInkCursor* cursor) {
    ComPtr<IInkDrawingAttributes> attributes;
    if (cursor) cursor->get_DrawingAttributes(attributes.Put());
    return attributes;
}

ComPtr<IInkDrawingAttributes> StrokeAttributes(IInkStrokeDisp* stroke) {
    ComPtr<IInkDrawingAttributes> attributes;
    if (stroke) stroke->get_DrawingAttributes(attributes.Put());
    return attributes;
}

}  // namespace

float PenWidthToInkUnits(HWND window, ASInt32 widthPixels) {
    if (!IsWindow(window)) return kInvalidWindowInkWidth;
    HDC hdc = GetDC(window);
    if (!hdc) return kInvalidWindowInkWidth;
    const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
    ReleaseDC(window, hdc);
    // Pixels in 1000 ink units (1 cm).
    const long pixelsPerCm = std::lround(1000.0 * dpi / 2540.0);
    // A device reporting under 1 dpi would round to zero here; the fallback width avoids dividing
    // by it.
    if (pixelsPerCm <= 0) return kInvalidWindowInkWidth;
    return static_cast<float>(std::round(static_cast<double>(widthPixels) * 1000.0 / pixelsPerCm));
}

// ---- Sink ------------------------------------------------------------------------------

HRESULT CMyInkEvents::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // All three interfaces are served by the same IDispatch pointer of this object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IInkCollectorEvents) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // IMarshal is forwarded to the free-threaded marshaler created in Attach; before that, or if
    // its creation failed, it is refused.
    if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, object);
    return E_NOINTERFACE;
}

void CMyInkEvents::Stroke(IInkCursor*, IInkStrokeDisp* stroke, VARIANT_BOOL*) {
    if (capture_) capture_->OnStroke(stroke);
}

void CMyInkEvents::CursorDown(IInkCursor* cursor, IInkStrokeDisp* stroke) {
    if (capture_) capture_->OnCursorDown(cursor, stroke);
}

void CMyInkEvents::NewPackets(IInkCursor* cursor, IInkStrokeDisp*, LONG packetCount, VARIANT* packetData) {
    if (capture_) capture_->OnNewPackets(cursor, packetCount, packetData);
}

// ---- Capture ----------------------------------------------------------------------------

CInkCapture::CInkCapture(AVDoc docView, const PenRecord& pen)
    : color_(pen.color),
      penId_(pen.penId),
      opacity_(pen.opacity),
      widthPixels_(pen.width),
      isEraserPen_(pen.isEraser),
      isHighlighter_(pen.isHighlighter),
      docView_(docView) {
    // The sink keeps its own copy of the view, alongside the capture's.
    events_.docView_ = docView;
}

CInkCapture::~CInkCapture() {
    // The collector goes first: disabling it waits for a handler that is
    // running on its thread, which may still touch this capture.
    if (collector_) {
        // The cookie is the one Advise gave; without a connection point there is nothing to
        // unadvise.
        if (events_.connectionPoint_) events_.connectionPoint_->Unadvise(events_.cookie_);
        events_.connectionPoint_.Reset();
        collector_->put_Enabled(VARIANT_FALSE);
        collector_.Reset();
    }
    // The marshaler is released last, once the collector can no longer call the sink.
    events_.marshaler_.Reset();
}

HRESULT CInkCapture::Attach(HWND window) {
    events_.window_ = window;
    events_.capture_ = this;
    // The sink is the controlling unknown of the marshaler, which QueryInterface forwards IMarshal
    // to.
    HRESULT hr = CoCreateFreeThreadedMarshaler(&events_, events_.marshaler_.Put());
    // Set before the failure check, so a failed Attach still leaves the window for the width and
    // paint code.
    window_ = window;
    if (FAILED(hr)) return hr;

    hr = CoCreateInstance(CLSID_InkCollector, nullptr, CLSCTX_ALL, IID_IInkCollector, collector_.PutVoid());
    if (FAILED(hr)) return hr;
    // Packet events feed the eraser trail and cursor-down events switch modes; both must be asked
    // for explicitly.
    hr = collector_->SetEventInterest(ICEI_NewPackets, VARIANT_TRUE);
    if (FAILED(hr)) return hr;
    hr = collector_->SetEventInterest(ICEI_CursorDown, VARIANT_TRUE);
    if (FAILED(hr)) return hr;

    ComPtr<IInkDrawingAttributes> attributes;
    hr = collector_->get_DefaultDrawingAttributes(attributes.Put());
    if (FAILED(hr)) return hr;
    if (attributes) {
        ApplyPenAttributes(attributes.Get());
        // The modified attributes are set back on the collector so later strokes use them.
        collector_->putref_DefaultDrawingAttributes(attributes.Get());
    }

    // The sink is connected before the window is bound and ink enabled, so no early event is
    // missed.
    hr = AdviseSink();
    if (FAILED(hr)) return hr;
    hr = collector_->put_hWnd(window);
    if (FAILED(hr)) return hr;
    return collector_->put_Enabled(VARIANT_TRUE);
}

void CInkCapture::ApplyPenAttributes(IInkDrawingAttributes* attributes) {
    attributes->put_Color(static_cast<LONG>(color_));
    attributes->put_PenTip(IPT_Ball);
    attributes->put_FitToCurve(VARIANT_TRUE);
    // The ink width is worked out from the window's DPI, which is why window_ must be set before
    // this call.
    widthInk_ = PenWidthToInkUnits(window_, widthPixels_);
    attributes->put_Width(widthInk_);
    // Example: opacity 0.5 gives 127 after truncation, so transparency is 128.
    attributes->put_Transparency(255 - static_cast<LONG>(opacity_ * 255));
}

HRESULT CInkCapture::AdviseSink() {
    // A second connection is refused; the existing one stays in place.
    if (events_.connectionPoint_) return E_FAIL;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = collector_.As(IID_IConnectionPointContainer, container);
    if (FAILED(hr)) return hr;
    hr = container->FindConnectionPoint(DIID__IInkCollectorEvents, events_.connectionPoint_.Put());
    if (SUCCEEDED(hr)) hr = events_.connectionPoint_->Advise(&events_, &events_.cookie_);
    if (FAILED(hr)) events_.connectionPoint_.Reset();
    return hr;
}

float CInkCapture::EraserWidthInk() const {
    if (!window_) return 0;
    return PenWidthToInkUnits(window_, PenOrZero(kEraserPen).width);
}

void CInkCapture::SetEraseMode(bool erase, IInkCursor* cursor) {
    // Repeated calls from every packet batch do nothing once the mode matches.
    if (erase == eraseMode_) return;
    // The eraser is drawn as white ink at the eraser's width; pen mode restores the copy-pen
    // raster and the pen's own width.
    const InkRasterOperation operation = erase ? IRO_White : IRO_CopyPen;
    const float width = erase ? EraserWidthInk() : widthInk_;
    if (collector_) {
        ComPtr<IInkDrawingAttributes> defaults;
        if (SUCCEEDED(collector_->get_DefaultDrawingAttributes(defaults.Put())) && defaults) {
            SetRasterAndWidth(defaults.Get(), operation, width);
            collector_->putref_DefaultDrawingAttributes(defaults.Get());
        }
    }
    // The cursor's own attributes are changed too, because they are separate from the collector's
    // defaults.
    SetRasterAndWidth(CursorAttributes(cursor).Get(), operation, width);
    eraseMode_ = erase;
}

void CInkCapture::DeleteLiveInk() {
    if (!collector_) return;
    ComPtr<IInkDisp> ink;
    if (SUCCEEDED(collector_->get_Ink(ink.Put())) && ink) ink->DeleteStrokes(nullptr);
}

// ---- Event handlers (collector thread) -------------------------------------------------------

WindowPoints CInkCapture::TrailFromJoin() const {
    WindowPoints trail;
    // Starting at the join links this piece to the last point already erased, so the gap between
    // pieces is erased as well.
    if (trailJoin_) trail.push_back(*trailJoin_);
    trail.insert(trail.end(), eraserTrail_.begin(), eraserTrail_.end());
    return trail;
}

std::vector<WindowPoints> CInkCapture::TakeEraserTrails() {
    // The moved-from vector is cleared so it is in a known empty state for new ended trails.
    std::vector<WindowPoints> trails = std::move(endedTrails_);
    endedTrails_.clear();
    if (!eraserTrail_.empty()) {
        trails.push_back(TrailFromJoin());
        // Example: with join P and trail A, B, the returned trail is P, A, B, and B becomes the
        // next join.
        trailJoin_ = eraserTrail_.back();
        eraserTrail_.clear();
    }
    return trails;
}

void CInkCapture::OnCursorDown(IInkCursor* cursor, IInkStrokeDisp* stroke) {
    {
        // A new stroke: the eraser's trail does not join the last one's.
        CaptureLock lock;
        // If the lock is not acquired, the old trail is kept and will join the new stroke's
        // points.
        if (lock.acquired()) {
            if (!eraserTrail_.empty()) endedTrails_.push_back(TrailFromJoin());
            eraserTrail_.clear();
            trailJoin_.reset();
        }
    }
    bool inverted = false;
    if (!ReadInverted(cursor, inverted)) return;
    // Read before SetEraseMode changes it, to know whether the stroke was begun with eraser
    // attributes.
    const bool wasErasing = eraseMode_;
    if (isEraserPen_ || inverted) {
        SetEraseMode(true, cursor);
        // The stroke already begun gets the eraser's raster and width as well, not only the
        // defaults and cursor.
        SetRasterAndWidth(StrokeAttributes(stroke).Get(), IRO_White, EraserWidthInk());
        if (inverted && Settings().useInkPooling) RepaintForPooledInk(stroke);
        return;
    }
    SetEraseMode(false, cursor);
    // Coming out of erase mode, the new stroke is reset to the pen's raster and width.
    if (wasErasing) SetRasterAndWidth(StrokeAttributes(stroke).Get(), IRO_CopyPen, widthInk_);
}

// Pooled strokes are still live ink under the eraser: have the window
// repaint so the eraser line is drawn over the current picture.
void CInkCapture::RepaintForPooledInk(IInkStrokeDisp* stroke) {
    ComPtr<IInkDisp> ink;
    if (!stroke || FAILED(stroke->get_Ink(ink.Put())) || !ink) return;
    ComPtr<IInkStrokes> strokes;
    LONG count = 0;
    if (FAILED(ink->get_Strokes(strokes.Put())) || !strokes || FAILED(strokes->get_Count(&count))) return;
    // With at most one stroke in the ink there is nothing besides this stroke to repaint over.
    if (count <= 1) return;
    const RECT corner{0, 0, 1, 1};
    InvalidateRect(window_, &corner, FALSE);
    // A one-pixel corner is invalidated, then WM_PAINT is sent at once with kPooledInkRepaint in
    // wParam.
    SendMessage(window_, WM_PAINT, kPooledInkRepaint, 0);
    std::this_thread::yield();
}

void CInkCapture::OnNewPackets(IInkCursor* cursor, LONG packetCount, VARIANT* packetData) {
    bool inverted = false;
    if (!ReadInverted(cursor, inverted)) return;
    // A plain pen tip only switches back to pen rendering; no trail points are recorded.
    if (!isEraserPen_ && !inverted) {
        SetEraseMode(false, cursor);
        return;
    }
    SetEraseMode(true, cursor);
    ComPtr<IInkRenderer> renderer;
    if (!collector_ || FAILED(collector_->get_Renderer(renderer.Put())) || !renderer || packetCount <= 0) return;
    if (!packetData || packetData->vt != (VT_ARRAY | VT_I4) || !packetData->parray) return;
    SAFEARRAY* array = packetData->parray;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return;
    // Elements are split evenly over the packets, with x and y first in each. Example: bounds
    // 0..17 with 3 packets give 6 per packet, reading x and y at 0/1, 6/7 and 12/13.
    const LONG perPacket = (upper - lower + 1) / packetCount;
    if (perPacket < 2) return;  // a packet without both coordinates gives no point
    HDC hdc = GetDC(window_);
    if (!hdc) return;
    for (LONG index = lower; index < upper; index += perPacket) {
        LONG x = 0, y = 0, yIndex = index + 1;
        if (FAILED(SafeArrayGetElement(array, &index, &x)) || FAILED(SafeArrayGetElement(array, &yIndex, &y)) ||
            FAILED(renderer->InkSpaceToPixel(hdc, &x, &y))) {
            continue;
        }
        // The lock is taken per point, and a point is dropped when it cannot be acquired.
        CaptureLock lock;
        if (lock.acquired()) eraserTrail_.push_back({x, y});
    }
    ReleaseDC(window_, hdc);
}

void CInkCapture::OnStroke(IInkStrokeDisp* stroke) {
    ComPtr<IInkDisp> ink;
    if (!stroke || FAILED(stroke->get_Ink(ink.Put())) || !ink) return;
    if (eraseMode_ || isEraserPen_) {
        ink->DeleteStrokes(nullptr);  // the eraser's line vanishes; its points came with the packets
        return;
    }
    Variant points;
    ComPtr<IInkRenderer> renderer;
    // Index 0 and count -1 ask for all of the stroke's points, which are converted in place from
    // ink space to window pixels.
    bool converted = SUCCEEDED(stroke->GetPoints(0, -1, &points));
    if (converted && collector_ && SUCCEEDED(collector_->get_Renderer(renderer.Put())) && renderer) {
        HDC hdc = GetDC(window_);
        converted = hdc && SUCCEEDED(renderer->InkSpaceToPixelFromPoints(hdc, &points));
        if (hdc) ReleaseDC(window_, hdc);
    }
    std::vector<LONG> values;
    if (converted && SUCCEEDED(ReadInt32ArrayVariant(points.get(), values))) {
        WindowPoints pixels;
        pixels.reserve(values.size() / 2);
        // Values are read as x, y pairs; an odd trailing value is dropped.
        for (size_t i = 0; i + 1 < values.size(); i += 2) pixels.push_back({values[i], values[i + 1]});
        CaptureLock lock;
        if (lock.acquired()) {
            // Strokes queue up until the UI thread converts them, so a
            // second stroke finished before the first was taken is kept too.
            pendingStrokes_.push_back(std::move(pixels));
            // The flag is set under the lock but is atomic, so the UI thread may test it without
            // the lock first.
            strokeReady_ = true;
        }
    }
    // With pooling on, pen strokes stay on screen until the pool is written;
    // highlighter strokes written as highlight annotations never pool.
    const InkingSettings& settings = Settings();
    if (!settings.useInkPooling || (isHighlighter_ && settings.useHighlightAnnots)) ink->DeleteStrokes(nullptr);
}

}  // namespace scribova
