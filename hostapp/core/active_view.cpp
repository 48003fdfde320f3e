#include "hostapp/core/active_view.h"

namespace hostapp {
namespace {
AVDoc gActive = nullptr;
}

AVDoc ActiveDocView() { return gActive; }
void SetActiveDocView(AVDoc view) { gActive = view; }

}  // namespace hostapp
