#include "hostapp/core/active_view.h"

#include "hostapp/core/edit_commands.h"

namespace hostapp {
namespace {
AVDoc gActive = nullptr;
}

AVDoc ActiveDocView() { return gActive; }
void SetActiveDocView(AVDoc view) {
    gActive = view;
    RefreshEditCommands();   // Undo and Redo act on the active document
}

}  // namespace hostapp
