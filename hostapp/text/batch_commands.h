// Batch commands that plug-ins offer to the host's front ends by name: the
// front end runs one on a document view with a request record whose form
// the command's name implies (sdk/text.h).
#pragma once

#include <string>

#include "sdk/types.h"

namespace hostapp {

void RegisterBatchCommand(ASAtom name, ExtensionID owner, ASCallback proc, void* clientData);
// Drops every command of an extension (when it is refused or unloaded).
void UnregisterBatchCommandsOf(ExtensionID owner);
bool HasBatchCommand(const std::string& name);
// Runs the command; false when no plug-in offers it or it raised. result
// receives what the command answered.
bool RunBatchCommand(const std::string& name, AVDoc doc, void* request, ASInt32& result);

}  // namespace hostapp
