/*
 * Implements the ink objects behind the interfaces: drawing attributes, cursors, rectangles,
 * strokes, stroke collections, ink and the renderer, each guarding its state with its own mutex.
 * An Ink holds its strokes and numbers them; a stroke keeps a plain pointer back to its ink, which
 * Detach clears when the stroke is removed or the ink is destroyed, and that cleared pointer is
 * what makes the stroke read as deleted. A Strokes collection is a list taken when it is made,
 * holding the ink and its strokes; deleting through the ink takes strokes out of the ink, not out
 * of collections. The renderer scales between ink units and pixels by a device context's DPI.
 */
#include "platform/ink/objects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "platform/win/window.h"

namespace win::inkimpl {

namespace {

template <typename T, typename... Args>
ComPtr<T> MakeObject(Args&&... args) {
    // A failed allocation gives a null ComPtr, which each creator here passes on for its caller to
    // check.
    T* raw = new (std::nothrow) T(std::forward<Args>(args)...);
    return ComPtr<T>::Attach(raw);  // born with one reference
}

template <typename I, typename T>
HRESULT HandOut(const ComPtr<T>& object, I** out) {
    // A null object is handed out as null with S_OK; a non-null one gains a reference the caller
    // owns.
    if (!out) return E_POINTER;
    *out = object.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
}

}  // namespace

// std::round takes halves away from zero and the clamp keeps the result within 32 bits. Example:
// 100 ink units at 96 DPI are 100 × 96 / 2540 = 3.78, so 4 pixels.
LONG ScaleRounded(LONG value, double numerator, double denominator) {
    const double scaled = std::round(static_cast<double>(value) * numerator / denominator);
    return static_cast<LONG>(std::clamp(scaled, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// points are x, y pairs; a trailing odd value is ignored.
RECT BoundsOf(const std::vector<LONG>& points, double inflate) {
    RECT r;
    if (points.size() < 2) return r;
    r.left = r.right = points[0];
    r.top = r.bottom = points[1];
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        r.left = std::min(r.left, points[i]);
        r.right = std::max(r.right, points[i]);
        r.top = std::min(r.top, points[i + 1]);
        r.bottom = std::max(r.bottom, points[i + 1]);
    }
    // Each side grows by half the width, rounded up: a width of 53 grows every side by 27.
    const LONG grow = static_cast<LONG>(std::ceil(inflate / 2));
    r.left -= grow;
    r.top -= grow;
    r.right += grow;
    r.bottom += grow;
    return r;
}

// ---- Drawing attributes ----------------------------------------------------------------

ComPtr<DrawingAttributes> DrawingAttributes::Create(const AttributeValues& values) {
    auto object = MakeObject<DrawingAttributes>();
    // The values are set before the object is shared, so no lock is taken yet.
    if (object) object->values_ = values;
    return object;
}

AttributeValues DrawingAttributes::Values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// Each generated getter checks its pointer and reads under the lock; each setter converts the
// value on its way in and always succeeds.
#define SCRIBOVA_INK_PROPERTY(Name, Type, field, toStored, fromStored) \
    HRESULT DrawingAttributes::get_##Name(Type* out) {                  \
        if (!out) return E_POINTER;                                    \
        std::lock_guard lock(mutex_);                                  \
        *out = fromStored(values_.field);                              \
        return S_OK;                                                   \
    }                                                                  \
    HRESULT DrawingAttributes::put_##Name(Type value) {                \
        std::lock_guard lock(mutex_);                                  \
        values_.field = toStored(value);                               \
        return S_OK;                                                   \
    }

namespace {
LONG SameLong(LONG v) { return v; }
float SameFloat(float v) { return v; }
InkPenTip SameTip(InkPenTip v) { return v; }
bool FromVariantBool(VARIANT_BOOL v) { return v != VARIANT_FALSE; }
VARIANT_BOOL ToVariantBool(bool v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
// Out-of-range transparency is clamped, not refused: 300 is stored as 255.
LONG ClampTransparency(LONG v) { return std::clamp<LONG>(v, 0, 255); }
// Only the 24 colour bits are kept: 0x12345678 is stored as 0x345678.
LONG Rgb24(LONG v) { return v & 0x00FFFFFF; }
}  // namespace

SCRIBOVA_INK_PROPERTY(Color, LONG, color, Rgb24, SameLong)
SCRIBOVA_INK_PROPERTY(PenTip, InkPenTip, tip, SameTip, SameTip)
SCRIBOVA_INK_PROPERTY(FitToCurve, VARIANT_BOOL, fitToCurve, FromVariantBool, ToVariantBool)
SCRIBOVA_INK_PROPERTY(Transparency, LONG, transparency, ClampTransparency, SameLong)
SCRIBOVA_INK_PROPERTY(Height, float, height, SameFloat, SameFloat)
#undef SCRIBOVA_INK_PROPERTY

HRESULT DrawingAttributes::get_Width(float* width) {
    if (!width) return E_POINTER;
    std::lock_guard lock(mutex_);
    *width = values_.width;
    return S_OK;
}

HRESULT DrawingAttributes::put_Width(float width) {
    // The negated comparison also refuses NaN; zero is accepted, negatives and infinities are not,
    // unlike height, which takes any value.
    if (!(width >= 0.0f) || !std::isfinite(width)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    values_.width = width;
    return S_OK;
}

HRESULT DrawingAttributes::get_RasterOperation(InkRasterOperation* operation) {
    if (!operation) return E_POINTER;
    std::lock_guard lock(mutex_);
    *operation = values_.rasterOperation;
    return S_OK;
}

HRESULT DrawingAttributes::put_RasterOperation(InkRasterOperation operation) {
    // Values from 1 to 16 are accepted; any other leaves the stored operation as it was.
    if (operation < 1 || operation > 16) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    values_.rasterOperation = operation;
    return S_OK;
}

HRESULT DrawingAttributes::Clone(IInkDrawingAttributes** copy) {
    if (!copy) return E_POINTER;
    // The copy starts from a snapshot of the values and then changes independently of this object.
    auto object = Create(Values());
    if (!object) return E_OUTOFMEMORY;
    *copy = object.Detach();
    return S_OK;
}

// Reads through the interface, so it works on attributes of any implementation; null gives
// AttributeValues' defaults.
AttributeValues ReadAttributes(IInkDrawingAttributes* attributes) {
    AttributeValues v;
    if (!attributes) return v;
    VARIANT_BOOL fit = VARIANT_FALSE;
    attributes->get_Color(&v.color);
    attributes->get_Width(&v.width);
    attributes->get_Height(&v.height);
    attributes->get_PenTip(&v.tip);
    // FitToCurve goes through a local so that it is converted to bool only when the getter
    // succeeds.
    if (SUCCEEDED(attributes->get_FitToCurve(&fit))) v.fitToCurve = fit != VARIANT_FALSE;
    attributes->get_Transparency(&v.transparency);
    attributes->get_RasterOperation(&v.rasterOperation);
    return v;
}

// ---- Cursor ---------------------------------------------------------------------------

ComPtr<Cursor> Cursor::Create(LONG id, bool inverted) {
    return ComPtr<Cursor>::Attach(new (std::nothrow) Cursor(id, inverted));
}

HRESULT Cursor::get_Name(BSTR* name) {
    if (!name) return E_POINTER;
    *name = SysAllocString(inverted_ ? u"Eraser" : u"Pen");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT Cursor::get_Id(LONG* id) {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT Cursor::get_Inverted(VARIANT_BOOL* inverted) {
    if (!inverted) return E_POINTER;
    *inverted = inverted_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Cursor::get_DrawingAttributes(IInkDrawingAttributes** attributes) {
    std::lock_guard lock(mutex_);
    return HandOut(attributes_, attributes);
}

HRESULT Cursor::putref_DrawingAttributes(IInkDrawingAttributes* attributes) {
    std::lock_guard lock(mutex_);
    // Null is accepted and clears the cursor's attributes, after which the getter hands out null.
    attributes_ = ComPtr<IInkDrawingAttributes>(attributes);
    return S_OK;
}

// ---- Rectangle ----------------------------------------------------------------------------

ComPtr<Rectangle> Rectangle::Create(const RECT& r) {
    auto object = MakeObject<Rectangle>();
    if (object) object->r_ = r;
    return object;
}

#define SCRIBOVA_INK_SIDE(Name, field)               \
    HRESULT Rectangle::get_##Name(LONG* value) {     \
        if (!value) return E_POINTER;                \
        std::lock_guard lock(mutex_);                \
        *value = r_.field;                           \
        return S_OK;                                 \
    }                                                \
    HRESULT Rectangle::put_##Name(LONG value) {      \
        std::lock_guard lock(mutex_);                \
        r_.field = value;                            \
        return S_OK;                                 \
    }
SCRIBOVA_INK_SIDE(Top, top)
SCRIBOVA_INK_SIDE(Left, left)
SCRIBOVA_INK_SIDE(Bottom, bottom)
SCRIBOVA_INK_SIDE(Right, right)
#undef SCRIBOVA_INK_SIDE

HRESULT Rectangle::GetRectangle(LONG* top, LONG* left, LONG* bottom, LONG* right) {
    if (!top || !left || !bottom || !right) return E_POINTER;
    std::lock_guard lock(mutex_);
    *top = r_.top;
    *left = r_.left;
    *bottom = r_.bottom;
    *right = r_.right;
    return S_OK;
}

HRESULT Rectangle::SetRectangle(LONG top, LONG left, LONG bottom, LONG right) {
    std::lock_guard lock(mutex_);
    // RECT's brace order is left, top, right, bottom, unlike the parameter order.
    r_ = {left, top, right, bottom};
    return S_OK;
}

// ---- Stroke ----------------------------------------------------------------------------------

ComPtr<Stroke> Stroke::Create(Ink* owner, LONG id, ComPtr<IInkDrawingAttributes> attributes) {
    return ComPtr<Stroke>::Attach(new (std::nothrow) Stroke(owner, id, std::move(attributes)));
}

void Stroke::AppendPackets(const LONG* values, size_t packetCount) {
    std::lock_guard lock(mutex_);
    // values must hold packetCount whole packets of kInkPacketValues values each.
    packets_.insert(packets_.end(), values, values + packetCount * kInkPacketValues);
}

std::vector<LONG> Stroke::Points() const {
    std::lock_guard lock(mutex_);
    std::vector<LONG> points;
    points.reserve(packets_.size() / kInkPacketValues * 2);
    // Only x and y of each whole packet are copied; a trailing partial packet is skipped.
    for (size_t i = 0; i + kInkPacketValues <= packets_.size(); i += kInkPacketValues) {
        points.push_back(packets_[i]);
        points.push_back(packets_[i + 1]);
    }
    return points;
}

ComPtr<IInkDrawingAttributes> Stroke::Attributes() const {
    std::lock_guard lock(mutex_);
    return attributes_;
}

// A detached stroke reads as deleted and its get_Ink fails; the owner pointer holds no counted
// reference.
void Stroke::Detach() {
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
}

bool Stroke::IsOwnedBy(const Ink* ink) const {
    std::lock_guard lock(mutex_);
    return owner_ == ink;
}

HRESULT Stroke::get_ID(LONG* id) {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT Stroke::get_DrawingAttributes(IInkDrawingAttributes** attributes) {
    std::lock_guard lock(mutex_);
    return HandOut(attributes_, attributes);
}

HRESULT Stroke::putref_DrawingAttributes(IInkDrawingAttributes* attributes) {
    // Unlike a cursor, a stroke refuses null here.
    if (!attributes) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    attributes_ = ComPtr<IInkDrawingAttributes>(attributes);
    return S_OK;
}

HRESULT Stroke::get_Ink(IInkDisp** ink) {
    if (!ink) return E_POINTER;
    std::lock_guard lock(mutex_);
    *ink = owner_;
    // *ink has already been set to null when this fails.
    if (!owner_) return E_FAIL;  // a deleted stroke belongs to no ink
    owner_->AddRef();
    return S_OK;
}

HRESULT Stroke::get_Deleted(VARIANT_BOOL* deleted) {
    if (!deleted) return E_POINTER;
    std::lock_guard lock(mutex_);
    *deleted = owner_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT Stroke::get_PacketCount(LONG* count) {
    if (!count) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(packets_.size() / kInkPacketValues);
    return S_OK;
}

// Called with mutex_ held. index may equal the packet count, giving zero packets; a negative count
// means to the end. Example: with 10 packets, index 8 and count 5 give first 8 and number 2; index
// 11 is refused.
bool Stroke::PacketRange(LONG index, LONG count, size_t& first, size_t& number) const {
    const size_t packets = packets_.size() / kInkPacketValues;
    if (index < 0 || static_cast<size_t>(index) > packets) return false;
    first = static_cast<size_t>(index);
    const size_t rest = packets - first;
    number = count < 0 ? rest : std::min(rest, static_cast<size_t>(count));
    return true;
}

HRESULT Stroke::GetPoints(LONG index, LONG count, VARIANT* points) {
    if (!points) return E_POINTER;
    std::vector<LONG> values;
    {
        std::lock_guard lock(mutex_);
        size_t first = 0, number = 0;
        if (!PacketRange(index, count, first, number)) return E_INVALIDARG;
        for (size_t p = first; p < first + number; ++p) {
            values.push_back(packets_[p * kInkPacketValues]);
            values.push_back(packets_[p * kInkPacketValues + 1]);
        }
    }
    // The values were copied under the lock; the variant is built after it is released.
    VariantInit(points);
    return MakeInt32ArrayVariant(values, points);
}

HRESULT Stroke::GetPacketData(LONG index, LONG count, VARIANT* packets) {
    if (!packets) return E_POINTER;
    std::vector<LONG> values;
    {
        std::lock_guard lock(mutex_);
        size_t first = 0, number = 0;
        if (!PacketRange(index, count, first, number)) return E_INVALIDARG;
        values.assign(packets_.begin() + first * kInkPacketValues,
                      packets_.begin() + (first + number) * kInkPacketValues);
    }
    VariantInit(packets);
    return MakeInt32ArrayVariant(values, packets);
}

HRESULT Stroke::GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) {
    if (!rectangle) return E_POINTER;
    // Every mode other than points-only widens the box by the pen width.
    const double inflate = mode == IBBM_PointsOnly ? 0.0 : ReadAttributes(Attributes().Get()).width;
    auto box = Rectangle::Create(BoundsOf(Points(), inflate));
    if (!box) return E_OUTOFMEMORY;
    *rectangle = box.Detach();
    return S_OK;
}

// ---- Stroke collections -----------------------------------------------------------------------------

ComPtr<Strokes> Strokes::Create(ComPtr<Ink> ink, std::vector<ComPtr<Stroke>> items) {
    auto object = MakeObject<Strokes>();
    if (object) {
        object->ink_ = std::move(ink);
        object->items_ = std::move(items);
    }
    return object;
}

std::vector<ComPtr<Stroke>> Strokes::Items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

HRESULT Strokes::get_Count(LONG* count) {
    if (!count) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(items_.size());
    return S_OK;
}

HRESULT Strokes::get_Ink(IInkDisp** ink) {
    std::lock_guard lock(mutex_);
    return HandOut(ink_, ink);
}

HRESULT Strokes::Item(LONG index, IInkStrokeDisp** stroke) {
    if (!stroke) return E_POINTER;
    *stroke = nullptr;
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return E_INVALIDARG;
    return HandOut(items_[static_cast<size_t>(index)], stroke);
}

HRESULT Strokes::Add(IInkStrokeDisp* stroke) {
    // Only strokes of this implementation are accepted, and only while they belong to the
    // collection's ink, so a deleted stroke is refused.
    auto* ours = dynamic_cast<Stroke*>(stroke);
    if (!ours) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!ours->IsOwnedBy(ink_.Get())) return E_INVALIDARG;  // a collection holds strokes of its own ink
    // Adding a stroke already held succeeds and changes nothing.
    if (std::none_of(items_.begin(), items_.end(), [ours](const ComPtr<Stroke>& s) { return s.Get() == ours; }))
        items_.emplace_back(ours);
    return S_OK;
}

// Removing takes the stroke out of this collection only; the ink keeps it.
HRESULT Strokes::Remove(IInkStrokeDisp* stroke) {
    std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(items_.begin(), items_.end(), [stroke](const ComPtr<Stroke>& s) { return s.Get() == stroke; });
    if (found == items_.end()) return E_INVALIDARG;
    items_.erase(found);
    return S_OK;
}

namespace {
// Each stroke's box adds its left-top and right-bottom corners as two points, and BoundsOf over
// them with no inflation gives their union; strokes without points add nothing.
HRESULT BoxOfStrokes(const std::vector<ComPtr<Stroke>>& items, InkBoundingBoxMode mode, IInkRectangle** rectangle) {
    if (!rectangle) return E_POINTER;
    std::vector<LONG> corners;
    for (const auto& s : items) {
        const double inflate = mode == IBBM_PointsOnly ? 0.0 : ReadAttributes(s->Attributes().Get()).width;
        const RECT r = BoundsOf(s->Points(), inflate);
        if (s->Points().empty()) continue;
        corners.insert(corners.end(), {r.left, r.top, r.right, r.bottom});
    }
    auto box = Rectangle::Create(BoundsOf(corners, 0));
    if (!box) return E_OUTOFMEMORY;
    *rectangle = box.Detach();
    return S_OK;
}
}  // namespace

HRESULT Strokes::GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) {
    return BoxOfStrokes(Items(), mode, rectangle);
}

// ---- Ink ------------------------------------------------------------------------------------------------

ComPtr<Ink> Ink::Create() { return MakeObject<Ink>(); }

Ink::~Ink() {
    // Strokes still referenced elsewhere outlive the ink, so each is detached and reads as deleted
    // instead of keeping a pointer to it.
    for (const auto& s : strokes_) s->Detach();
}

ComPtr<Stroke> Ink::NewStroke(ComPtr<IInkDrawingAttributes> attributes) {
    std::lock_guard lock(mutex_);
    // Ids come from a counter under the lock and, as it only grows, are not given out again after
    // a deletion.
    auto stroke = Stroke::Create(this, nextId_++, std::move(attributes));
    if (stroke) strokes_.push_back(stroke);
    return stroke;
}

std::vector<ComPtr<Stroke>> Ink::Items() const {
    std::lock_guard lock(mutex_);
    return strokes_;
}

HRESULT Ink::QueryInterface(REFIID iid, void** object) {
    // IInkUnits is answered by the ink itself; every other interface goes to the base.
    if (object && iid == IID_IInkUnits) {
        AddRef();
        *object = static_cast<IInkUnits*>(this);
        return S_OK;
    }
    return DispatchObject::QueryInterface(iid, object);
}

HRESULT Ink::get_UnitsPerMillimetre(double* units) {
    if (!units) return E_POINTER;
    std::lock_guard lock(mutex_);
    *units = unitsPerMillimetre_;
    return S_OK;
}

HRESULT Ink::put_UnitsPerMillimetre(double units) {
    // Zero, negatives, NaN and infinities are refused.
    if (!(units > 0) || !std::isfinite(units)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    unitsPerMillimetre_ = units;
    return S_OK;
}

HRESULT Ink::get_Strokes(IInkStrokes** strokes) {
    if (!strokes) return E_POINTER;
    // The collection is a snapshot: strokes made later are not in it, and deleted ones stay in it
    // but read as deleted.
    auto collection = Strokes::Create(ComPtr<Ink>(this), Items());
    if (!collection) return E_OUTOFMEMORY;
    *strokes = collection.Detach();
    return S_OK;
}

HRESULT Ink::CreateStrokes(VARIANT ids, IInkStrokes** strokes) {
    if (!strokes) return E_POINTER;
    std::vector<ComPtr<Stroke>> chosen;
    // Empty or null ids give an empty collection. Ids are matched in the order asked; unknown ids
    // add nothing and a repeated id adds its stroke again.
    if (ids.vt != VT_EMPTY && ids.vt != VT_NULL) {
        std::vector<LONG> wanted;
        if (FAILED(ReadInt32ArrayVariant(ids, wanted))) return E_INVALIDARG;
        for (LONG id : wanted) {
            for (const auto& s : Items()) {
                LONG sid = 0;
                s->get_ID(&sid);
                if (sid == id) chosen.push_back(s);
            }
        }
    }
    auto collection = Strokes::Create(ComPtr<Ink>(this), std::move(chosen));
    if (!collection) return E_OUTOFMEMORY;
    *strokes = collection.Detach();
    return S_OK;
}

HRESULT Ink::CreateStroke(VARIANT packetData, VARIANT packetDescription, IInkStrokeDisp** stroke) {
    if (!stroke) return E_POINTER;
    *stroke = nullptr;
    std::vector<LONG> values;
    if (FAILED(ReadInt32ArrayVariant(packetData, values))) return E_INVALIDARG;
    // Without a description the data are x, y pairs; a description of n
    // properties means n values per packet, x and y first.
    LONG perPacket = 2;
    // Only the description's length is used, not its entries.
    if (packetDescription.vt != VT_EMPTY && packetDescription.vt != VT_NULL) {
        std::vector<LONG> description;
        if (FAILED(ReadInt32ArrayVariant(packetDescription, description)) || description.size() < 2)
            return E_INVALIDARG;
        perPacket = static_cast<LONG>(description.size());
    }
    if (values.empty() || values.size() % static_cast<size_t>(perPacket) != 0) return E_INVALIDARG;
    std::vector<LONG> packets;
    for (size_t i = 0; i < values.size(); i += static_cast<size_t>(perPacket)) {
        // Each packet is stored as x, y, pressure: pressure is 512 when none is given, and values
        // past the third are dropped. Example: a 4-entry description with 8 values makes two
        // packets, from values 0 to 2 and 4 to 6.
        const LONG pressure = perPacket > 2 ? values[i + 2] : 512;
        packets.insert(packets.end(), {values[i], values[i + 1], pressure});
    }
    // Each created stroke gets new default attributes of its own.
    auto created = NewStroke(DrawingAttributes::Create());
    if (!created) return E_OUTOFMEMORY;
    created->AppendPackets(packets.data(), packets.size() / kInkPacketValues);
    *stroke = created.Detach();
    return S_OK;
}

// Strokes not in this ink, or named twice, are skipped. The removed ones are detached after the
// ink's lock is released, so no stroke lock is taken while it is held; the removed list keeps them
// alive until then.
void Ink::Remove(const std::vector<ComPtr<Stroke>>& doomed) {
    std::vector<ComPtr<Stroke>> removed;
    {
        std::lock_guard lock(mutex_);
        for (const auto& d : doomed) {
            const auto found = std::find_if(strokes_.begin(), strokes_.end(),
                                            [&d](const ComPtr<Stroke>& s) { return s.Get() == d.Get(); });
            if (found == strokes_.end()) continue;
            removed.push_back(*found);
            strokes_.erase(found);
        }
    }
    for (const auto& s : removed) s->Detach();
}

HRESULT Ink::DeleteStrokes(IInkStrokes* strokes) {
    if (!strokes) {
        // Null deletes every stroke.
        Remove(Items());
        return S_OK;
    }
    auto* ours = dynamic_cast<Strokes*>(strokes);
    if (!ours) return E_INVALIDARG;
    // Strokes of another ink in the collection are not in this ink's list, so they stay.
    Remove(ours->Items());
    return S_OK;
}

HRESULT Ink::DeleteStroke(IInkStrokeDisp* stroke) {
    auto* ours = dynamic_cast<Stroke*>(stroke);
    // The stroke must belong to this ink; a deleted stroke or one of another ink is refused.
    if (!ours || !ours->IsOwnedBy(this)) return E_INVALIDARG;
    Remove({ComPtr<Stroke>(ours)});
    return S_OK;
}

HRESULT Ink::GetBoundingBox(InkBoundingBoxMode mode, IInkRectangle** rectangle) {
    return BoxOfStrokes(Items(), mode, rectangle);
}

// ---- Renderer -------------------------------------------------------------------------------------------

ComPtr<Renderer> Renderer::Create() { return MakeObject<Renderer>(); }

namespace {

// Pixels per inch of the context; 0 when it is not valid.
double DpiOf(HDC hdc) {
    // Only the horizontal DPI is read; it scales y as well.
    if (!hdc) return 0;
    const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
    return dpi > 0 ? dpi : 0;
}

HRESULT ConvertPoints(HDC hdc, VARIANT* points, bool toPixels) {
    if (!points) return E_POINTER;
    const double dpi = DpiOf(hdc);
    if (dpi == 0) return E_INVALIDARG;
    // A by-reference variant is followed one level to the array it points at.
    VARIANT* target = points->vt == (VT_BYREF | VT_VARIANT) ? points->pvarVal : points;
    if (!target || target->vt != (VT_ARRAY | VT_I4) || !target->parray) return E_INVALIDARG;
    SAFEARRAY* array = target->parray;
    SafeArrayData data(array);
    if (!data.ok()) return E_FAIL;
    auto* values = static_cast<LONG*>(data.data());
    // Only the first dimension's element count is used, and every value, x and y alike, is scaled
    // in place.
    const ULONG count = array->rgsabound[0].cElements;
    for (ULONG i = 0; i < count; ++i) {
        values[i] = toPixels ? ScaleRounded(values[i], dpi, kInkUnitsPerInch)
                             : ScaleRounded(values[i], kInkUnitsPerInch, dpi);
    }
    return S_OK;
}

}  // namespace

// Both coordinates are scaled in place and are left as they were on failure. Example at 96 DPI:
// 2540 ink units, one inch, become 96 pixels.
HRESULT Renderer::InkSpaceToPixel(HDC hdc, LONG* x, LONG* y) {
    if (!x || !y) return E_POINTER;
    const double dpi = DpiOf(hdc);
    if (dpi == 0) return E_INVALIDARG;
    *x = ScaleRounded(*x, dpi, kInkUnitsPerInch);
    *y = ScaleRounded(*y, dpi, kInkUnitsPerInch);
    return S_OK;
}

// Rounding loses detail on the way back: 1 pixel at 96 DPI is 2540 / 96 = 26.46, stored as 26 ink
// units.
HRESULT Renderer::PixelToInkSpace(HDC hdc, LONG* x, LONG* y) {
    if (!x || !y) return E_POINTER;
    const double dpi = DpiOf(hdc);
    if (dpi == 0) return E_INVALIDARG;
    *x = ScaleRounded(*x, kInkUnitsPerInch, dpi);
    *y = ScaleRounded(*y, kInkUnitsPerInch, dpi);
    return S_OK;
}

HRESULT Renderer::InkSpaceToPixelFromPoints(HDC hdc, VARIANT* points) { return ConvertPoints(hdc, points, true); }
HRESULT Renderer::PixelToInkSpaceFromPoints(HDC hdc, VARIANT* points) { return ConvertPoints(hdc, points, false); }

}  // namespace win::inkimpl
