/*
 * Tests the window tree in win: creation under a parent with a visibility flag, depth-first
 * enumeration, visibility inherited from ancestors, destruction of whole subtrees, text copied
 * into fixed buffers, per-window DPI seen through device contexts, recorded invalidations with
 * paint counts, and the posted message queue. Tree creates a visible top-level frame for each test
 * and destroys it, with its children, at scope exit. Collect is the enumeration callback: it
 * appends each window's text to the Walk passed through lParam and returns FALSE to stop once it
 * reaches stopAt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/window.h"

using namespace win;

namespace {

struct Walk {
    std::vector<std::string> texts;
    // Left empty, it matches none of the non-empty texts used here, so the walk runs to the end.
    std::string stopAt;
};

BOOL Collect(HWND hwnd, LPARAM lParam) {
    auto* walk = reinterpret_cast<Walk*>(lParam);
    char text[256];
    // Text longer than 255 characters would be cut to fit the buffer.
    GetWindowText(hwnd, text, sizeof text);
    walk->texts.push_back(text);
    return walk->texts.back() == walk->stopAt ? FALSE : TRUE;
}

// A tree built for one test and destroyed after it.
struct Tree {
    HWND frame = CreateWindow("frame", nullptr, TRUE);
    ~Tree() { DestroyWindow(frame); }
    HWND Child(const char* text, HWND parent, bool visible = true) {
        return CreateWindow(text, parent, visible ? TRUE : FALSE);
    }
};

}  // namespace

TEST(Windows, EnumerationIsDepthFirstInCreationOrder) {
    Tree t;
    HWND a = t.Child("a", t.frame);
    // a1 and a2 sit under a, and a2x under a2; the expected order enters each child's subtree
    // before moving on to the next sibling.
    t.Child("a1", a);
    HWND a2 = t.Child("a2", a);
    t.Child("a2x", a2);
    t.Child("b", t.frame);
    Walk walk;
    EXPECT_TRUE(EnumChildWindows(t.frame, Collect, reinterpret_cast<LPARAM>(&walk)));
    EXPECT_EQ(walk.texts, (std::vector<std::string>{"a", "a1", "a2", "a2x", "b"}));

    Walk stopped;
    stopped.stopAt = "a2";
    // Returning FALSE at a2 skips a2x and b, and EnumChildWindows then reports FALSE.
    EXPECT_FALSE(EnumChildWindows(t.frame, Collect, reinterpret_cast<LPARAM>(&stopped)));
    EXPECT_EQ(stopped.texts, (std::vector<std::string>{"a", "a1", "a2"}));
}

TEST(Windows, VisibilityFollowsAncestors) {
    Tree t;
    HWND hidden = t.Child("hidden", t.frame, false);
    // inner is created visible but reports hidden because its parent is; showing only the parent
    // makes inner visible.
    HWND inner = t.Child("AVPageView", hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsWindowVisible(inner));
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(inner));
}

TEST(Windows, DestroyedWindowsAndTheirChildrenAreInvalid) {
    Tree t;
    HWND a = t.Child("a", t.frame);
    HWND a1 = t.Child("a1", a);
    EXPECT_TRUE(IsWindow(a1));
    // Destroying a also invalidates a1; afterwards a second destroy fails, reading text gives 0
    // and an empty string, creating under a fails, and enumeration finds nothing.
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(a1));
    EXPECT_FALSE(DestroyWindow(a));
    char text[8] = "x";
    EXPECT_EQ(GetWindowText(a1, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(CreateWindow("orphan", a, TRUE), nullptr);
    Walk walk;
    EnumChildWindows(t.frame, Collect, reinterpret_cast<LPARAM>(&walk));
    EXPECT_TRUE(walk.texts.empty());
}

TEST(Windows, WindowTextIsCutToTheBuffer) {
    Tree t;
    HWND w = t.Child("AVPageView", t.frame);
    char small[5];
    // A 5-byte buffer holds 4 characters and the terminator, while GetWindowTextLength still
    // reports all 10; a null buffer copies nothing and returns 0.
    EXPECT_EQ(GetWindowText(w, small, sizeof small), 4);
    EXPECT_STREQ(small, "AVPa");
    EXPECT_EQ(GetWindowTextLength(w), 10);
    EXPECT_EQ(GetWindowText(w, nullptr, 10), 0);
}

TEST(Windows, DeviceContextReportsPixelsPerInch) {
    Tree t;
    HWND w = t.Child("view", t.frame);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // The first release of a DC returns 1 and a second release of the same DC returns 0.
    // SetWindowDpi then changes what later DCs report.
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
    SetWindowDpi(w, 144);
    dc = GetDC(w);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
    ReleaseDC(w, dc);
}

TEST(Windows, InvalidationIsRecordedAndPaintsAreCounted) {
    Tree t;
    // This overload takes the window's rectangle, so invalidating the whole window records right =
    // 200.
    HWND w = CreateWindow("view", t.frame, TRUE, RECT{0, 0, 200, 100});
    int painted = 0;
    SetWindowHandler(w, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_PAINT) ++painted;
        return 0;
    });
    const RECT r{10, 20, 30, 40};
    InvalidateRect(w, &r, FALSE);
    InvalidateRect(w, nullptr, TRUE);
    // Two invalidations lead to one WM_PAINT, but TakeInvalidations keeps each in call order with
    // its erase flag and empties the list.
    UpdateWindow(w);
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(PaintCount(w), 1);
    const auto invalid = TakeInvalidations(w);
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid[0].rect.left, 10);
    EXPECT_FALSE(invalid[0].erase);
    EXPECT_EQ(invalid[1].rect.right, 200);
    EXPECT_TRUE(invalid[1].erase);
    EXPECT_TRUE(TakeInvalidations(w).empty());
}

TEST(Windows, PostedMessagesToDestroyedWindowsAreDropped) {
    Tree t;
    HWND keep = t.Child("keep", t.frame);
    HWND gone = t.Child("gone", t.frame);
    PostMessage(gone, WM_USER, 1, 0);
    PostMessage(keep, WM_USER + 1, 2, 0);
    // Destroying gone drops its queued WM_USER, so only keep's message is left and the queue is
    // then empty.
    DestroyWindow(gone);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, keep);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}
