// Page commands: ink visibility and locking by colour, inserting writing
// pages, flattening ink annotations. Client data, where used, is the pen id
// whose current colour is meant.
#pragma once

#include "sdk/types.h"

namespace scribova {

void ShowOnlyInkColor(void* penId);
void ShowAllInk(void* clientData);
void HideAllInk(void* clientData);
void UnlockOnlyInkColor(void* penId);
void UnlockAllInk(void* clientData);
void LockAllInk(void* clientData);

void InsertBlankPage(void* clientData);
void InsertNotebookPage(void* clientData);
void InsertYellowPage(void* clientData);
void InsertGreenPage(void* clientData);
void InsertGridPage(void* clientData);

void FlattenInkAnnotations(void* clientData);

}  // namespace scribova
