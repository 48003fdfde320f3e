// Handwriting recognition commands.
#pragma once

#include "sdk/types.h"

namespace scribova {

void ConvertInkToTextCurrentPage(void* clientData);
void ConvertInkToTextAllPages(void* clientData);

}  // namespace scribova
