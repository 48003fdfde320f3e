// Dialogs in the command-line front end. A dialog that the plug-in opens is
// answered by the script lines that follow the action that opened it: the
// presenter runs them one by one (through the script pump that "run"
// installs) until the dialog has closed. Only dialog actions, "print" and
// "answer" may run while a dialog is up; a script that ends, or fails, with a
// dialog open abandons the dialog (as Cancel) and fails naming it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/session.h"

namespace cli {

// Runs the next line of the script; false when there is none left.
using ScriptPump = std::function<bool()>;

// Installs the dialog presenter (with InstallPresenters) and the pump it
// answers dialogs from (none: every dialog fails at once).
void InstallDialogPresenter();
void SetScriptPump(ScriptPump pump);

// Why a dialog had to be abandoned, once: "run" reports it after the action
// that opened the dialog has returned.
struct DialogFailure {
    std::string message;
    bool located = false;  // the message names its script line already
    bool usage = true;     // a fault of the script rather than of the work
};
std::optional<DialogFailure> TakeDialogFailure();

// The dialog that is up (the innermost), or null.
ui::ModalSession* OpenDialog();
// The dialog as text (caption, then each control with id, kind, text,
// value, enabled) or as the framework's JSON state.
std::string DescribeDialog(const ui::ModalSession& session, bool json);

// Performs a user action on the open dialog; raises UsageError when no
// dialog is up or the dialog refuses the action.
void ApplyToDialog(const ui::UserAction& action);

// True for the script actions that may run while a dialog is up.
bool AllowedWhileDialogOpen(const std::string& action);

}  // namespace cli
