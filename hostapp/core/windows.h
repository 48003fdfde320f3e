// The host's windows. The application has one main frame window; each
// document view gets a window (an AVWindow) in the platform's window tree
// under it, which the view layer fills with its page-view child
// (titled "AVPageView"). Plug-ins reach the platform handle of an AVWindow
// through the "Win" table.
#pragma once

#include <string>

#include "platform/win/win_types.h"
#include "sdk/types.h"

struct AVWindowRec_ {
    win::HWND hwnd = nullptr;
};

namespace hostapp {

// The application's frame window; created at start-up, destroyed at quit.
win::HWND MainWindow();
void CreateMainWindow(const std::string& title);
void DestroyMainWindow();

// A document window: a visible platform window under the main window (or
// under parent when given). DestroyDocWindow destroys the platform window and
// everything below it.
AVWindow NewDocWindow(const std::string& title, win::HWND parent = nullptr);
void DestroyDocWindow(AVWindow window);
// The platform handle of a live AVWindow; null for an unknown one.
win::HWND WindowHandle(AVWindow window);

}  // namespace hostapp
