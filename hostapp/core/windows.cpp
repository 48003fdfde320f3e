/*
 * Holds the main frame window's handle and a registry that owns each document window's record. An
 * AVWindow handle is the address of its own record. NewDocWindow creates the main window on demand
 * when no parent is given. DestroyMainWindow destroys the frame and drops every record, after
 * which WindowHandle returns null for all old handles.
 */
#include "hostapp/core/windows.h"

#include <memory>
#include <unordered_map>

#include "platform/win/window.h"

namespace hostapp {
namespace {

win::HWND gMain = nullptr;

// The map is keyed by the address of the record it owns.
std::unordered_map<AVWindow, std::unique_ptr<AVWindowRec_>>& DocWindows() {
    static auto* windows = new std::unordered_map<AVWindow, std::unique_ptr<AVWindowRec_>>;  // never destroyed: plug-in code may call in during exit
    return *windows;
}

}  // namespace

win::HWND MainWindow() { return gMain; }

void CreateMainWindow(const std::string& title) {
    // Does nothing while the existing frame is still a valid window; a stale handle is replaced by
    // a new window.
    if (gMain != nullptr && win::IsWindow(gMain)) return;
    gMain = win::CreateWindow(title.c_str(), nullptr, win::TRUE, win::RECT{0, 0, 1280, 1024});
}

void DestroyMainWindow() {
    if (gMain != nullptr) win::DestroyWindow(gMain);
    gMain = nullptr;
    // Records are dropped without calling DestroyWindow on each document window individually.
    DocWindows().clear();
}

AVWindow NewDocWindow(const std::string& title, win::HWND parent) {
    if (parent == nullptr) {
        CreateMainWindow("Scribova Host");
        parent = gMain;
    }
    auto rec = std::make_unique<AVWindowRec_>();
    rec->hwnd = win::CreateWindow(title.c_str(), parent, win::TRUE, win::RECT{0, 0, 1200, 960});
    // The handle stays valid across rehashing because the record lives behind the unique_ptr, not
    // inside the map.
    AVWindow handle = rec.get();
    DocWindows().emplace(handle, std::move(rec));
    return handle;
}

void DestroyDocWindow(AVWindow window) {
    auto it = DocWindows().find(window);
    // An unknown or already destroyed handle has no effect, so destroying twice is harmless.
    if (it == DocWindows().end()) return;
    win::DestroyWindow(it->second->hwnd);
    DocWindows().erase(it);
}

win::HWND WindowHandle(AVWindow window) {
    auto it = DocWindows().find(window);
    // Also returns null when the record exists but its platform window no longer does.
    return it == DocWindows().end() || !win::IsWindow(it->second->hwnd) ? nullptr : it->second->hwnd;
}

}  // namespace hostapp
