// Text highlighting commands.
#pragma once

#include "sdk/types.h"

namespace scribova {

// Client data: the highlighter pen id whose colour is used.
void HighlightSelectedText(void* penId);
void RemoveTextHighlights(void* clientData);
void HighlightBySearch(void* clientData);

}  // namespace scribova
