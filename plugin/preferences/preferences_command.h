// The preferences command.
#pragma once

#include "sdk/types.h"

namespace scribova {

void ShowPreferences(void* clientData);

}  // namespace scribova
