// The "Win" table: platform handles of the host's windows.
#include "hostapp/core/windows.h"
#include "hostapp/tables/impl.h"

namespace hostimpl {

void* WinAVWindowGetHWND(AVWindow window) {
    if (window == nullptr) ASRaise(genErrBadParm);
    return hostapp::WindowHandle(window);
}

void* WinAppGetModalParent() { return hostapp::MainWindow(); }

}  // namespace hostimpl
