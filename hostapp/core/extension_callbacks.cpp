#include "hostapp/core/extension_callbacks.h"

#include <deque>

namespace hostapp {
namespace {
// A deque keeps callback records at stable addresses; destroyed ones are only
// marked, since the plug-in may still hold the handle.
std::deque<ASCallbackRec_>& Records() {
    static auto* records = new std::deque<ASCallbackRec_>;  // never destroyed: plug-in code may call in during exit
    return *records;
}
}  // namespace

ASCallback CreateCallback(ExtensionID owner, ASGenericProc proc) {
    if (proc == nullptr) ASRaise(genErrBadParm);
    Records().push_back(ASCallbackRec_{owner, proc, true});
    return &Records().back();
}

void DestroyCallback(ASCallback callback) {
    if (callback != nullptr) callback->alive = false;
}

void DestroyCallbacksOf(ExtensionID owner) {
    for (auto& rec : Records())
        if (rec.owner == owner) rec.alive = false;
}

}  // namespace hostapp
