// Tablet ink objects: the collector that captures pen input over a window and
// shows it as live ink, the ink it collects (strokes with their drawing
// attributes), the cursor (pen or eraser end), rectangles and the renderer
// between ink space and window pixels. Ink space is in ink units of 0.01 mm,
// unless the ink says otherwise (IInkUnits).
//
// The objects are created by class id through CoCreateInstance. A collector
// raises its events on a thread of its own, through the Invoke of each sink
// advised on its _IInkCollectorEvents connection point.
#pragma once

#include "platform/com/com.h"
#include "platform/com/variant.h"
#include "platform/win/win_types.h"

namespace win {

// ---- Identifiers ----------------------------------------------------------------

inline constexpr CLSID CLSID_InkCollector{0xA2BE27B0, 0x7A05, 0x42A4, {0x84, 0x7F, 0x10, 0xC8, 0x50, 0xD9, 0x1E, 0xF9}};
inline constexpr CLSID CLSID_InkDisp{0x20D40051, 0xE383, 0x479E, {0x94, 0xC0, 0x0D, 0x8F, 0x7E, 0xD4, 0xCF, 0xE2}};
inline constexpr CLSID CLSID_InkDrawingAttributes{0xE77145FA, 0x344A, 0x47CF, {0x8E, 0x19, 0xAF, 0x9C, 0x61, 0xDF, 0x31, 0xAB}};
inline constexpr CLSID CLSID_InkRectangle{0x787CA2BE, 0x87E8, 0x4899, {0xBB, 0xC1, 0x2E, 0x61, 0xB2, 0xDA, 0xAB, 0xED}};

inline constexpr IID IID_IInkDrawingAttributes{0xEB0579BE, 0x19BE, 0x467E, {0xB3, 0xE6, 0x3C, 0x64, 0x66, 0xC6, 0x69, 0x9F}};
inline constexpr IID IID_IInkCursor{0x2AE708E5, 0x9A69, 0x4C6C, {0x88, 0x27, 0x9E, 0x24, 0x47, 0x3A, 0x78, 0xCD}};
inline constexpr IID IID_IInkRectangle{0xDDC682FB, 0x4484, 0x4504, {0x89, 0x76, 0x27, 0xCC, 0x21, 0xCC, 0x12, 0xAD}};
inline constexpr IID IID_IInkStrokeDisp{0x963107D0, 0x5FD5, 0x4864, {0xBD, 0x12, 0x99, 0x72, 0x8D, 0xB4, 0xDC, 0xFC}};
inline constexpr IID IID_IInkStrokes{0x8D928398, 0x0C46, 0x4C08, {0xA1, 0x91, 0xF5, 0xB9, 0x40, 0x5E, 0x96, 0xD2}};
inline constexpr IID IID_IInkDisp{0x84033FBC, 0x8134, 0x4350, {0xBC, 0x5A, 0xDB, 0xB5, 0x21, 0x45, 0x55, 0xDB}};
inline constexpr IID IID_IInkRenderer{0x3CCEA3D3, 0x9882, 0x4557, {0xB3, 0xE8, 0x72, 0x36, 0x4F, 0x0D, 0xDD, 0x03}};
inline constexpr IID IID_IInkUnits{0x6F3C2A51, 0x0B7D, 0x4E29, {0x9A, 0x44, 0x1C, 0x5E, 0x80, 0x27, 0xD3, 0x6B}};
inline constexpr IID IID_IInkCollector{0x35F679F3, 0xB9F9, 0x41F5, {0x81, 0xC1, 0xB8, 0x74, 0xE4, 0x2B, 0x80, 0x7C}};
// The collector's event interface (a dispatch interface: events arrive by DISPID).
inline constexpr IID DIID__IInkCollectorEvents{0x11A583F2, 0x712D, 0x4FEA, {0xAB, 0xCF, 0xAB, 0x4A, 0xF3, 0x8E, 0xA0, 0x6B}};

// Event DISPIDs of _IInkCollectorEvents.
enum InkCollectorEventDispid : DISPID {
    DISPID_ICEStroke = 1,
    DISPID_ICECursorDown = 2,
    DISPID_ICENewPackets = 3,
    DISPID_ICEDblClick = 4,
    DISPID_ICEMouseMove = 5,
    DISPID_ICEMouseDown = 6,
    DISPID_ICEMouseUp = 7,
    DISPID_ICEMouseWheel = 8,
    DISPID_ICENewInAirPackets = 9,
    DISPID_ICECursorButtonDown = 10,
    DISPID_ICECursorButtonUp = 11,
    DISPID_ICECursorInRange = 12,
    DISPID_ICECursorOutOfRange = 25,
    DISPID_ICESystemGesture = 27,
    DISPID_ICEGesture = 31,
    DISPID_ICETabletAdded = 32,
    DISPID_ICETabletRemoved = 33,
};

// Events a collector can be asked to raise. Stroke is raised by default.
enum InkCollectorEventInterest : LONG {
    ICEI_CursorDown = 0,
    ICEI_Stroke = 1,
    ICEI_NewPackets = 2,
    ICEI_NewInAirPackets = 3,
    ICEI_CursorButtonDown = 4,
    ICEI_CursorButtonUp = 5,
    ICEI_CursorInRange = 6,
    ICEI_CursorOutOfRange = 7,
    ICEI_SystemGesture = 8,
    ICEI_TabletAdded = 9,
    ICEI_TabletRemoved = 10,
    ICEI_MouseDown = 11,
    ICEI_MouseMove = 12,
    ICEI_MouseUp = 13,
    ICEI_MouseWheel = 14,
    ICEI_DblClick = 15,
    ICEI_AllEvents = 16,
};

enum InkPenTip : LONG { IPT_Ball = 0, IPT_Rectangle = 1 };
// Raster operations of live ink: copy-pen draws the ink colour, white draws
// white (the eraser's look).
enum InkRasterOperation : LONG { IRO_White = 16, IRO_CopyPen = 13, IRO_Black = 1, IRO_MaskPen = 9 };
enum InkBoundingBoxMode : LONG { IBBM_Default = 0, IBBM_NoCurveFit = 1, IBBM_CurveFit = 2, IBBM_PointsOnly = 3 };

// Ink units per inch: one ink unit is 0.01 mm.
inline constexpr double kInkUnitsPerInch = 2540.0;
// Values per packet that a collector delivers: x, y, normal pressure.
inline constexpr LONG kInkPacketValues = 3;

// ---- Interfaces -------------------------------------------------------------------

struct IInkDrawingAttributes : IDispatch {
    // 24-bit colour, red in the low byte.
    virtual HRESULT get_Color(LONG* color) = 0;
    virtual HRESULT put_Color(LONG color) = 0;
    // Width in ink units.
    virtual HRESULT get_Width(float* width) = 0;
    virtual HRESULT put_Width(float width) = 0;
    virtual HRESULT get_Height(float* height) = 0;
    virtual HRESULT put_Height(float height) = 0;
    virtual HRESULT get_PenTip(InkPenTip* tip) = 0;
    virtual HRESULT put_PenTip(InkPenTip tip) = 0;
    virtual HRESULT get_FitToCurve(VARIANT_BOOL* fit) = 0;
    virtual HRESULT put_FitToCurve(VARIANT_BOOL fit) = 0;
    // 0 opaque .. 255 fully transparent.
    virtual HRESULT get_Transparency(LONG* transparency) = 0;
    virtual HRESULT put_Transparency(LONG transparency) = 0;
    virtual HRESULT get_RasterOperation(InkRasterOperation* operation) = 0;
    virtual HRESULT put_RasterOperation(InkRasterOperation operation) = 0;
    virtual HRESULT Clone(IInkDrawingAttributes** copy) = 0;

protected:
    ~IInkDrawingAttributes() = default;
};

// A pen end: the tip, or the eraser at the other end (Inverted).
struct IInkCursor : IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Id(LONG* id) = 0;
    virtual HRESULT get_Inverted(VARIANT_BOOL* inverted) = 0;
    // Null when the cursor has none of its own (strokes use the collector's defaults).
    virtual HRESULT get_DrawingAttributes(IInkDrawingAttributes** attributes) = 0;
    virtual HRESULT putref_DrawingAttributes(IInkDrawingAttributes* attributes) = 0;

protected:
    ~IInkCursor() = default;
};

struct IInkRectangle : IDispatch {
    virtual HRESULT get_Top(LONG* value) = 0;
    virtual HRESULT put_Top(LONG value) = 0;
    virtual HRESULT get_Left(LONG* value) = 0;
    virtual HRESULT put_Left(LONG value) = 0;
    virtual HRESULT get_Bottom(LONG* value) = 0;
    virtual HRESULT put_Bottom(LONG value) = 0;
    virtual HRESULT get_Right(LONG* value) = 0;
    virtual HRESULT put_Right(LONG value) = 0;
    virtual HRESULT GetRectangle(LONG* top, LONG* left, LONG* bottom, LONG* right) = 0;
    virtual HRESULT SetRectangle(LONG top, LONG left, LONG bottom, LONG right) = 0;

protected:
    ~IInkRectangle() = default;
};

struct IInkDisp;

struct IInkStrokeDisp : IDispatch {
    virtual HRESULT get_ID(LONG* id) = 0;
    // The stroke's own attributes: changing them changes how it is drawn.
    virtual HRESULT get_DrawingAttributes(IInkDrawingAttributes** attributes) = 0;
    virtual HRESULT putref_DrawingAttributes(IInkDrawingAttributes* attributes) = 0;
    // The ink that holds the stroke; null once the stroke was deleted.
    virtual HRESULT get_Ink(IInkDisp** ink) = 0;
    virtual HRESULT get_Deleted(VARIANT_BOOL* deleted) = 0;
    virtual HRESULT get_PacketCount(LONG* count) = 0;
    // Points from index, count of them (-1: to the end), as VT_ARRAY|VT_I4
    // of alternating x, y ink units.
    virtual HRESULT GetPoints(LONG index, LONG count, VARIANT* points) = 0;
    // Packet values (kInkPacketValues per packet) as VT_ARRAY|VT_I4.
    virtual HRESULT GetPacketData(LONG index, LONG count, VARIANT* packets) = 0;
    virtual HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) = 0;

protected:
    ~IInkStrokeDisp() = default;
};

// A collection of strokes (of one ink).
struct IInkStrokes : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Ink(IInkDisp** ink) = 0;
    virtual HRESULT Item(LONG index, IInkStrokeDisp** stroke) = 0;
    virtual HRESULT Add(IInkStrokeDisp* stroke) = 0;
    virtual HRESULT Remove(IInkStrokeDisp* stroke) = 0;
    virtual HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) = 0;

protected:
    ~IInkStrokes() = default;
};

struct IInkDisp : IDispatch {
    // A new collection holding every stroke of the ink, in creation order.
    virtual HRESULT get_Strokes(IInkStrokes** strokes) = 0;
    // A new, empty collection tied to this ink.
    virtual HRESULT CreateStrokes(VARIANT ids, IInkStrokes** strokes) = 0;
    // A stroke from packet data: VT_ARRAY|VT_I4 of x, y pairs (packet
    // description empty) or of packets as the description's count says.
    virtual HRESULT CreateStroke(VARIANT packetData, VARIANT packetDescription, IInkStrokeDisp** stroke) = 0;
    // Deletes the strokes given, or every stroke for null.
    virtual HRESULT DeleteStrokes(IInkStrokes* strokes) = 0;
    virtual HRESULT DeleteStroke(IInkStrokeDisp* stroke) = 0;
    virtual HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) = 0;

protected:
    ~IInkDisp() = default;
};

// The size of an ink's units; answered by every ink (QueryInterface). The
// collector's ink is in 0.01 mm. Ink built from other coordinates (page
// points taken 25 units to the point, for recognition) says how many of its
// units make a millimetre, so that a recogniser sees the writing's real size.
struct IInkUnits : IUnknown {
    virtual HRESULT get_UnitsPerMillimetre(double* units) = 0;
    // E_INVALIDARG for a value that is not a positive, finite number.
    virtual HRESULT put_UnitsPerMillimetre(double units) = 0;

protected:
    ~IInkUnits() = default;
};

// Converts between ink space and the pixels of a device context.
struct IInkRenderer : IDispatch {
    virtual HRESULT InkSpaceToPixel(HDC hdc, LONG* x, LONG* y) = 0;
    virtual HRESULT PixelToInkSpace(HDC hdc, LONG* x, LONG* y) = 0;
    // points: VT_ARRAY|VT_I4 of x, y pairs (possibly by reference), converted in place.
    virtual HRESULT InkSpaceToPixelFromPoints(HDC hdc, VARIANT* points) = 0;
    virtual HRESULT PixelToInkSpaceFromPoints(HDC hdc, VARIANT* points) = 0;

protected:
    ~IInkRenderer() = default;
};

// Also answers IConnectionPointContainer for its events.
struct IInkCollector : IDispatch {
    virtual HRESULT get_hWnd(HWND* window) = 0;
    // Fails with E_INVALIDARG for an invalid window and E_UNEXPECTED while enabled.
    virtual HRESULT put_hWnd(HWND window) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    // Enabling needs a window; it starts the event thread.
    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT get_DefaultDrawingAttributes(IInkDrawingAttributes** attributes) = 0;
    // The collector keeps a copy of attributes.
    virtual HRESULT putref_DefaultDrawingAttributes(IInkDrawingAttributes* attributes) = 0;
    virtual HRESULT get_Renderer(IInkRenderer** renderer) = 0;
    // The live ink: the strokes collected and not deleted.
    virtual HRESULT get_Ink(IInkDisp** ink) = 0;
    virtual HRESULT GetEventInterest(InkCollectorEventInterest event, VARIANT_BOOL* listen) = 0;
    virtual HRESULT SetEventInterest(InkCollectorEventInterest event, VARIANT_BOOL listen) = 0;

protected:
    ~IInkCollector() = default;
};

}  // namespace win
