// Hiding, showing, locking and unlocking the Ink annotations of the pages in
// view, all of them or by one pen's colour against the rest.
#pragma once

#include "sdk/types.h"

namespace scribova {

// How a visibility command picks annotations: all Ink annotations, or those
// of the pen's colour as asked and every other one the opposite way.
enum InkColourMode : ASInt32 { kAllInk = 0, kOnlyThisColour = 1, kThisColourAgainstTheRest = 2 };

// The body shared by the twelve commands: flushes pooled ink, then changes
// the Hidden and Locked flags of the Ink annotations on every page the
// active page view shows. Without an active document view, does nothing.
void SetInkVisibility(InkColourMode mode, ASInt32 penId, bool visible, bool locked, bool changeVisibility,
                      bool changeLock);

}  // namespace scribova
