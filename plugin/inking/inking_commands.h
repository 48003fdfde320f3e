// Commands of the inking tool: the pen buttons and menu items, and erasing
// all ink of a page.
#pragma once

#include "sdk/types.h"

namespace scribova {

// Execute procedure of a pen button or menu item; client data: the pen id.
void SelectPen(void* penId);
// Compute-marked procedure of a pen button or menu item; client data: the pen id.
ASBool IsPenMarked(void* penId);
// Erases every ink mark of the current page.
void EraseAllInk(void* clientData);
// Registers the inking tool with the host (on the application-initialised
// notification, selector 0).
void RegisterInkingTool();
// Destroys every ink capture and empties the capture list (plug-in unload).
void DestroyAllCaptures();

}  // namespace scribova
