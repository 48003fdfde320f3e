// Compute-enabled procedures shared by the toolbar buttons and menu items.
#pragma once

#include "sdk/types.h"

namespace scribova {

// True when there is an active document view and its document lets the user
// create annotations. Client data ignored.
ASBool IsInkingEnabled(void* clientData);
// True when there is an active document view. Client data ignored.
ASBool HasActiveDocument(void* clientData);

}  // namespace scribova
