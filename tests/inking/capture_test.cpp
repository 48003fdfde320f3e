// Ink captures over real platform windows and collectors: pen attributes of
// the live ink, strokes and eraser trails handed over under the capture
// mutex, erase mode when the pen is turned over, and the live-ink rules.
#include <gtest/gtest.h>

#include "platform/ink/pen_input.h"
#include "platform/win/window.h"
#include "plugin/inking/capture.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/cursors.h"

using namespace scribova;

namespace {

// Owns a visible page-view window for the lifetime of a test, with a chosen DPI so width
// conversions can be checked. The window is destroyed when this object goes out of scope.
struct Window {
    win::HWND hwnd;
    explicit Window(int dpi = 96) : hwnd(win::CreateWindow("AVPageView", nullptr, win::TRUE, {0, 0, 640, 480})) {
        win::SetWindowDpi(hwnd, dpi);
    }
    ~Window() { win::DestroyWindow(hwnd); }
};

// Sends Down for the first point, Move for the rest, then Up at the last point. It then waits for
// ink input to go idle so the capture's state has settled before it is checked. The point list
// must not be empty, because back() is used for the Up.
void Draw(win::HWND hwnd, std::vector<win::POINT> pixels, bool inverted = false) {
    for (size_t i = 0; i < pixels.size(); ++i) {
        win::SendPenInput(hwnd, {i == 0 ? win::PenAction::Down : win::PenAction::Move, pixels[i], inverted});
    }
    win::SendPenInput(hwnd, {win::PenAction::Up, pixels.back(), inverted});
    win::WaitForInkIdle();
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are reset both here and in TearDown, so pen edits such as opacity and width
        // never leak between tests. The capture mutex is created before any capture needs it.
        ResetToInitialSettings();
        CreateCaptureMutexOnce();
    }
    void TearDown() override { ResetToInitialSettings(); }
    // Builds a capture for the pen's record and attaches it to the fixture window, recording a
    // test failure if Attach does not return S_OK. The caller owns the capture, and releasing it
    // stops collection.
    std::unique_ptr<CInkCapture> Attached(ASInt32 penId) {
        auto capture = std::make_unique<CInkCapture>(nullptr, PenOrZero(penId));
        EXPECT_EQ(capture->Attach(window.hwnd), win::S_OK);
        return capture;
    }
    // A fixture member, so it outlives every capture created as a local in a test body; those
    // locals are destroyed first.
    Window window;
};

TEST(PenWidthToInkUnits, FollowsThePixelsPerInchOfTheWindow) {
    struct Case {
        int dpi;
        ASInt32 width;
        float ink;
    };
    // At 96 px/in, 1 cm is 38 pixels: 2 px -> 52.6 -> 53, 20 px -> 526.3 -> 526.
    for (const Case c : {Case{96, 2, 53}, Case{96, 20, 526}, Case{96, 0, 0}, Case{120, 2, 43}, Case{192, 20, 263}}) {
        Window window(c.dpi);
        EXPECT_FLOAT_EQ(PenWidthToInkUnits(window.hwnd, c.width), c.ink) << c.dpi << " " << c.width;
    }
    // A handle whose window is already destroyed, and a null handle, both fall back to 25 ink
    // units whatever the width.
    win::HWND gone = win::CreateWindow("x", nullptr, win::TRUE);
    win::DestroyWindow(gone);
    EXPECT_FLOAT_EQ(PenWidthToInkUnits(gone, 2), 25.0f);
    EXPECT_FLOAT_EQ(PenWidthToInkUnits(nullptr, 20), 25.0f);
}

TEST_F(CaptureTest, LiveInkTakesThePensColourWidthAndOpacity) {
    struct Case {
        double opacity;
        win::LONG transparency;
    };
    // Transparency is (1 − opacity) × 255, rounded: 0.5 gives 127.5 → 128.
    for (const Case c : {Case{1.0, 0}, Case{0.5, 128}, Case{0.0, 255}}) {
        SetPenOpacity(kRedPen, c.opacity);
        auto capture = Attached(kRedPen);
        // Only Down and Move are sent, with no Up, so the stroke is still live ink when it is
        // inspected.
        win::SendPenInput(window.hwnd, {win::PenAction::Down, {10, 10}, false});
        win::SendPenInput(window.hwnd, {win::PenAction::Move, {20, 12}, false});
        win::WaitForInkIdle();
        const auto live = win::LiveInk(window.hwnd);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].transparency, c.transparency) << c.opacity;
        EXPECT_EQ(live[0].color, 0x0000FF);
        // The red pen is 2 pixels wide here, which is 53 ink units at 96 px/in, as in the table
        // above.
        EXPECT_FLOAT_EQ(live[0].widthInk, 53.0f);
        EXPECT_EQ(live[0].rasterOperation, win::IRO_CopyPen);
        EXPECT_FLOAT_EQ(capture->WidthInk(), 53.0f);
    }
}

TEST_F(CaptureTest, FinishedStrokeIsHandedOverInWindowPixels) {
    auto capture = Attached(kBlackPen);
    Draw(window.hwnd, {{10, 20}, {30, 25}, {50, 60}});
    // Pending strokes and the eraser trail are read only while the capture mutex is held, because
    // that is where they are handed over.
    CaptureLock lock;
    ASSERT_TRUE(lock.acquired());
    ASSERT_TRUE(capture->StrokeReady());
    ASSERT_EQ(capture->PendingStrokes().size(), 1u);
    // Points arrive exactly as sent, in window pixels, not converted to ink units.
    const WindowPoints& points = capture->PendingStrokes().front();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[0].y, 20);
    EXPECT_EQ(points[2].x, 50);
    EXPECT_EQ(points[2].y, 60);
    EXPECT_TRUE(capture->EraserTrail().empty());
}

// A user may finish a second stroke before the UI thread converts the
// first; both must reach the document.
TEST_F(CaptureTest, StrokesFinishedBeforeConversionAreAllKept) {
    auto capture = Attached(kBlackPen);
    Draw(window.hwnd, {{1, 1}, {5, 5}});
    Draw(window.hwnd, {{100, 100}, {120, 110}, {140, 90}});
    CaptureLock lock;
    // Two Draws with no conversion between them both stay queued, in order, with 2 and 3 points.
    ASSERT_EQ(capture->PendingStrokes().size(), 2u);
    EXPECT_EQ(capture->PendingStrokes()[0].size(), 2u);
    EXPECT_EQ(capture->PendingStrokes()[1].size(), 3u);
}

TEST_F(CaptureTest, TurningThePenOverErasesAndTurningBackRestoresThePen) {
    // Pooling off, so live ink does not remain after an Up; the emptiness check after the eraser
    // lifts depends on this.
    Settings().useInkPooling = false;
    auto capture = Attached(kBlackPen);
    // The eraser end: white live ink at the eraser's width while it moves.
    win::SendPenInput(window.hwnd, {win::PenAction::Down, {10, 10}, true});
    win::SendPenInput(window.hwnd, {win::PenAction::Move, {40, 10}, true});
    win::WaitForInkIdle();
    auto live = win::LiveInk(window.hwnd);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].rasterOperation, win::IRO_White);
    // The width follows the eraser pen: 20 px gives 526 ink units at 96 px/in, even though the
    // black pen is attached.
    EXPECT_FLOAT_EQ(live[0].widthInk, 526.0f);  // pen 8 is 20 pixels wide
    win::SendPenInput(window.hwnd, {win::PenAction::Up, {40, 10}, true});
    win::WaitForInkIdle();
    // Erase mode stays on after the Up and is only left when the tip comes down.
    EXPECT_TRUE(capture->InEraseMode());
    EXPECT_TRUE(win::LiveInk(window.hwnd).empty());  // the eraser line vanishes
    {
        CaptureLock lock;
        // The trail holds both eraser points, ending at x 40, and the eraser pass queues no
        // stroke.
        ASSERT_EQ(capture->EraserTrail().size(), 2u);
        EXPECT_EQ(capture->EraserTrail()[1].x, 40);
        EXPECT_TRUE(capture->PendingStrokes().empty());
    }
    // Back to the tip: copy-pen at the pen's width.
    win::SendPenInput(window.hwnd, {win::PenAction::Down, {10, 50}, false});
    win::SendPenInput(window.hwnd, {win::PenAction::Move, {30, 50}, false});
    win::WaitForInkIdle();
    live = win::LiveInk(window.hwnd);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].rasterOperation, win::IRO_CopyPen);
    EXPECT_FLOAT_EQ(live[0].widthInk, 53.0f);
    // Erase mode ends as soon as the tip's Down arrives, before the stroke is finished.
    EXPECT_FALSE(capture->InEraseMode());
    win::SendPenInput(window.hwnd, {win::PenAction::Up, {30, 50}, false});
    win::WaitForInkIdle();
    CaptureLock lock;
    // Only the tip stroke is queued; the earlier eraser pass added none.
    EXPECT_EQ(capture->PendingStrokes().size(), 1u);
}

TEST_F(CaptureTest, EraserPenRecordsItsTrailWithTheTip) {
    // With the eraser pen, even tip input goes to the trail, so no stroke is queued and
    // StrokeReady stays false.
    auto capture = Attached(kEraserPen);
    Draw(window.hwnd, {{5, 5}, {6, 7}, {8, 9}});
    CaptureLock lock;
    EXPECT_EQ(capture->EraserTrail().size(), 3u);
    EXPECT_TRUE(capture->PendingStrokes().empty());
    EXPECT_FALSE(capture->StrokeReady());
}

TEST_F(CaptureTest, LiveInkStaysWhilePoolingExceptHighlightAnnotations) {
    struct Case {
        bool pooling;
        bool highlightAnnots;
        ASInt32 pen;
        size_t liveAfterStroke;
    };
    // Live ink stays after a stroke only when pooling is on, unless the pen is a highlighter while
    // highlight annotations are on.
    const Case cases[] = {
        {false, true, kBlackPen, 0},
        {true, true, kBlackPen, 1},
        {true, true, kYellowHighlighter, 0},
        {true, false, kYellowHighlighter, 1},
    };
    for (const Case& c : cases) {
        Settings().useInkPooling = c.pooling;
        Settings().useHighlightAnnots = c.highlightAnnots;
        auto capture = Attached(c.pen);
        Draw(window.hwnd, {{10, 10}, {60, 10}});
        EXPECT_EQ(win::LiveInk(window.hwnd).size(), c.liveAfterStroke)
            << "pooling " << c.pooling << " highlight annots " << c.highlightAnnots << " pen " << c.pen;
        CaptureLock lock;
        // Whatever happens to the live ink, the finished stroke is queued for conversion.
        EXPECT_EQ(capture->PendingStrokes().size(), 1u);  // handed over either way
    }
}

TEST_F(CaptureTest, PooledLiveInkGoesWhenAsked) {
    Settings().useInkPooling = true;
    auto capture = Attached(kBlackPen);
    Draw(window.hwnd, {{10, 10}, {60, 10}});
    Draw(window.hwnd, {{10, 30}, {60, 30}});
    // Both pooled strokes remain on screen until DeleteLiveInk removes them together.
    EXPECT_EQ(win::LiveInk(window.hwnd).size(), 2u);
    capture->DeleteLiveInk();
    EXPECT_TRUE(win::LiveInk(window.hwnd).empty());
}

TEST_F(CaptureTest, DestroyingTheCaptureStopsCollection) {
    auto capture = Attached(kBlackPen);
    EXPECT_EQ(win::SendPenInput(window.hwnd, {win::PenAction::Down, {1, 1}, false}), win::S_OK);
    capture.reset();
    // Once the capture is destroyed, the window's input is no longer collected and the send
    // answers S_FALSE.
    EXPECT_EQ(win::SendPenInput(window.hwnd, {win::PenAction::Move, {2, 2}, false}), win::S_FALSE);
}

TEST_F(CaptureTest, AttachFailsOnAnInvalidWindow) {
    // Created and destroyed at once, leaving a handle to a window that no longer exists.
    win::HWND gone = win::CreateWindow("AVPageView", nullptr, win::TRUE);
    win::DestroyWindow(gone);
    CInkCapture capture(nullptr, PenOrZero(kBlackPen));
    EXPECT_TRUE(win::FAILED(capture.Attach(gone)));
}

TEST_F(CaptureTest, SinkAnswersItsInterfacesAndForwardsIMarshal) {
    auto capture = Attached(kBlackPen);
    // A reference into the capture, valid only while the capture lives.
    CMyInkEvents& sink = capture->Sink();
    void* object = nullptr;
    // Each of these three interfaces is answered with the sink itself, seen through its IDispatch
    // base.
    for (const win::IID& iid : {win::IID_IUnknown, win::IID_IDispatch, win::DIID__IInkCollectorEvents}) {
        ASSERT_EQ(sink.QueryInterface(iid, &object), win::S_OK);
        EXPECT_EQ(object, static_cast<win::IDispatch*>(&sink));
    }
    // IMarshal comes back as a different object that carries its own reference, so it is released
    // here.
    ASSERT_EQ(sink.QueryInterface(win::IID_IMarshal, &object), win::S_OK);
    EXPECT_NE(object, nullptr);
    static_cast<win::IMarshal*>(object)->Release();
    EXPECT_EQ(sink.QueryInterface(win::IID_IConnectionPoint, &object), win::E_NOINTERFACE);
    EXPECT_EQ(sink.QueryInterface(win::IID_IDispatch, nullptr), win::E_POINTER);
    // Both calls return 1: the count does not move with AddRef or Release.
    EXPECT_EQ(sink.AddRef(), 1u);
    EXPECT_EQ(sink.Release(), 1u);
    win::DISPPARAMS none;
    // Every listed dispatch id, including 99, is answered S_OK with an empty parameter block.
    for (win::DISPID id : {4, 12, 25, 27, 33, 99})
        EXPECT_EQ(sink.Invoke(id, win::IID_NULL, 0, win::DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), win::S_OK);
    EXPECT_EQ(sink.GetTypeInfoCount(nullptr), win::E_NOTIMPL);
}

TEST(InkingCursor, ChoiceFollowsWidthAndDarkness) {
    struct Case {
        ASUns32 color;
        ASInt32 width;
        std::optional<std::uint32_t> cursor;
    };
    const Case cases[] = {
        {MakeColor(8, 8, 8), 2, 1035},          // black pen, thin: outline
        {MakeColor(255, 255, 0), 20, std::nullopt},  // yellow highlighter: wide and dark
        {MakeColor(200, 200, 200), 20, std::nullopt},  // the eraser (grey 200): 55 from white
        {MakeColor(255, 255, 255), 20, 1048},   // white pen: never dark
        {MakeColor(230, 230, 230), 20, 1048},   // 25 from white: still light
        {MakeColor(225, 225, 225), 20, std::nullopt},  // 30 from white: dark
        {MakeColor(0, 0, 0), 3, 1035},          // dark but thin
        {MakeColor(255, 255, 255), -1, 1045},   // negative width: the widest
    };
    // A wide, dark pen gets no cursor; grey 225 or darker (30 or more from white) counts as dark.
    // Otherwise the id follows the width: white at 20 gives 1048 like 19 and 21, and −1 gives 1045
    // like 28 and up.
    for (const Case& c : cases) {
        PenRecord pen;
        pen.color = c.color;
        pen.width = c.width;
        EXPECT_EQ(CursorForPen(pen), c.cursor) << std::hex << c.color << std::dec << " w" << c.width;
    }
    // Ids do not rise steadily with width (11 → 1043, 12 → 1042), so each band is sampled at its
    // edges.
    const std::pair<ASInt32, std::uint32_t> widths[] = {{0, 1035},  {4, 1035},  {5, 1036},  {6, 1037},  {10, 1041},
                                                        {11, 1043}, {12, 1042}, {13, 1042}, {14, 1044}, {16, 1047},
                                                        {18, 1047}, {19, 1048}, {21, 1048}, {22, 1046}, {25, 1049},
                                                        {27, 1049}, {28, 1045}, {500, 1045}};
    for (auto [width, id] : widths) EXPECT_EQ(WidthCursorId(width), id) << width;
}

}  // namespace
