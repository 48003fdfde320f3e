// Windows: records in one process-wide tree (handle, parent, text,
// visibility, frame, device context with pixels per inch). The host creates
// and destroys them; the plug-in and the ink platform find, read, invalidate
// and message them. Every call is thread-safe: the ink collector's thread
// invalidates and messages windows while the host's thread owns them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// ---- Creating and changing windows (host side) ---------------------------

// Creates a window as the last child of parent (null: a top-level window).
// Handles are never reused within a process, so a stale handle stays invalid.
HWND CreateWindow(const char* text, HWND parent, BOOL visible, const RECT& frame = {});
// Destroys the window and all its descendants; FALSE for an invalid handle.
BOOL DestroyWindow(HWND hwnd);

enum : int { SW_HIDE = 0, SW_SHOW = 5 };
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
BOOL SetWindowText(HWND hwnd, const char* text);
// Frame in the parent's coordinates; the client area is its size at 0,0.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Pixels per inch of the window's device context (96 unless set).
BOOL SetWindowDpi(HWND hwnd, int dpi);

// ---- Reading windows ------------------------------------------------------

BOOL IsWindow(HWND hwnd);
// TRUE when the window and every ancestor are shown.
BOOL IsWindowVisible(HWND hwnd);
HWND GetParent(HWND hwnd);
// Copies at most maxCount - 1 characters and a terminating zero; returns the
// number of characters copied (0 for an invalid window or a null buffer).
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);

// Calls proc for every descendant of parent, depth first in creation order
// (a child, then its own descendants, then its next sibling), until proc
// returns FALSE. A null parent enumerates the top-level windows and all
// their descendants. Windows created or destroyed by proc during the walk
// do not disturb it: the walk works on the tree as it was when it began,
// skipping windows destroyed meanwhile. Returns FALSE when proc stopped it.
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// ---- Device contexts ------------------------------------------------------

enum : int { LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10 };
// A device context of the window's client area (null window: the screen).
// Every GetDC must be matched by a ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

// ---- Invalidation and painting -------------------------------------------

// Records that (part of) the client area needs painting; a null rect means
// the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Paints the window at once when it has an invalid area: sends WM_PAINT.
BOOL UpdateWindow(HWND hwnd);

struct Invalidation {
    RECT rect;      // the rectangle invalidated (the client area for null)
    bool erase;
};
// What has been invalidated on the window since the last call, oldest first
// (front ends repaint from it; tests read it).
std::vector<Invalidation> TakeInvalidations(HWND hwnd);
// Number of WM_PAINT messages the window has received.
int PaintCount(HWND hwnd);

// ---- Messages -------------------------------------------------------------

enum : UINT {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_SETTEXT = 0x000C,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_USER = 0x0400,
};
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The window's message handler, installed by whoever owns the window (the
// host's view, the ink platform). Windows without one answer 0.
using WindowHandler = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;
BOOL SetWindowHandler(HWND hwnd, WindowHandler handler);

// Calls the window's handler now, on the calling thread, and returns its answer.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message; FALSE for an invalid window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes (or, with PM_NOREMOVE, looks at) the oldest queued message for hwnd
// (null: any window) whose number lies in [filterMin, filterMax] (both 0: any).
// Messages whose window has been destroyed are dropped. There is one queue
// per process: the host runs a single user-interface thread.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlag);
LRESULT DispatchMessage(const MSG* msg);

// ---- Inspection (front ends and tests) -----------------------------------

struct WindowInfo {
    HWND hwnd;
    HWND parent;
    std::string text;
    bool visible;       // its own flag, regardless of ancestors
    RECT frame;
    int dpi;
};
// The live windows below parent (null: all), in enumeration order.
std::vector<WindowInfo> DescribeWindows(HWND parent);

}  // namespace win
