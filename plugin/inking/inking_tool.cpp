/*
 * Keeps one state record for the inking tool: the selected pen, the list of ink captures and the
 * registered tool record. The pen commands and the tool's host callbacks all work on that record.
 * Selecting a pen stores its id and activates the tool. Activation builds a capture for the active
 * document view and attaches it to that view's page view window. After that, each adjust-cursor
 * callback converts finished strokes and applies eraser trails for every capture under the capture
 * lock. Deactivation and reset write the ink pool before they drop captures.
 */
#include "plugin/inking/inking_tool.h"

#include <algorithm>
#include <cstring>

#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "plugin/host/binding.h"
#include "plugin/inking/capture_mutex.h"
#include "plugin/inking/inking_commands.h"
#include "plugin/inking/cursors.h"
#include "plugin/inking/enabled_tests.h"
#include "plugin/inking/eraser.h"
#include "plugin/inking/ink_notifications.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/resources/resource_ids.h"

namespace scribova {

namespace {

// SelectPen refuses hosts with a lower major version and shows a note instead.
constexpr ASInt32 kFirstInkingHostMajor = 6;
constexpr int kWindowTextLimit = 256;

struct ToolState {
    ASInt32 currentPenId = 0;
    std::vector<std::unique_ptr<CInkCapture>> captures;
    AVToolRec tool{};
    // Set once RegisterInkingTool has run, so a second call registers nothing.
    bool registered = false;
    win::HCURSOR toolCursor = nullptr;  // loaded: the tool is ready
    bool widthCursorShown = false;      // the last cursor set was a width cursor
};

ToolState& State() {
    static ToolState state;
    return state;
}

ASAtom InkingToolAtom() { return ASAtomFromString(kInkingToolType); }

bool IsInkingToolActive() {
    AVTool active = AVAppGetActiveTool();
    return active != nullptr && AVToolGetType(active) == InkingToolAtom();
}

// Removes the capture of docView from the list, destroying it.
void EraseCaptureOf(AVDoc docView) {
    auto& list = State().captures;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [docView](const std::unique_ptr<CInkCapture>& c) { return c->DocView() == docView; }),
               list.end());
}

win::HWND DocViewWindow(AVDoc docView) {
    AVWindow window = AVDocGetAVWindow(docView);
    return window ? static_cast<win::HWND>(WinAVWindowGetHWND(window)) : nullptr;
}

// A pen without a width cursor keeps the cursor the host shows; when the
// pen before it had one, the host's arrow is put back, so that the outline
// of a pen no longer in use does not stay.
void ShowCursorOfCurrentPen() {
    ToolState& state = State();
    const PenRecord* pen = FindPen(state.currentPenId);
    // An id without a pen record leaves the cursor as it is.
    if (!pen) return;
    const auto id = CursorForPen(*pen);
    if (!id) {
        // Only the first cursor call after a width cursor puts the arrow back; later calls leave
        // the host's cursor alone.
        if (!state.widthCursorShown) return;
        state.widthCursorShown = false;
        if (win::HCURSOR arrow = win::LoadCursor(nullptr, win::IDC_ARROW))
            AVSysSetCursor(reinterpret_cast<AVCursor>(arrow));
        return;
    }
    win::HCURSOR cursor = win::LoadCursor(ModuleInstance(), *id);
    if (!cursor) return;
    AVSysSetCursor(reinterpret_cast<AVCursor>(cursor));
    state.widthCursorShown = true;
}

// Converts the strokes the capture finished since the last call.
void ConvertPendingStrokes(CInkCapture& capture) {
    // Checked before the lock is taken, so cursor calls with nothing pending do not touch the
    // lock.
    if (!capture.StrokeReady()) return;
    CaptureLock lock;
    if (!lock.acquired()) return;  // handled by a later call
    // The flag is cleared and the queue taken under the same lock, so a stroke finished after this
    // sets the flag again and a later call converts it.
    capture.ClearStrokeReady();
    std::deque<WindowPoints> strokes;
    // Swapping empties the capture's queue and moves its strokes into a local copy.
    strokes.swap(capture.PendingStrokes());
    // Without a document view, the strokes already taken are discarded.
    if (!capture.DocView()) return;
    AVPageView pageView = AVDocGetPageView(capture.DocView());
    for (const WindowPoints& points : strokes) {
        // A stroke belongs to the page it starts on, wherever it ends.
        const ASInt32 page = points.empty() ? AVPageViewGetPageNum(pageView) : PageUnderPoint(pageView, points.front());
        // For example, a stroke that starts on page 3 and ends on page 4 is recorded and converted
        // for page 3.
        capture.SetPageNumber(page);
        DURING
            ConvertStroke(pageView, page, capture.PenId(), points);
        HANDLER
            // A stroke the host refused is dropped; the others still go in.
        END_HANDLER
    }
}

// Erases along the eraser trails the capture collected since the last call.
void ApplyEraserTrail(CInkCapture& capture) {
    CaptureLock lock;
    if (!lock.acquired()) return;
    const std::vector<WindowPoints> trails = capture.TakeEraserTrails();
    if (trails.empty() || !capture.DocView()) return;
    AVPageView pageView = AVDocGetPageView(capture.DocView());
    AVPageViewSuspendOffscreenDrawing(pageView);
    DURING
        FlushInkPool();
        for (const WindowPoints& trail : trails) EraseAlongTrail(pageView, trail, PenOrZero(kEraserPen).width);
    HANDLER
    END_HANDLER
    AVPageViewResumeOffscreenDrawing(pageView);
}

}  // namespace

ASInt32 CurrentPenId() { return State().currentPenId; }

const std::vector<std::unique_ptr<CInkCapture>>& CaptureList() { return State().captures; }

CInkCapture* FindCapture(AVDoc docView) {
    for (const auto& c : State().captures)
        if (c->DocView() == docView) return c.get();
    return nullptr;
}

win::HWND FindPageViewWindow(win::HWND documentWindow) {
    if (!win::IsWindow(documentWindow)) return nullptr;
    for (const win::WindowInfo& child : win::DescribeWindows(documentWindow)) {
        if (child.parent != documentWindow) continue;  // direct children, in order
        if (!win::IsWindowVisible(child.hwnd)) continue;
        char text[kWindowTextLimit] = {};
        win::GetWindowText(child.hwnd, text, kWindowTextLimit);
        if (std::strcmp(text, kPageViewWindowText) == 0) return child.hwnd;
        if (win::HWND below = FindPageViewWindow(child.hwnd)) return below;
    }
    return nullptr;
}

// ---- Commands ----------------------------------------------------------------------------------

void SelectPen(void* penIdData) {
    // No pen change while the host is modal.
    if (AVAppIsModal()) return;
    ASInt32 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    if (major < kFirstInkingHostMajor) {
        AVAlertNote(kOldHostMessage);
        return;
    }
    // The pen id travels in the client data pointer; ActivateInkingTool reads it back to build the
    // next capture.
    State().currentPenId = static_cast<ASInt32>(reinterpret_cast<std::intptr_t>(penIdData));
    // One tool record serves every pen; only the stored id tells the pens apart.
    AVAppSetActiveTool(&State().tool, true);
}

ASBool IsPenMarked(void* penIdData) {
    const auto penId = static_cast<ASInt32>(reinterpret_cast<std::intptr_t>(penIdData));
    if (!IsInkingToolActive()) return false;
    AVDoc active = AVAppGetActiveDoc();
    if (!active) return false;
    if (const CInkCapture* capture = FindCapture(active)) return capture->PenId() == penId;
    // When the active document has no capture, only the black pen shows as marked.
    return penId == kBlackPen;
}

void RegisterInkingTool() {
    ToolState& state = State();
    if (state.registered) return;
    ExtensionID self = Extension();
    AVToolRec& tool = state.tool;
    tool = {};
    tool.size = sizeof(AVToolRec);
    tool.activate = ASCallbackCreate(self, ToGenericProc(&ActivateInkingTool));
    tool.deactivate = ASCallbackCreate(self, ToGenericProc(&DeactivateInkingTool));
    tool.getType = ASCallbackCreate(self, ToGenericProc(&InkingToolType));
    tool.computeEnabled = ASCallbackCreate(self, ToGenericProc(&IsInkingEnabled));
    tool.computeEnabledData = nullptr;
    tool.adjustCursor = ASCallbackCreate(self, ToGenericProc(&AdjustInkingCursor));
    tool.reset = ASCallbackCreate(self, ToGenericProc(&ClearCaptureList));
    // If the cursor fails to load, toolCursor stays null and AdjustInkingCursor declines every
    // call.
    state.toolCursor = win::LoadCursor(ModuleInstance(), kCursorInkingTool);
    AVAppRegisterTool(&tool);
    state.registered = true;
}

// Unlike ClearCaptureList, this writes nothing from the ink pool first.
void DestroyAllCaptures() { State().captures.clear(); }

void OnDocViewWillClose(AVDoc docView, void*) { DestroyCaptureOf(docView); }

void DestroyCaptureOf(AVDoc docView) { EraseCaptureOf(docView); }

// This definition takes the place of the weak declaration the ink pool links against.
void DeleteLiveInkOfAllCaptures() {
    for (const auto& c : State().captures) c->DeleteLiveInk();
}

// ---- Tool callbacks ---------------------------------------------------------------------------

ASBool ActivateInkingTool(AVTool, ASBool) {
    AVDoc docView = AVAppGetActiveDoc();
    if (!docView) return false;
    const win::HWND pageViewWindow = FindPageViewWindow(DocViewWindow(docView));
    // Without a page view window no capture is made and activation fails.
    if (!win::IsWindow(pageViewWindow)) return false;
    auto capture = std::make_unique<CInkCapture>(docView, PenOrZero(State().currentPenId));
    if (win::FAILED(capture->Attach(pageViewWindow))) return false;  // destroyed here, nothing left behind
    // The older capture of the same view is removed only after the new one has attached, so a
    // failed activation leaves it in place.
    EraseCaptureOf(docView);
    State().captures.push_back(std::move(capture));
    return true;
}

void DeactivateInkingTool(AVTool) {
    // Pooled ink is written even when there is no active document.
    FlushInkPool();
    AVDoc docView = AVAppGetActiveDoc();
    if (!docView) return;
    EraseCaptureOf(docView);
    if (AVPageView pageView = AVDocGetPageView(docView)) AVPageViewDrawNow(pageView);
}

ASAtom InkingToolType(AVTool) { return InkingToolAtom(); }

ASBool AdjustInkingCursor(AVTool, AVPageView, AVDevCoord, AVDevCoord) {
    // Returns false until the tool cursor has loaded, leaving the cursor to the host.
    if (!State().toolCursor) return false;
    ShowCursorOfCurrentPen();
    // Each cursor call also polls every capture, first for finished strokes and then for eraser
    // trails.
    for (const auto& capture : State().captures) {
        ConvertPendingStrokes(*capture);
        ApplyEraserTrail(*capture);
    }
    return true;
}

void ClearCaptureList(AVTool) {
    FlushInkPool();
    State().captures.clear();
}

}  // namespace scribova
