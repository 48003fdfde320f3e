// The ink collector: takes pen input for one window, keeps what is written as
// live ink, and raises its events on a thread of its own.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/com/connection_point.h"
#include "platform/ink/ink.h"
#include "platform/ink/objects.h"
#include "platform/ink/pen_input.h"
#include "platform/win/window.h"

namespace win {

namespace {

using inkimpl::Cursor;
using inkimpl::DrawingAttributes;
using inkimpl::Ink;
using inkimpl::Renderer;
using inkimpl::Stroke;

// Every packet is given this same pressure value.
constexpr LONG kPenPressure = 512;
// Moves waiting in the queue are delivered together, as a tablet does.
constexpr size_t kMaxPacketsPerEvent = 16;

class Collector;

// Every collector alive, so that input and idle waits can find them.
struct CollectorRegistry {
    std::mutex mutex;
    std::vector<Collector*> all;
};
CollectorRegistry& Registry() {
    static CollectorRegistry* registry = new CollectorRegistry;  // outlives static destruction order
    return *registry;
}

class ComReference;

// A collector starts with one reference, joins the registry in its constructor and leaves it in
// its destructor; its own count, not the connection point's, decides when it is deleted. Property
// calls lock mutex_, while the input queue and thread state lock queueMutex_. Only the event
// thread touches stroke_ and cursor_.
class Collector final : public IInkCollector, public IConnectionPointContainer {
public:
    // The connection point forwards its references to this object, so sinks holding the point keep
    // the collector alive.
    Collector() : point_(this, DIID__IInkCollectorEvents) {
        defaults_ = DrawingAttributes::Create();
        renderer_ = Renderer::Create();
        ink_ = Ink::Create();
        penCursor_ = Cursor::Create(1, false);
        eraserCursor_ = Cursor::Create(2, true);
        // Only the Stroke event is wanted until a caller changes the interest.
        interest_[ICEI_Stroke] = true;
        std::lock_guard lock(Registry().mutex);
        // Registration happens even when a Create above failed; Complete then reports the object
        // unusable.
        Registry().all.push_back(this);
    }

    // Checked by the factory, which drops the collector when any sub-object could not be created.
    bool Complete() const { return defaults_ && renderer_ && ink_ && penCursor_ && eraserCursor_; }

    // ---- IUnknown / IDispatch ----
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown and IDispatch both resolve to the IInkCollector face, keeping a single IUnknown
        // identity.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IInkCollector) {
            *object = static_cast<IInkCollector*>(this);
        } else if (iid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The Release that reaches zero deletes the object, running the private destructor.
        const ULONG remaining = --refs_;
        if (remaining == 0) delete this;
        return remaining;
    }
    // A reference for the registry's users; fails once the collector is going away.
    bool TryAddRef() {
        // Counts up only from a nonzero value: once the count hits 0 the destructor may be
        // running, and a new reference would then point at a dying object. compare_exchange_weak
        // reloads current on failure, so the loop retries with the fresh value.
        ULONG current = refs_.load();
        while (current != 0) {
            if (refs_.compare_exchange_weak(current, current + 1)) return true;
        }
        return false;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    // ---- IConnectionPointContainer ----
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // Only the collector's event interface has a connection point.
        if (iid != DIID__IInkCollectorEvents) return CONNECT_E_NOCONNECTION;
        point_.AddRef();
        *point = &point_;
        return S_OK;
    }

    // ---- IInkCollector ----
    HRESULT get_hWnd(HWND* window) override {
        if (!window) return E_POINTER;
        std::lock_guard lock(mutex_);
        *window = hwnd_;
        return S_OK;
    }
    HRESULT put_hWnd(HWND window) override {
        // A valid window is still refused while the collector is enabled, because the event thread
        // reads hwnd_ for its conversions.
        if (!IsWindow(window)) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        if (enabled_) return E_UNEXPECTED;
        hwnd_ = window;
        return S_OK;
    }
    HRESULT get_Enabled(VARIANT_BOOL* enabled) override {
        if (!enabled) return E_POINTER;
        std::lock_guard lock(mutex_);
        *enabled = enabled_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Any nonzero value, not only VARIANT_TRUE, enables the collector.
    HRESULT put_Enabled(VARIANT_BOOL enabled) override { return enabled ? Enable() : Disable(); }
    HRESULT get_DefaultDrawingAttributes(IInkDrawingAttributes** attributes) override {
        if (!attributes) return E_POINTER;
        std::lock_guard lock(mutex_);
        defaults_->AddRef();
        *attributes = defaults_.Get();
        return S_OK;
    }
    HRESULT putref_DefaultDrawingAttributes(IInkDrawingAttributes* attributes) override {
        if (!attributes) return E_INVALIDARG;
        // A new object is built from the values read, so later changes to the caller's object do
        // not reach new strokes.
        auto copy = DrawingAttributes::Create(inkimpl::ReadAttributes(attributes));
        if (!copy) return E_OUTOFMEMORY;
        std::lock_guard lock(mutex_);
        defaults_ = copy;
        return S_OK;
    }
    HRESULT get_Renderer(IInkRenderer** renderer) override {
        if (!renderer) return E_POINTER;
        // renderer_ and ink_ are set once in the constructor and never reassigned, so no lock is
        // taken.
        renderer_->AddRef();
        *renderer = renderer_.Get();
        return S_OK;
    }
    HRESULT get_Ink(IInkDisp** ink) override {
        if (!ink) return E_POINTER;
        ink_->AddRef();
        *ink = ink_.Get();
        return S_OK;
    }
    HRESULT GetEventInterest(InkCollectorEventInterest event, VARIANT_BOOL* listen) override {
        if (!listen) return E_POINTER;
        // ICEI_AllEvents is rejected here because it has no entry of its own in interest_.
        if (event < 0 || event >= ICEI_AllEvents) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        *listen = interest_[event] ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT SetEventInterest(InkCollectorEventInterest event, VARIANT_BOOL listen) override {
        std::lock_guard lock(mutex_);
        // ICEI_AllEvents sets every entry at once; after this branch, only values below it reach
        // the single-entry write.
        if (event == ICEI_AllEvents) {
            std::fill(std::begin(interest_), std::end(interest_), listen != VARIANT_FALSE);
            return S_OK;
        }
        if (event < 0 || event > ICEI_AllEvents) return E_INVALIDARG;
        interest_[event] = listen != VARIANT_FALSE;
        return S_OK;
    }

    // ---- Platform side ----
    HWND Window() {
        std::lock_guard lock(mutex_);
        return hwnd_;
    }
    bool IsEnabled() {
        std::lock_guard lock(mutex_);
        return enabled_;
    }
    ULONG EnabledOrder() {
        std::lock_guard lock(mutex_);
        return enabledOrder_;
    }
    void Enqueue(const PenInput& input) {
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(input);
        }
        queueChanged_.notify_all();
    }
    // Returns once the queue is empty and no event is being raised.
    void WaitIdle() {
        // The event thread returns at once, since waiting on itself would never end.
        if (std::this_thread::get_id() == threadId_) return;  // a sink waiting on its own thread
        std::unique_lock lock(queueMutex_);
        // Also returns when the thread is not running, so a collector that was never enabled, or
        // has been disabled, does not block the caller.
        queueChanged_.wait(lock, [this] { return (queue_.empty() && !busy_) || !running_; });
    }
    std::vector<LiveInkStroke> Live() {
        std::vector<LiveInkStroke> out;
        const HWND window = Window();
        // Without a device context, the ink coordinates are reported unconverted.
        HDC hdc = GetDC(window);
        for (const auto& stroke : ink_->Items()) {
            LiveInkStroke live;
            const auto values = inkimpl::ReadAttributes(stroke->Attributes().Get());
            live.color = values.color;
            live.widthInk = values.width;
            live.transparency = values.transparency;
            live.rasterOperation = values.rasterOperation;
            const auto points = stroke->Points();
            // Points are x, y pairs; a trailing unpaired value is skipped.
            for (size_t i = 0; i + 1 < points.size(); i += 2) {
                LONG x = points[i], y = points[i + 1];
                if (hdc) renderer_->InkSpaceToPixel(hdc, &x, &y);
                live.pixels.push_back({x, y});
            }
            out.push_back(std::move(live));
        }
        if (hdc) ReleaseDC(window, hdc);
        return out;
    }

private:
    ~Collector() {
        {
            std::lock_guard lock(Registry().mutex);
            auto& all = Registry().all;
            // Removed from the registry before Disable, so input routing stops finding it while
            // the thread shuts down.
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
        }
        Disable();
        // The sinks' references are dropped only after the thread has stopped, so no event can
        // reach a sink afterwards.
        point_.DisconnectAll();
    }

    HRESULT Enable() {
        // A process-wide counter gives each Enable a larger order, so ListeningCollector picks the
        // most recently enabled collector on a window.
        static std::atomic<ULONG> order{0};
        {
            std::lock_guard lock(mutex_);
            if (enabled_) return S_OK;
            if (!IsWindow(hwnd_)) return E_INVALIDARG;
            enabled_ = true;
            enabledOrder_ = ++order;
        }
        {
            std::lock_guard lock(queueMutex_);
            // running_ is set before the thread starts, so its first wait does not see a stopped
            // loop and exit.
            running_ = true;
        }
        // The thread captures this without a reference; Disable, which the destructor calls, joins
        // it before the members go away.
        thread_ = std::thread([this] { EventLoop(); });
        return S_OK;
    }

    HRESULT Disable() {
        {
            std::lock_guard lock(mutex_);
            if (!enabled_) return S_OK;
            enabled_ = false;
        }
        {
            std::lock_guard lock(queueMutex_);
            running_ = false;
            queue_.clear();  // input not yet handled is dropped with the collector's interest in it
        }
        // Wakes the event thread so it exits, and wakes any WaitIdle caller.
        queueChanged_.notify_all();
        if (thread_.joinable()) {
            // A Disable called from a sink on the event thread cannot join its own thread, so the
            // thread is detached and leaves its loop once the current batch returns.
            if (std::this_thread::get_id() == thread_.get_id()) thread_.detach();
            else thread_.join();
        }
        return S_OK;
    }

    // ---- Event thread ----
    void EventLoop() {
        // Recorded for WaitIdle's check; atomic because other threads read it.
        threadId_ = std::this_thread::get_id();
        std::unique_lock lock(queueMutex_);
        for (;;) {
            queueChanged_.wait(lock, [this] { return !queue_.empty() || !running_; });
            if (!running_) break;
            std::vector<PenInput> batch = TakeBatch();
            // busy_ marks a batch taken off the queue but not yet handled, so WaitIdle cannot
            // return between the two.
            busy_ = true;
            // Handled unlocked, so sinks can enqueue input or call WaitIdle without deadlocking.
            lock.unlock();
            Handle(batch);
            lock.lock();
            busy_ = false;
            queueChanged_.notify_all();
        }
        // Reset on exit as well, so a WaitIdle blocked on busy_ is released.
        busy_ = false;
        queueChanged_.notify_all();
    }

    // The front input, with the moves queued right behind a move.
    std::vector<PenInput> TakeBatch() {
        std::vector<PenInput> batch{queue_.front()};
        queue_.pop_front();
        // Example: a queue of Move, Move, Move, Up gives a batch of three moves and leaves the Up.
        // A Down or Up is always alone, a switch between pen and eraser ends the batch, and no
        // batch exceeds kMaxPacketsPerEvent.
        while (batch.front().action == PenAction::Move && !queue_.empty() && queue_.front().action == PenAction::Move &&
               queue_.front().inverted == batch.front().inverted && batch.size() < kMaxPacketsPerEvent) {
            batch.push_back(queue_.front());
            queue_.pop_front();
        }
        return batch;
    }

    void Handle(const std::vector<PenInput>& batch) {
        switch (batch.front().action) {
            case PenAction::Down: BeginStroke(batch.front()); break;
            case PenAction::Move: ContinueStroke(batch); break;
            case PenAction::Up: EndStroke(batch.front()); break;
        }
    }

    bool Interested(InkCollectorEventInterest event) {
        std::lock_guard lock(mutex_);
        return interest_[event];
    }

    // Pixel positions to packets (x, y in ink units, pressure).
    std::vector<LONG> ToPackets(const std::vector<PenInput>& inputs) {
        std::vector<LONG> packets;
        const HWND window = Window();
        HDC hdc = GetDC(window);
        for (const PenInput& in : inputs) {
            LONG x = in.pixel.x, y = in.pixel.y;
            // PixelToInkSpace is used when a device context exists and the call succeeds;
            // otherwise ScaleRounded with kInkUnitsPerInch and 96 converts without one.
            if (!hdc || FAILED(renderer_->PixelToInkSpace(hdc, &x, &y))) {
                x = inkimpl::ScaleRounded(x, kInkUnitsPerInch, 96);
                y = inkimpl::ScaleRounded(y, kInkUnitsPerInch, 96);
            }
            // Three values per input, so two inputs give six LONGs.
            packets.insert(packets.end(), {x, y, kPenPressure});
        }
        if (hdc) ReleaseDC(window, hdc);
        return packets;
    }

    void BeginStroke(const PenInput& input) {
        // EndStroke raises the Stroke event for the unclosed stroke before the new one starts.
        if (stroke_) EndStroke(input);  // a down without an up closes the stroke before it
        // An inverted pen writes with the eraser cursor.
        cursor_ = input.inverted ? eraserCursor_ : penCursor_;
        ComPtr<IInkDrawingAttributes> own;
        // A cursor's own attributes take precedence; when it has none, the defaults are cloned
        // under mutex_, because putref can replace them at any time.
        cursor_->get_DrawingAttributes(own.Put());
        ComPtr<IInkDrawingAttributes> attributes;
        {
            std::lock_guard lock(mutex_);
            (own ? own : ComPtr<IInkDrawingAttributes>(defaults_.Get()))->Clone(attributes.Put());
        }
        // Each stroke gets a clone, so later changes to the defaults do not alter strokes already
        // written.
        stroke_ = ink_->NewStroke(attributes);
        if (!stroke_) return;
        if (Interested(ICEI_CursorDown)) {
            // The VARIANTs borrow cursor_ and stroke_ without AddRef and are never cleared, so
            // they add no references.
            std::vector<VARIANT> args(2);
            args[0].vt = VT_DISPATCH;
            args[0].pdispVal = cursor_.Get();
            args[1].vt = VT_DISPATCH;
            args[1].pdispVal = stroke_.Get();
            point_.Raise(DISPID_ICECursorDown, args);
        }
        // The down point becomes the stroke's first packet and may raise NewPackets.
        ContinueStroke({input});
    }

    void ContinueStroke(const std::vector<PenInput>& inputs) {
        if (!stroke_) return;  // the pen moves in the air
        const std::vector<LONG> packets = ToPackets(inputs);
        // The count passed is the number of inputs, not of values; packets holds three values per
        // input.
        stroke_->AppendPackets(packets.data(), inputs.size());
        if (!Interested(ICEI_NewPackets)) return;
        // Owns the array, which is freed when data leaves scope, after every sink has returned.
        Variant data;
        if (FAILED(MakeInt32ArrayVariant(packets, &data))) return;
        std::vector<VARIANT> args(4);
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = cursor_.Get();
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = stroke_.Get();
        args[2].vt = VT_I4;
        args[2].lVal = static_cast<LONG>(inputs.size());
        // Passed by reference, so sinks read the array through this one variant;
        // ReadInt32ArrayVariant accepts this form.
        args[3].vt = VT_BYREF | VT_VARIANT;
        args[3].pvarVal = &data.get();
        point_.Raise(DISPID_ICENewPackets, args);
    }

    void EndStroke(const PenInput&) {
        if (!stroke_) return;
        // Moving clears stroke_ first, so moves after an Up are dropped even when no one listens
        // to Stroke.
        ComPtr<Stroke> stroke = std::move(stroke_);
        if (!Interested(ICEI_Stroke)) return;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args(3);
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = cursor_.Get();
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = stroke.Get();
        args[2].vt = VT_BYREF | VT_BOOL;
        // A sink cancels the stroke by setting this through the byref argument.
        args[2].pboolVal = &cancel;
        point_.Raise(DISPID_ICEStroke, args);
        // The cancelled stroke is deleted from ink_ only after every sink has run.
        if (cancel != VARIANT_FALSE) ink_->DeleteStroke(stroke.Get());
    }

    // Starts at 1 for the creator; CreateCollector adopts that reference with Attach.
    std::atomic<ULONG> refs_{1};
    EventConnectionPoint point_;

    std::mutex mutex_;  // the properties below
    HWND hwnd_ = nullptr;
    bool enabled_ = false;
    ULONG enabledOrder_ = 0;
    // One flag per event value below ICEI_AllEvents.
    bool interest_[ICEI_AllEvents] = {};
    ComPtr<DrawingAttributes> defaults_;
    ComPtr<Renderer> renderer_;
    ComPtr<Ink> ink_;
    ComPtr<Cursor> penCursor_;
    ComPtr<Cursor> eraserCursor_;

    std::mutex queueMutex_;  // the queue and the thread's state
    std::condition_variable queueChanged_;
    std::deque<PenInput> queue_;
    bool running_ = false;
    bool busy_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};

    // Owned by the event thread.
    ComPtr<Stroke> stroke_;
    ComPtr<Cursor> cursor_;
};

// References to the collectors matching a filter, taken under the registry's lock.
template <typename Filter>
std::vector<ComPtr<Collector>> CollectorsWhere(Filter keep) {
    std::vector<ComPtr<Collector>> out;
    std::lock_guard lock(Registry().mutex);
    for (Collector* c : Registry().all) {
        // Skips a collector whose count has reached 0 and is being destroyed.
        if (!c->TryAddRef()) continue;
        // Attach adopts the reference TryAddRef just took, so the filter runs on a live object.
        auto held = ComPtr<Collector>::Attach(c);
        if (keep(*c)) out.push_back(std::move(held));
    }
    return out;
}

// ---- Class factories ----

template <typename Object>
HRESULT Hand(ComPtr<Object> object, REFIID iid, void** out) {
    // A null object means Create failed for lack of memory.
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(iid, out);
}

HRESULT CreateCollector(IUnknown* outer, REFIID iid, void** out) {
    // Aggregation is refused for every class registered here.
    if (outer) return CLASS_E_NOAGGREGATION;
    // Attach takes over the constructor's reference. If the checks fail, dropping it deletes the
    // collector; after a successful QueryInterface, the caller's reference is the only one left.
    auto collector = ComPtr<Collector>::Attach(new (std::nothrow) Collector);
    if (!collector || !collector->Complete()) return E_OUTOFMEMORY;
    return collector->QueryInterface(iid, out);
}
HRESULT CreateInk(IUnknown* outer, REFIID iid, void** out) {
    return outer ? CLASS_E_NOAGGREGATION : Hand(Ink::Create(), iid, out);
}
HRESULT CreateAttributes(IUnknown* outer, REFIID iid, void** out) {
    return outer ? CLASS_E_NOAGGREGATION : Hand(DrawingAttributes::Create(), iid, out);
}
HRESULT CreateRectangle(IUnknown* outer, REFIID iid, void** out) {
    return outer ? CLASS_E_NOAGGREGATION : Hand(inkimpl::Rectangle::Create(), iid, out);
}

struct ClassRegistration {
    // Runs during static initialisation, so the classes are registered before main.
    ClassRegistration() {
        CoRegisterClass(CLSID_InkCollector, CreateCollector);
        CoRegisterClass(CLSID_InkDisp, CreateInk);
        CoRegisterClass(CLSID_InkDrawingAttributes, CreateAttributes);
        CoRegisterClass(CLSID_InkRectangle, CreateRectangle);
    }
} const registerInkClasses;

}  // namespace

namespace {

// The enabled collector attached to window that takes its pen input (the
// most recently enabled one), or null.
ComPtr<Collector> ListeningCollector(HWND window) {
    // Only enabled collectors attached to window compete, and the highest EnabledOrder is the most
    // recently enabled.
    auto listening = CollectorsWhere([window](Collector& c) { return c.IsEnabled() && c.Window() == window; });
    if (listening.empty()) return {};
    return *std::max_element(listening.begin(), listening.end(), [](const auto& a, const auto& b) {
        return a->EnabledOrder() < b->EnabledOrder();
    });
}

}  // namespace

long SendPenInput(HWND window, const PenInput& input) {
    // A bad window is an error; a window with no listening collector gives S_FALSE and the input
    // is dropped.
    if (!IsWindow(window)) return E_HANDLE;
    const ComPtr<Collector> collector = ListeningCollector(window);
    if (!collector) return S_FALSE;
    collector->Enqueue(input);
    return S_OK;
}

bool NewInkAttributes(HWND window, LiveInkStroke& attributes) {
    const ComPtr<Collector> collector = ListeningCollector(window);
    if (!collector) return false;
    IInkDrawingAttributes* defaults = nullptr;
    // The defaults are read from the collector that would take input now, through the same getter
    // callers use.
    if (collector->get_DefaultDrawingAttributes(&defaults) != S_OK || defaults == nullptr) return false;
    const auto values = inkimpl::ReadAttributes(defaults);
    defaults->Release();
    // Reset first, so no points or earlier values remain in the output.
    attributes = LiveInkStroke{};
    attributes.color = values.color;
    attributes.widthInk = values.width;
    attributes.transparency = values.transparency;
    attributes.rasterOperation = values.rasterOperation;
    return true;
}

std::vector<HWND> InkCollectorWindows() {
    auto enabled = CollectorsWhere([](Collector& c) { return c.IsEnabled(); });
    // Windows come back in the order their collectors were enabled, oldest first; a window appears
    // once per enabled collector on it.
    std::sort(enabled.begin(), enabled.end(),
              [](const auto& a, const auto& b) { return a->EnabledOrder() < b->EnabledOrder(); });
    std::vector<HWND> windows;
    for (const auto& c : enabled) windows.push_back(c->Window());
    return windows;
}

void WaitForInkIdle() {
    // Waits on each collector in turn, so input queued to an earlier one after its wait returned
    // is not covered.
    for (const auto& c : CollectorsWhere([](Collector&) { return true; })) c->WaitIdle();
}

std::vector<LiveInkStroke> LiveInk(HWND window) {
    std::vector<LiveInkStroke> out;
    // Every collector attached to window counts here, enabled or not, so ink left by a disabled
    // collector is still reported.
    for (const auto& c : CollectorsWhere([window](Collector& c) { return c.Window() == window; })) {
        auto strokes = c->Live();
        out.insert(out.end(), strokes.begin(), strokes.end());
    }
    return out;
}

}  // namespace win
