// The ink objects' implementations, shared by the collector inside the
// platform library. Callers outside it use the interfaces of ink.h.
#pragma once

#include <mutex>
#include <vector>

#include "platform/ink/ink.h"

namespace win::inkimpl {

// IDispatch plumbing for an object with one interface I (answered with
// IUnknown and IDispatch): reference counting, no type information.
template <typename I, const IID& Iid>
class DispatchObject : public I {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Iid) {
            this->AddRef();
            *object = static_cast<I*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Every reference count lives in refs_, so an object shows one count whichever interface
    // pointer the caller holds.
    ULONG AddRef() override { return refs_.AddRefImpl(); }
    ULONG Release() override {
        ULONG remaining = 0;
        // The object deletes itself once ReleaseImpl reports that no references remain; the count
        // is read from remaining, never from the freed object.
        if (refs_.ReleaseImpl(remaining)) delete this;
        return remaining;
    }
    // Writes a count of zero when given somewhere to put it, but still answers E_NOTIMPL, because
    // the object publishes no type information.
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Each dispatch id is reported missing, so late-bound callers reach nothing and only vtable
    // calls work.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // The destructor is protected so the only way to destroy the object is delete this in Release.
    // It is virtual so that delete runs the derived destructor.
    virtual ~DispatchObject() = default;

private:
    RefCounted refs_;
};

// These are the values a new attributes object starts with, and what Create gets when given none.
struct AttributeValues {
    LONG color = 0;
    float width = 53.0f;  // about two pixels at 96 pixels per inch
    float height = 1.0f;
    InkPenTip tip = IPT_Ball;
    bool fitToCurve = false;
    LONG transparency = 0;
    InkRasterOperation rasterOperation = IRO_CopyPen;
};

// Every property is kept in values_ under mutex_. Values returns a copy taken under the lock, so
// readers on the collector thread see a consistent set.
class DrawingAttributes final : public DispatchObject<IInkDrawingAttributes, IID_IInkDrawingAttributes> {
public:
    static ComPtr<DrawingAttributes> Create(const AttributeValues& values = {});
    AttributeValues Values() const;

    HRESULT get_Color(LONG* color) override;
    HRESULT put_Color(LONG color) override;
    HRESULT get_Width(float* width) override;
    HRESULT put_Width(float width) override;
    HRESULT get_Height(float* height) override;
    HRESULT put_Height(float height) override;
    HRESULT get_PenTip(InkPenTip* tip) override;
    HRESULT put_PenTip(InkPenTip tip) override;
    HRESULT get_FitToCurve(VARIANT_BOOL* fit) override;
    HRESULT put_FitToCurve(VARIANT_BOOL fit) override;
    HRESULT get_Transparency(LONG* transparency) override;
    HRESULT put_Transparency(LONG transparency) override;
    HRESULT get_RasterOperation(InkRasterOperation* operation) override;
    HRESULT put_RasterOperation(InkRasterOperation operation) override;
    HRESULT Clone(IInkDrawingAttributes** copy) override;

private:
    // The mutex is mutable so the const Values can still lock it.
    mutable std::mutex mutex_;
    AttributeValues values_;
};

// Reads the values of any attributes object (ours or another implementation).
AttributeValues ReadAttributes(IInkDrawingAttributes* attributes);

// The id and the inverted flag are fixed at creation. The attributes are the one part that can be
// replaced, and they are guarded by mutex_.
class Cursor final : public DispatchObject<IInkCursor, IID_IInkCursor> {
public:
    static ComPtr<Cursor> Create(LONG id, bool inverted);
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Id(LONG* id) override;
    HRESULT get_Inverted(VARIANT_BOOL* inverted) override;
    HRESULT get_DrawingAttributes(IInkDrawingAttributes** attributes) override;
    HRESULT putref_DrawingAttributes(IInkDrawingAttributes* attributes) override;

private:
    // The constructor is private, so cursors are made only through Create, which hands back a
    // counted pointer.
    Cursor(LONG id, bool inverted) : id_(id), inverted_(inverted) {}
    const LONG id_;
    const bool inverted_;
    std::mutex mutex_;
    ComPtr<IInkDrawingAttributes> attributes_;
};

// The four edges are kept in r_ under mutex_. GetRectangle and SetRectangle take them as top,
// left, bottom, right, which is not RECT's field order.
class Rectangle final : public DispatchObject<IInkRectangle, IID_IInkRectangle> {
public:
    static ComPtr<Rectangle> Create(const RECT& r = {});
    HRESULT get_Top(LONG* value) override;
    HRESULT put_Top(LONG value) override;
    HRESULT get_Left(LONG* value) override;
    HRESULT put_Left(LONG value) override;
    HRESULT get_Bottom(LONG* value) override;
    HRESULT put_Bottom(LONG value) override;
    HRESULT get_Right(LONG* value) override;
    HRESULT put_Right(LONG value) override;
    HRESULT GetRectangle(LONG* top, LONG* left, LONG* bottom, LONG* right) override;
    HRESULT SetRectangle(LONG top, LONG left, LONG bottom, LONG right) override;

private:
    std::mutex mutex_;
    // Holds whatever edges are set; no order between them is enforced here.
    RECT r_;
};

class Ink;

// A stroke points back to its Ink through a raw pointer, while the Ink holds its strokes through
// ComPtr. A stroke therefore never keeps its ink alive, and Detach drops the link.
class Stroke final : public DispatchObject<IInkStrokeDisp, IID_IInkStrokeDisp> {
public:
    static ComPtr<Stroke> Create(Ink* owner, LONG id, ComPtr<IInkDrawingAttributes> attributes);
    // Appends packets of kInkPacketValues values each (collector thread).
    void AppendPackets(const LONG* values, size_t packetCount);
    std::vector<LONG> Points() const;  // x, y pairs
    ComPtr<IInkDrawingAttributes> Attributes() const;
    void Detach();  // the owner deleted the stroke or went away
    bool IsOwnedBy(const Ink* ink) const;

    HRESULT get_ID(LONG* id) override;
    HRESULT get_DrawingAttributes(IInkDrawingAttributes** attributes) override;
    HRESULT putref_DrawingAttributes(IInkDrawingAttributes* attributes) override;
    HRESULT get_Ink(IInkDisp** ink) override;
    HRESULT get_Deleted(VARIANT_BOOL* deleted) override;
    HRESULT get_PacketCount(LONG* count) override;
    // Both getters go through PacketRange, so a count that runs past the end is shortened rather
    // than rejected. Only a start index outside the packets fails.
    HRESULT GetPoints(LONG index, LONG count, VARIANT* points) override;
    HRESULT GetPacketData(LONG index, LONG count, VARIANT* packets) override;
    HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) override;

private:
    Stroke(Ink* owner, LONG id, ComPtr<IInkDrawingAttributes> attributes)
        : id_(id), owner_(owner), attributes_(std::move(attributes)) {}
    // Clamps [index, index + count) to the packets held; false when index is outside.
    bool PacketRange(LONG index, LONG count, size_t& first, size_t& number) const;
    const LONG id_;
    mutable std::mutex mutex_;
    // This pointer is not counted and is only as good as the link Detach maintains.
    Ink* owner_;
    ComPtr<IInkDrawingAttributes> attributes_;
    // All packets are stored in one flat array, with kInkPacketValues values per packet. The
    // collector thread appends to it while COM callers read it, both under mutex_.
    std::vector<LONG> packets_;
};

// The collection holds its Ink through a ComPtr, so the ink outlives every collection taken from
// it. items_ is a list of its own, so Add and Remove change only this collection.
class Strokes final : public DispatchObject<IInkStrokes, IID_IInkStrokes> {
public:
    static ComPtr<Strokes> Create(ComPtr<Ink> ink, std::vector<ComPtr<Stroke>> items);
    std::vector<ComPtr<Stroke>> Items() const;

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Ink(IInkDisp** ink) override;
    HRESULT Item(LONG index, IInkStrokeDisp** stroke) override;
    HRESULT Add(IInkStrokeDisp* stroke) override;
    HRESULT Remove(IInkStrokeDisp* stroke) override;
    HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) override;

private:
    mutable std::mutex mutex_;
    ComPtr<Ink> ink_;
    std::vector<ComPtr<Stroke>> items_;
};

// Ink implements two COM interfaces. Its QueryInterface must also answer IInkUnits, and both bases
// must share the one reference count.
class Ink final : public DispatchObject<IInkDisp, IID_IInkDisp>, public IInkUnits {
public:
    static ComPtr<Ink> Create();
    // IUnknown, for both interfaces.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    // AddRef and Release forward to DispatchObject so that calls through IInkUnits and IInkDisp
    // adjust the same refs_.
    ULONG AddRef() override { return DispatchObject::AddRef(); }
    ULONG Release() override { return DispatchObject::Release(); }
    // A new stroke in this ink (the collector's live strokes begin so).
    ComPtr<Stroke> NewStroke(ComPtr<IInkDrawingAttributes> attributes);
    std::vector<ComPtr<Stroke>> Items() const;

    HRESULT get_Strokes(IInkStrokes** strokes) override;
    HRESULT CreateStrokes(VARIANT ids, IInkStrokes** strokes) override;
    HRESULT CreateStroke(VARIANT packetData, VARIANT packetDescription, IInkStrokeDisp** stroke) override;
    HRESULT DeleteStrokes(IInkStrokes* strokes) override;
    HRESULT DeleteStroke(IInkStrokeDisp* stroke) override;
    HRESULT GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) override;
    HRESULT get_UnitsPerMillimetre(double* units) override;
    HRESULT put_UnitsPerMillimetre(double units) override;

private:
    // The destructor is private, so an Ink is destroyed only by its own Release.
    ~Ink() override;
    // Takes a list of strokes to drop from strokes_. It is the removal step that both
    // DeleteStrokes and DeleteStroke can share.
    void Remove(const std::vector<ComPtr<Stroke>>& doomed);
    mutable std::mutex mutex_;
    std::vector<ComPtr<Stroke>> strokes_;
    // Stroke ids start at 1 and are drawn from this counter.
    LONG nextId_ = 1;
    // Converts the per-inch constant to a per-millimetre scale, since an inch is 25.4 millimetres.
    double unitsPerMillimetre_ = kInkUnitsPerInch / 25.4;
};

// Renderer keeps no state of its own. Each conversion between ink space and pixels is given the
// device context it is for.
class Renderer final : public DispatchObject<IInkRenderer, IID_IInkRenderer> {
public:
    static ComPtr<Renderer> Create();
    HRESULT InkSpaceToPixel(HDC hdc, LONG* x, LONG* y) override;
    HRESULT PixelToInkSpace(HDC hdc, LONG* x, LONG* y) override;
    HRESULT InkSpaceToPixelFromPoints(HDC hdc, VARIANT* points) override;
    HRESULT PixelToInkSpaceFromPoints(HDC hdc, VARIANT* points) override;
};

// Scales a coordinate by numerator / denominator, rounding half away from zero.
LONG ScaleRounded(LONG value, double numerator, double denominator);
// Bounding box of x, y pairs, grown by half of inflate on each side.
RECT BoundsOf(const std::vector<LONG>& points, double inflate);

}  // namespace win::inkimpl
