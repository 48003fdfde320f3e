// The inking tool: one host tool for every pen. While it is active each
// document view it was activated on carries an ink capture; the tool's cursor
// callback, on the UI thread, converts what the captures collected.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/win_types.h"
#include "plugin/inking/capture.h"
#include "sdk/callbacks.h"

namespace scribova {

inline constexpr const char* kInkingToolType = "TOVR:ScribovaingTool";
inline constexpr const char* kPageViewWindowText = "AVPageView";
inline constexpr const char* kOldHostMessage = "Can't execute in the Acrobat version prior 6.0.";

// The pen the next capture is made for (0 until a pen is selected).
ASInt32 CurrentPenId();

// The captures, in the order they were made.
const std::vector<std::unique_ptr<CInkCapture>>& CaptureList();
// The capture of a document view, or null.
CInkCapture* FindCapture(AVDoc docView);

// First visible descendant of window titled "AVPageView" (a visible window
// that does not match is searched below before its siblings); null for none.
win::HWND FindPageViewWindow(win::HWND documentWindow);

// Tool callbacks.
ASBool ActivateInkingTool(AVTool tool, ASBool persistent);
void DeactivateInkingTool(AVTool tool);
ASAtom InkingToolType(AVTool tool);
ASBool AdjustInkingCursor(AVTool tool, AVPageView pageView, AVDevCoord x, AVDevCoord y);
void ClearCaptureList(AVTool tool);

// Removes the live ink every capture shows (after pooled ink was written).
void DeleteLiveInkOfAllCaptures();
// Drops the capture of a document view, if any.
void DestroyCaptureOf(AVDoc docView);

}  // namespace scribova
