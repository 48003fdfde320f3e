// An ink capture: one ink collector attached to the page-view window of one
// document view while the inking tool is active. The collector shows the
// live ink and raises its events on its own thread; the capture's event sink
// records, under the capture mutex, the window-pixel points of finished
// strokes and of the eraser's trail for the UI thread to convert.
#pragma once

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "platform/ink/ink.h"
#include "plugin/inking/ink_events.h"
#include "plugin/inking/stroke_types.h"
#include "plugin/settings/settings.h"
#include "sdk/types.h"

namespace scribova {

// Ink units (0.01 mm) of a pen widthPixels wide on the window's device
// context; 25.0 for a window that is not valid.
float PenWidthToInkUnits(win::HWND window, ASInt32 widthPixels);

class CInkCapture;

// The collector's event sink. It lives inside its capture: AddRef and
// Release do nothing. It aggregates the free-threaded marshaler so that the
// collector's thread may call it directly.
class CMyInkEvents final : public InkCollectorEvents {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return 1; }
    win::ULONG Release() override { return 1; }

    void Stroke(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke, win::VARIANT_BOOL* cancel) override;
    void CursorDown(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke) override;
    void NewPackets(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke, win::LONG packetCount,
                    win::VARIANT* packetData) override;

private:
    friend class CInkCapture;
    win::ComPtr<win::IConnectionPoint> connectionPoint_;
    win::DWORD cookie_ = 0;
    win::ComPtr<win::IUnknown> marshaler_;
    win::HWND window_ = nullptr;
    AVDoc docView_ = nullptr;
    CInkCapture* capture_ = nullptr;
};

class CInkCapture {
public:
    // Takes the pen's colour, id, opacity and eraser flag; page number -1.
    CInkCapture(AVDoc docView, const PenRecord& pen);
    // Unadvises the sink, disables and releases the collector.
    ~CInkCapture();
    CInkCapture(const CInkCapture&) = delete;
    CInkCapture& operator=(const CInkCapture&) = delete;

    // Wires a collector to the window and enables it; the first failure's result.
    win::HRESULT Attach(win::HWND window);

    // Switches the live ink between eraser and pen rendering (cursor may be null).
    void SetEraseMode(bool erase, win::IInkCursor* cursor);
    // The eraser's width in ink units: pen 8's width on this capture's window.
    float EraserWidthInk() const;

    AVDoc DocView() const { return docView_; }
    ASInt32 PenId() const { return penId_; }
    win::HWND PageViewWindow() const { return window_; }
    bool IsEraserPen() const { return isEraserPen_; }
    bool InEraseMode() const { return eraseMode_; }
    float WidthInk() const { return widthInk_; }
    ASInt32 WidthPixels() const { return widthPixels_; }
    ASInt32 PageNumber() const { return pageNumber_; }
    void SetPageNumber(ASInt32 page) { pageNumber_ = page; }
    win::IInkCollector* Collector() const { return collector_.Get(); }
    CMyInkEvents& Sink() { return events_; }

    // ---- Shared with the collector's thread: only under the capture mutex.
    // Finished strokes not yet converted, oldest first.
    std::deque<WindowPoints>& PendingStrokes() { return pendingStrokes_; }
    // Points of the eraser stroke going on that were not yet erased along.
    WindowPoints& EraserTrail() { return eraserTrail_; }
    // The trails to erase along now, oldest first, and the trails and points
    // taken with them. A trail goes on from the last point erased along
    // before in its stroke: erasing a stroke piece by piece, as its points
    // arrive, erases the segments between the pieces too.
    std::vector<WindowPoints> TakeEraserTrails();
    // Set when PendingStrokes holds a stroke; read without the mutex first.
    bool StrokeReady() const { return strokeReady_; }
    void ClearStrokeReady() { strokeReady_ = false; }

    // Removes every live stroke the collector shows.
    void DeleteLiveInk();

private:
    friend class CMyInkEvents;
    win::HRESULT AdviseSink();
    void ApplyPenAttributes(win::IInkDrawingAttributes* attributes);
    // Handlers' work (collector thread).
    void OnCursorDown(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke);
    void OnNewPackets(win::IInkCursor* cursor, win::LONG packetCount, win::VARIANT* packetData);
    void OnStroke(win::IInkStrokeDisp* stroke);
    void RepaintForPooledInk(win::IInkStrokeDisp* stroke);
    // The trail join, then the points not yet erased along.
    WindowPoints TrailFromJoin() const;

    ASUns32 color_;
    ASInt32 penId_;
    win::ComPtr<win::IInkCollector> collector_;
    CMyInkEvents events_;
    std::deque<WindowPoints> pendingStrokes_;
    WindowPoints eraserTrail_;
    std::vector<WindowPoints> endedTrails_;     // of eraser strokes that ended before they were erased along
    std::optional<WindowPoint> trailJoin_;      // the last point erased along of the eraser stroke going on
    std::atomic<bool> strokeReady_{false};
    std::atomic<bool> eraseMode_{false};
    ASInt32 pageNumber_ = -1;
    double opacity_;
    float widthInk_ = 0;
    ASInt32 widthPixels_ = 0;
    bool isEraserPen_;
    bool isHighlighter_;
    win::HWND window_ = nullptr;
    AVDoc docView_;
};

}  // namespace scribova
