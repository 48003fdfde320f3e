// The active document view: set by the view layer when documents open, close
// or are switched; read by the application entries (AVAppGetActiveDoc).
#pragma once

#include "sdk/types.h"

namespace hostapp {

AVDoc ActiveDocView();
void SetActiveDocView(AVDoc view);

}  // namespace hostapp
