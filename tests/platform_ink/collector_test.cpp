// The ink collector over a real platform window: events on the collector's
// thread through the sink's Invoke, packet data in ink units, live ink, and
// the renderer's conversions.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/ink/ink.h"
#include "platform/ink/pen_input.h"
#include "platform/win/window.h"

using namespace win;

namespace {

// Sets the DPI only when it differs from 96, the value a window reports by default.
struct WindowGuard {
    HWND hwnd;
    explicit WindowGuard(int dpi = 96) : hwnd(CreateWindow("AVPageView", nullptr, TRUE, {0, 0, 800, 600})) {
        if (dpi != 96) SetWindowDpi(hwnd, dpi);
    }
    ~WindowGuard() { DestroyWindow(hwnd); }
};

// One Invoke call: packets are filled only for NewPackets, and thread shows which thread raised
// the event.
struct Event {
    DISPID id;
    bool inverted;
    LONG packetCount;
    std::vector<LONG> packets;
    std::thread::id thread;
};

// Records every event; optionally cancels strokes.
class RecordingSink final : public IDispatch {
public:
    // When set, Invoke writes VARIANT_TRUE into the Stroke event's cancel argument.
    bool cancelStrokes = false;
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IInkCollectorEvents) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts because the sink is a fixture member, so reference counting must not free
    // it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        Event e{id, false, 0, {}, std::this_thread::get_id()};
        // DISPPARAMS holds arguments last-first, so index n - 1 is the first; every event is
        // expected to carry at least the cursor.
        const UINT n = params->cArgs;
        // The cursor is the first argument: the last in the reversed array.
        ComPtr<IInkCursor> cursor;
        params->rgvarg[n - 1].pdispVal->QueryInterface(IID_IInkCursor, cursor.PutVoid());
        VARIANT_BOOL inverted = VARIANT_FALSE;
        if (cursor) cursor->get_Inverted(&inverted);
        e.inverted = inverted != VARIANT_FALSE;
        if (id == DISPID_ICENewPackets) {
            // Reversed order puts the packet count at index 1 and the packet array, the last
            // argument, at index 0.
            e.packetCount = params->rgvarg[1].lVal;
            ReadInt32ArrayVariant(params->rgvarg[0], e.packets);
        }
        // The cancel flag is the Stroke event's last argument, so it is at index 0 and passed by
        // reference.
        if (id == DISPID_ICEStroke && cancelStrokes) *params->rgvarg[0].pboolVal = VARIANT_TRUE;
        // Invoke runs on the collector's thread, so appends are serialized; the tests read events
        // only after Draw has waited for ink to go idle.
        std::lock_guard lock(mutex);
        events.push_back(e);
        return S_OK;
    }
    std::mutex mutex;
    std::vector<Event> events;
};

struct CollectorFixture : ::testing::Test {
    WindowGuard window;
    ComPtr<IInkCollector> collector;
    RecordingSink sink;
    DWORD cookie = 0;
    ComPtr<IConnectionPoint> point;

    // Order: create the collector, connect the sink, ask for NewPackets and CursorDown events,
    // attach the window, then enable, since the window cannot be changed while the collector is
    // enabled.
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_InkCollector, nullptr, CLSCTX_INPROC_SERVER, IID_IInkCollector,
                                   collector.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(collector.As(IID_IConnectionPointContainer, container), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IInkCollectorEvents, point.Put()), S_OK);
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        ASSERT_EQ(collector->SetEventInterest(ICEI_NewPackets, VARIANT_TRUE), S_OK);
        ASSERT_EQ(collector->SetEventInterest(ICEI_CursorDown, VARIANT_TRUE), S_OK);
        ASSERT_EQ(collector->put_hWnd(window.hwnd), S_OK);
        ASSERT_EQ(collector->put_Enabled(VARIANT_TRUE), S_OK);
    }
    void TearDown() override {
        // The sink is destroyed before the collector, so it is unadvised first, leaving the
        // collector no pointer to it.
        if (point) point->Unadvise(cookie);
        if (collector) collector->put_Enabled(VARIANT_FALSE);
    }
    // Sends Down at the first point, Move at the rest and Up at the last, so pixels must not be
    // empty; WaitForInkIdle makes every event arrive before the assertions.
    void Draw(std::vector<POINT> pixels, bool inverted = false) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            const PenAction action = i == 0 ? PenAction::Down : PenAction::Move;
            ASSERT_EQ(SendPenInput(window.hwnd, {action, pixels[i], inverted}), S_OK);
        }
        ASSERT_EQ(SendPenInput(window.hwnd, {PenAction::Up, pixels.back(), inverted}), S_OK);
        WaitForInkIdle();
    }
    // Returns -1 if get_Count does not set the count.
    LONG StrokeCount() {
        ComPtr<IInkDisp> ink;
        collector->get_Ink(ink.Put());
        ComPtr<IInkStrokes> strokes;
        ink->get_Strokes(strokes.Put());
        LONG count = -1;
        strokes->get_Count(&count);
        return count;
    }
};

TEST_F(CollectorFixture, RaisesCursorDownPacketsAndStrokeOnItsOwnThread) {
    Draw({{10, 20}, {11, 22}, {40, 60}});
    // At least CursorDown, one NewPackets and Stroke.
    ASSERT_GE(sink.events.size(), 3u);
    EXPECT_EQ(sink.events.front().id, DISPID_ICECursorDown);
    EXPECT_EQ(sink.events.back().id, DISPID_ICEStroke);
    std::vector<LONG> packets;
    LONG packetCount = 0;
    for (const Event& e : sink.events) {
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_FALSE(e.inverted);
        if (e.id != DISPID_ICENewPackets) continue;
        packetCount += e.packetCount;
        packets.insert(packets.end(), e.packets.begin(), e.packets.end());
    }
    ASSERT_EQ(packetCount, 3);
    // Three packets of three values each.
    ASSERT_EQ(packets.size(), 9u);  // x, y, pressure per packet
    // 10 px at 96 px/in = 10 * 2540 / 96 ink units = 264.58 -> 265.
    EXPECT_EQ(packets[0], 265);
    // 20 px gives 20 * 2540 / 96 = 529.17, written as 529.
    EXPECT_EQ(packets[1], 529);
    // Index 6 and 7 are the third packet's x and y: 40 px gives 1058.33 -> 1058, and 60 px gives
    // 1587.5 -> 1588, so halves round up.
    EXPECT_EQ(packets[6], 1058);
    EXPECT_EQ(packets[7], 1588);

    // The stroke stays as live ink, with points that map back to the pixels.
    const auto live = LiveInk(window.hwnd);
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0].pixels.size(), 3u);
    EXPECT_EQ(live[0].pixels[2].x, 40);
    EXPECT_EQ(live[0].pixels[2].y, 60);
}

TEST_F(CollectorFixture, EraserEndIsReportedInvertedAndCancelDropsTheStroke) {
    // A cancelled stroke never joins the ink, so the count stays 0, and every event of the
    // inverted pen reports Inverted.
    sink.cancelStrokes = true;
    Draw({{5, 5}, {50, 5}}, true);
    ASSERT_FALSE(sink.events.empty());
    for (const Event& e : sink.events) EXPECT_TRUE(e.inverted);
    EXPECT_EQ(StrokeCount(), 0);
}

TEST_F(CollectorFixture, DeleteStrokesWithNullRemovesAllLiveInk) {
    Draw({{1, 1}, {2, 2}});
    Draw({{3, 3}, {4, 4}});
    EXPECT_EQ(StrokeCount(), 2);
    ComPtr<IInkDisp> ink;
    collector->get_Ink(ink.Put());
    // A null collection removes every stroke and clears the live ink as well.
    ASSERT_EQ(ink->DeleteStrokes(nullptr), S_OK);
    EXPECT_EQ(StrokeCount(), 0);
    EXPECT_TRUE(LiveInk(window.hwnd).empty());
}

TEST_F(CollectorFixture, NewStrokesTakeTheDefaultAttributes) {
    ComPtr<IInkDrawingAttributes> attributes;
    ASSERT_EQ(collector->get_DefaultDrawingAttributes(attributes.Put()), S_OK);
    attributes->put_Color(0x0000FF);
    attributes->put_Width(526.0f);
    attributes->put_Transparency(128);
    // New strokes copy the defaults set through putref; the raster operation, never set here,
    // stays IRO_CopyPen.
    ASSERT_EQ(collector->putref_DefaultDrawingAttributes(attributes.Get()), S_OK);
    Draw({{1, 1}, {9, 9}});
    const auto live = LiveInk(window.hwnd);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].color, 0x0000FF);
    EXPECT_FLOAT_EQ(live[0].widthInk, 526.0f);
    EXPECT_EQ(live[0].transparency, 128);
    EXPECT_EQ(live[0].rasterOperation, IRO_CopyPen);
}

TEST_F(CollectorFixture, WindowCannotChangeWhileEnabledAndDisabledCollectorHearsNothing) {
    WindowGuard other;
    // Changing the window while enabled gives E_UNEXPECTED, and pen input to a window with no
    // enabled collector returns S_FALSE; once disabled, the window can change, but nullptr is
    // rejected.
    EXPECT_EQ(collector->put_hWnd(other.hwnd), E_UNEXPECTED);
    EXPECT_EQ(SendPenInput(other.hwnd, {PenAction::Down, {1, 1}, false}), S_FALSE);
    ASSERT_EQ(collector->put_Enabled(VARIANT_FALSE), S_OK);
    EXPECT_EQ(SendPenInput(window.hwnd, {PenAction::Down, {1, 1}, false}), S_FALSE);
    EXPECT_EQ(collector->put_hWnd(other.hwnd), S_OK);
    EXPECT_EQ(collector->put_hWnd(nullptr), E_INVALIDARG);
}

TEST(InkRenderer, ConvertsThroughTheWindowsPixelsPerInch) {
    ComPtr<IInkCollector> collector;
    ASSERT_EQ(CoCreateInstance(CLSID_InkCollector, nullptr, CLSCTX_ALL, IID_IInkCollector, collector.PutVoid()), S_OK);
    ComPtr<IInkRenderer> renderer;
    ASSERT_EQ(collector->get_Renderer(renderer.Put()), S_OK);
    struct Case {
        int dpi;
        LONG ink;
        LONG pixel;
    };
    // 2540 ink units make one inch, so pixel = ink * dpi / 2540 rounded: 1000 * 96 / 2540 = 37.8
    // -> 38, and -1270 at 144 dpi gives -72.
    for (const Case c : {Case{96, 2540, 96}, Case{96, 1000, 38}, Case{120, 2540, 120}, Case{144, -1270, -72}}) {
        WindowGuard window(c.dpi);
        HDC hdc = GetDC(window.hwnd);
        LONG x = c.ink, y = c.ink;
        ASSERT_EQ(renderer->InkSpaceToPixel(hdc, &x, &y), S_OK);
        EXPECT_EQ(x, c.pixel) << c.dpi;
        Variant points;
        // The array holds x, y pairs, and both coordinates of each pair are converted.
        ASSERT_EQ(MakeInt32ArrayVariant({c.ink, 0, 0, c.ink}, &points), S_OK);
        ASSERT_EQ(renderer->InkSpaceToPixelFromPoints(hdc, &points), S_OK);
        std::vector<LONG> out;
        ReadInt32ArrayVariant(points.get(), out);
        EXPECT_EQ(out, (std::vector<LONG>{c.pixel, 0, 0, c.pixel}));
        ReleaseDC(window.hwnd, hdc);
    }
    LONG x = 1, y = 1;
    // A null device context is rejected.
    EXPECT_EQ(renderer->InkSpaceToPixel(nullptr, &x, &y), E_INVALIDARG);
}

TEST(InkObjects, CreateStrokeFromPairsAndBoundingBox) {
    ComPtr<IInkDisp> ink;
    ASSERT_EQ(CoCreateInstance(CLSID_InkDisp, nullptr, CLSCTX_ALL, IID_IInkDisp, ink.PutVoid()), S_OK);
    Variant data, description;
    // Flat x, y pairs: (100,200), (300,50), (150,400). GetPoints(1, -1) returns from point 1 to
    // the end, and the box spans x 100..300 and y 50..400.
    MakeInt32ArrayVariant({100, 200, 300, 50, 150, 400}, &data);
    ComPtr<IInkStrokeDisp> stroke;
    ASSERT_EQ(ink->CreateStroke(data.get(), description.get(), stroke.Put()), S_OK);
    Variant points;
    ASSERT_EQ(stroke->GetPoints(1, -1, &points), S_OK);
    std::vector<LONG> values;
    ReadInt32ArrayVariant(points.get(), values);
    EXPECT_EQ(values, (std::vector<LONG>{300, 50, 150, 400}));
    ComPtr<IInkRectangle> box;
    ASSERT_EQ(stroke->GetBoundingBox(IBBM_PointsOnly, box.Put()), S_OK);
    LONG top, left, bottom, right;
    // GetRectangle fills top, left, bottom, right in that order.
    box->GetRectangle(&top, &left, &bottom, &right);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 50);
    EXPECT_EQ(right, 300);
    EXPECT_EQ(bottom, 400);
    Variant odd;
    // Three values cannot form x, y pairs, so CreateStroke rejects them.
    MakeInt32ArrayVariant({1, 2, 3}, &odd);
    ComPtr<IInkStrokeDisp> bad;
    EXPECT_EQ(ink->CreateStroke(odd.get(), description.get(), bad.Put()), E_INVALIDARG);
    ASSERT_EQ(ink->DeleteStroke(stroke.Get()), S_OK);
    VARIANT_BOOL deleted = VARIANT_FALSE;
    // The deleted stroke object can still be queried: it reports Deleted, and asking for its ink
    // fails with E_FAIL.
    stroke->get_Deleted(&deleted);
    EXPECT_TRUE(deleted);
    ComPtr<IInkDisp> owner;
    EXPECT_EQ(stroke->get_Ink(owner.Put()), E_FAIL);
}

TEST(InkObjects, AttributesClampTransparencyAndRejectBadValues) {
    ComPtr<IInkDrawingAttributes> attributes;
    ASSERT_EQ(CoCreateInstance(CLSID_InkDrawingAttributes, nullptr, CLSCTX_ALL, IID_IInkDrawingAttributes,
                               attributes.PutVoid()),
              S_OK);
    // A transparency above 255 is clamped, while a negative width and raster operation 0 are
    // refused.
    attributes->put_Transparency(300);
    LONG t = 0;
    attributes->get_Transparency(&t);
    EXPECT_EQ(t, 255);
    EXPECT_EQ(attributes->put_Width(-1.0f), E_INVALIDARG);
    EXPECT_EQ(attributes->put_RasterOperation(static_cast<InkRasterOperation>(0)), E_INVALIDARG);
    EXPECT_EQ(attributes->put_RasterOperation(IRO_White), S_OK);
    ComPtr<IInkDrawingAttributes> copy;
    // The clone carries the raster operation set on the original.
    ASSERT_EQ(attributes->Clone(copy.Put()), S_OK);
    InkRasterOperation op = IRO_CopyPen;
    copy->get_RasterOperation(&op);
    EXPECT_EQ(op, IRO_White);
}

}  // namespace
