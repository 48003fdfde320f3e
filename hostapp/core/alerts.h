// Alerts the host shows to the user (note, confirmation), answered by the
// presenter that the front end installs, and the modal state they put the
// host in. Texts here are UTF-8 (the table entries convert the plug-ins'
// 8-bit host text).
#pragma once

#include <functional>
#include <string>

#include "sdk/callbacks.h"

namespace hostapp {

enum class AlertKind { Note, Confirm };

// Answers kAlertOk for a note; kAlertYes or kAlertNo for a confirmation.
using AlertPresenter = std::function<AVAlertAnswer(AlertKind kind, const std::string& text)>;

// Installs the presenter (empty: none); returns the previous one. Without a
// presenter, alerts are written to standard error and confirmations are
// answered no.
AlertPresenter SetAlertPresenter(AlertPresenter presenter);

void AlertNote(const std::string& text);
bool AlertConfirm(const std::string& text);

// True while an alert, a message box or a modal dialog is up.
bool IsModal();

// The wait cursor: on shows the system wait cursor, off restores the cursor
// that was current before. Nested calls count.
void SetWaitCursor(bool on);
bool WaitCursorShown();

}  // namespace hostapp
