/*
 * Keeps a process-wide table from command name text to the owning extension, callback and client
 * data. Registering a name again replaces the earlier entry, and unregistering an extension
 * removes all of its entries. To run a command, the name is looked up, a user action labelled with
 * a spaced form of the name is opened for the duration, and the callback is called through Invoke
 * with the view, the request and the registered client data.
 */
#include "hostapp/text/batch_commands.h"

#include <map>

#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/user_action.h"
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

// "Scribova:HighlightBySearch" is "Highlight By Search" to the user.
std::string StepName(const std::string& command) {
    // Text after the first colon is used, or the whole name when there is none. A space goes
    // before each capital unless one is already there, so "Ab:XYZ" becomes "X Y Z".
    const std::string bare = command.substr(command.find(':') == std::string::npos ? 0 : command.find(':') + 1);
    std::string name;
    for (const char c : bare) {
        if (c >= 'A' && c <= 'Z' && !name.empty() && name.back() != ' ') name += ' ';
        name += c;
    }
    return name;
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
    const UserAction action(StepName(name));
    const auto answer = Invoke<AVBatchCommandProc>(it->second.proc, doc, request, it->second.clientData);
    // An empty answer gives false and leaves result unchanged.
    if (!answer) return false;
    result = *answer;
    return true;
}

}  // namespace hostapp
