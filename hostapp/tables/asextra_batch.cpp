// The "ASExtra" entry through which plug-ins offer batch commands to the
// host's front ends.
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/tables/impl.h"
#include "hostapp/text/batch_commands.h"

namespace hostimpl {

void AVAppRegisterBatchCommand(ASAtom name, ASCallback proc, void* clientData) {
    if (proc == nullptr) ASRaise(genErrBadParm);
    hostapp::RegisterBatchCommand(name, proc->owner, proc, clientData);
}

}  // namespace hostimpl
