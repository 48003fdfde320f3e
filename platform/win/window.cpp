/*
 * Keeps every window as a record in one process-wide tree guarded by a recursive mutex. The handle
 * handed out is the address of that record in a deque, so handles stay stable as more windows are
 * added. Each public call takes the lock, checks the handle with Live and then reads or changes
 * the record. Handlers are held by shared_ptr, copied out under the lock and called after it is
 * released, so a handler may call back into any of these functions. Posted messages wait in one
 * shared queue until PeekMessage takes them, and invalidations pile up per window until
 * TakeInvalidations swaps them out.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

namespace win {

// One window's state; CreateWindow returns the address of this record as the HWND, and alive turns
// false once DestroyWindow reaches it.
struct WindowRec {
    bool alive = true;
    HWND parent = nullptr;
    std::vector<HWND> children;     // creation order
    std::string text;
    bool visible = false;
    RECT frame;
    // Copied from the parent at creation only; a later SetWindowDpi on the parent does not reach
    // existing children.
    int dpi = 96;
    // Pending invalidations, oldest first, kept until TakeInvalidations empties them; UpdateWindow
    // reads but does not clear them.
    std::vector<Invalidation> invalid;
    // Counts WM_PAINT messages passed through SendMessage, whether or not a handler is installed.
    int paints = 0;
    // Shared so that a caller who copied it out can finish the call even if the window is
    // destroyed or the handler replaced meanwhile.
    std::shared_ptr<WindowHandler> handler;
};

// A snapshot of the window's dpi and client size taken at GetDC; a later MoveWindow or
// SetWindowDpi does not change it.
struct DeviceContextRec {
    HWND hwnd;
    int dpi;
    int width;
    int height;
};

namespace {

struct Tree {
    std::recursive_mutex mutex;
    // Records are never freed: a destroyed window's handle stays invalid for
    // good instead of naming a later window that happens to get its address.
    std::deque<WindowRec> records;
    // Top-level windows in creation order; Siblings returns this list for a null parent.
    std::vector<HWND> topLevel;
    std::deque<MSG> queue;
    // Owns every device context handed out; the HDC is the raw pointer, valid until ReleaseDC
    // erases it.
    std::vector<std::unique_ptr<DeviceContextRec>> contexts;
};

// The function-local static is initialised once even when several threads race on the first call.
Tree& TheTree() {
    static auto* tree = new Tree;  // never destroyed: plug-in code may call in during exit
    return *tree;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Compares addresses against every record instead of dereferencing hwnd, so a pointer that is not
// a record is rejected without being read. Callers hold the lock.
bool Live(HWND hwnd) {
    if (hwnd == nullptr) return false;
    for (const WindowRec& r : TheTree().records)
        if (&r == hwnd) return r.alive;
    return false;
}

// The list hwnd sits in, returned by reference so callers can append or erase in place; the lock
// must be held.
std::vector<HWND>& Siblings(HWND parent) { return parent == nullptr ? TheTree().topLevel : parent->children; }

// Pre-order walk: top-level A with children B and C, where B has child D, yields A, B, D, C.
void CollectDescendants(const std::vector<HWND>& children, std::vector<HWND>& out) {
    for (HWND child : children) {
        out.push_back(child);
        CollectDescendants(child->children, out);
    }
}

// Children are marked before their list is cleared; only the window passed to DestroyWindow gets
// WM_DESTROY, its descendants are just marked.
void MarkDestroyed(HWND hwnd) {
    for (HWND child : hwnd->children) MarkDestroyed(child);
    hwnd->alive = false;
    hwnd->children.clear();
    hwnd->handler.reset();
}

// Frame {10, 20, 110, 70} gives client {0, 0, 100, 50}.
RECT ClientRect(HWND hwnd) { return RECT{0, 0, hwnd->frame.right - hwnd->frame.left, hwnd->frame.bottom - hwnd->frame.top}; }

std::shared_ptr<WindowHandler> HandlerOf(HWND hwnd) {
    Lock lock(TheTree().mutex);
    return Live(hwnd) ? hwnd->handler : nullptr;
}

}  // namespace

// Fails with ERROR_INVALID_HANDLE for a destroyed parent; a null text becomes an empty string.
HWND CreateWindow(const char* text, HWND parent, BOOL visible, const RECT& frame) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    if (parent != nullptr && !Live(parent)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    WindowRec& r = t.records.emplace_back();
    r.parent = parent;
    r.text = text != nullptr ? text : "";
    r.visible = visible != FALSE;
    r.frame = frame;
    if (parent != nullptr) r.dpi = parent->dpi;
    Siblings(parent).push_back(&r);
    return &r;
}

BOOL DestroyWindow(HWND hwnd) {
    // The handler is fetched and called before the lock is taken, so the window is still live
    // while it handles WM_DESTROY.
    std::shared_ptr<WindowHandler> handler = HandlerOf(hwnd);
    // A live window with no handler passes here because IsWindow is TRUE.
    if (handler == nullptr && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (handler != nullptr && *handler) (*handler)(hwnd, WM_DESTROY, 0, 0);
    Tree& t = TheTree();
    Lock lock(t.mutex);
    // The handler may already have destroyed the window itself; then this call returns FALSE.
    if (!Live(hwnd)) return FALSE;
    auto& siblings = Siblings(hwnd->parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    MarkDestroyed(hwnd);
    return TRUE;
}

// Any command other than SW_HIDE shows the window; the result is the earlier state, not success.
BOOL ShowWindow(HWND hwnd, int command) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return FALSE;
    const bool was = hwnd->visible;
    hwnd->visible = command != SW_HIDE;
    return was ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return FALSE;
    hwnd->text = text != nullptr ? text : "";
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd) || width < 0 || height < 0) return FALSE;
    // MoveWindow(w, 10, 20, 100, 50, TRUE) stores {10, 20, 110, 70} and queues the whole 100 by 50
    // client area with erase set.
    hwnd->frame = RECT{x, y, x + width, y + height};
    if (repaint) hwnd->invalid.push_back({ClientRect(hwnd), true});
    return TRUE;
}

BOOL SetWindowDpi(HWND hwnd, int dpi) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd) || dpi <= 0) return FALSE;
    hwnd->dpi = dpi;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    Lock lock(TheTree().mutex);
    return Live(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return FALSE;
    // Climbs to the top; ancestors of a live window are live because destroying a window marks all
    // its descendants.
    for (HWND w = hwnd; w != nullptr; w = w->parent)
        if (!w->visible) return FALSE;
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    Lock lock(TheTree().mutex);
    return Live(hwnd) ? hwnd->parent : nullptr;
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
    // With a null buffer or no room, the buffer is left untouched.
    if (buffer == nullptr || maxCount <= 0) return 0;
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) {
        buffer[0] = '\0';
        return 0;
    }
    // Text "hello" with maxCount 4 copies "hel", terminates it and returns 3.
    const size_t n = std::min(hwnd->text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, hwnd->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextLength(HWND hwnd) {
    Lock lock(TheTree().mutex);
    return Live(hwnd) ? static_cast<int>(hwnd->text.size()) : 0;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd) || rect == nullptr) return FALSE;
    *rect = ClientRect(hwnd);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd) || rect == nullptr) return FALSE;
    *rect = hwnd->frame;
    return TRUE;
}

// The descendant list is taken under the lock, then each entry is checked again with IsWindow
// before proc sees it.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> walk;
    {
        Lock lock(TheTree().mutex);
        if (parent != nullptr && !Live(parent)) return FALSE;
        CollectDescendants(Siblings(parent), walk);
    }
    // The callback runs without the lock, so it may call any window function.
    for (HWND hwnd : walk) {
        if (!IsWindow(hwnd)) continue;
        if (!proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

// Each call makes a new context, even for the same window; a null window gets 96 dpi and a 1920 by
// 1080 size.
HDC GetDC(HWND hwnd) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    if (hwnd != nullptr && !Live(hwnd)) return nullptr;
    auto dc = std::make_unique<DeviceContextRec>();
    dc->hwnd = hwnd;
    dc->dpi = hwnd != nullptr ? hwnd->dpi : 96;
    const RECT client = hwnd != nullptr ? ClientRect(hwnd) : RECT{0, 0, 1920, 1080};
    dc->width = client.right;
    dc->height = client.bottom;
    t.contexts.push_back(std::move(dc));
    return t.contexts.back().get();
}

// The window argument is ignored; the context is found by pointer alone, and an unknown or already
// released one returns 0.
int ReleaseDC(HWND, HDC hdc) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    auto it = std::find_if(t.contexts.begin(), t.contexts.end(), [&](const auto& p) { return p.get() == hdc; });
    if (it == t.contexts.end()) return 0;
    t.contexts.erase(it);
    return 1;
}

// Both LOGPIXELSX and LOGPIXELSY answer the same dpi; an unknown context or index gives 0.
int GetDeviceCaps(HDC hdc, int index) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    auto it = std::find_if(t.contexts.begin(), t.contexts.end(), [&](const auto& p) { return p.get() == hdc; });
    if (it == t.contexts.end()) return 0;
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY: return (*it)->dpi;
        case HORZRES: return (*it)->width;
        case VERTRES: return (*it)->height;
        default: return 0;
    }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return FALSE;
    // The rectangle is stored as passed, without clipping to the client area.
    hwnd->invalid.push_back({rect != nullptr ? *rect : ClientRect(hwnd), erase != FALSE});
    return TRUE;
}

// The lock is released before SendMessage so the paint handler can call back in.
BOOL UpdateWindow(HWND hwnd) {
    {
        Lock lock(TheTree().mutex);
        if (!Live(hwnd)) return FALSE;
        if (hwnd->invalid.empty()) return TRUE;
    }
    SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

std::vector<Invalidation> TakeInvalidations(HWND hwnd) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return {};
    std::vector<Invalidation> out;
    // Swapping hands back the pending list and leaves the window's list empty in one step.
    out.swap(hwnd->invalid);
    return out;
}

int PaintCount(HWND hwnd) {
    Lock lock(TheTree().mutex);
    return Live(hwnd) ? hwnd->paints : 0;
}

BOOL SetWindowHandler(HWND hwnd, WindowHandler handler) {
    Lock lock(TheTree().mutex);
    if (!Live(hwnd)) return FALSE;
    // An empty function is stored as null, so SendMessage answers 0 for it.
    hwnd->handler = handler ? std::make_shared<WindowHandler>(std::move(handler)) : nullptr;
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowHandler> handler;
    {
        Lock lock(TheTree().mutex);
        if (!Live(hwnd)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // The paint count and the WM_SETTEXT text change are applied before and regardless of the
        // handler; lParam is read as a C string, and 0 sets empty text.
        if (message == WM_PAINT) ++hwnd->paints;
        if (message == WM_SETTEXT) hwnd->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        handler = hwnd->handler;
    }
    // Called without the lock: the handler may touch any window.
    return handler != nullptr && *handler ? (*handler)(hwnd, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    if (!Live(hwnd)) return FALSE;
    t.queue.push_back(MSG{hwnd, message, wParam, lParam});
    return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlag) {
    Tree& t = TheTree();
    Lock lock(t.mutex);
    // Messages for destroyed windows are purged before matching, so they are never returned.
    t.queue.erase(std::remove_if(t.queue.begin(), t.queue.end(), [](const MSG& m) { return !Live(m.hwnd); }),
                  t.queue.end());
    const bool anyNumber = filterMin == 0 && filterMax == 0;
    for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
        if (hwnd != nullptr && it->hwnd != hwnd) continue;
        if (!anyNumber && (it->message < filterMin || it->message > filterMax)) continue;
        if (msg != nullptr) *msg = *it;
        // Erasing invalidates it, which is harmless because the function returns at once.
        if (removeFlag & PM_REMOVE) t.queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    // Goes through SendMessage, so a window destroyed since posting answers 0 and sets
    // ERROR_INVALID_HANDLE.
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

std::vector<WindowInfo> DescribeWindows(HWND parent) {
    // Unlike EnumChildWindows, the whole walk and copy happen under the lock, so every entry is
    // live.
    Lock lock(TheTree().mutex);
    std::vector<HWND> walk;
    if (parent != nullptr && !Live(parent)) return {};
    CollectDescendants(Siblings(parent), walk);
    std::vector<WindowInfo> out;
    for (HWND w : walk) out.push_back({w, w->parent, w->text, w->visible, w->frame, w->dpi});
    return out;
}

}  // namespace win
