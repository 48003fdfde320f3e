#include "hostapp/text/batch_commands.h"

#include <map>

#include "hostapp/core/atoms.h"
#include "hostapp/core/callbacks.h"
#include "sdk/text.h"

namespace hostapp {

namespace {

struct BatchCommand {
    ExtensionID owner = nullptr;
    ASCallback proc = nullptr;
    void* clientData = nullptr;
};

std::map<std::string, BatchCommand>& Commands() {
    static std::map<std::string, BatchCommand> commands;
    return commands;
}

}  // namespace

void RegisterBatchCommand(ASAtom name, ExtensionID owner, ASCallback proc, void* clientData) {
    const char* text = AtomString(name);
    if (text == nullptr || proc == nullptr) ASRaise(genErrBadParm);
    Commands()[text] = BatchCommand{owner, proc, clientData};
}

void UnregisterBatchCommandsOf(ExtensionID owner) {
    std::erase_if(Commands(), [owner](const auto& item) { return item.second.owner == owner; });
}

bool HasBatchCommand(const std::string& name) { return Commands().count(name) > 0; }

bool RunBatchCommand(const std::string& name, AVDoc doc, void* request, ASInt32& result) {
    auto it = Commands().find(name);
    if (it == Commands().end()) return false;
    const auto answer = Invoke<AVBatchCommandProc>(it->second.proc, doc, request, it->second.clientData);
    if (!answer) return false;
    result = *answer;
    return true;
}

}  // namespace hostapp
