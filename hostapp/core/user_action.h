// Where a user action begins and ends, as the host sees it: a toolbar button
// or menu item run, a batch command, a pen stroke or an eraser trail reaching
// the active tool. What the documents get while an action lasts is one undo
// step of each document it changed, named for the action, whoever makes the
// change. Actions nest: only the outermost one counts.
#pragma once

#include <cstdint>
#include <string>

#include "hostapp/pdf/history.h"
#include "sdk/types.h"

namespace hostapp {

class UserAction {
public:
    // name: what the user calls the action ("Erase All Ink", "Pen stroke").
    // Before any action but a pen stroke, ink the plug-in still holds for a
    // document (pooled strokes) is asked for first and becomes a step of
    // its own: a command run or an eraser trail is then undone without it.
    // action: the id of an action that spans several (pdf::NewActionId); 0: a new one.
    explicit UserAction(const std::string& name, pdf::StepKind kind = pdf::StepKind::Command,
                        std::uint64_t action = 0, bool writePendingInputFirst = true);
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    bool outermost_;
};

bool UserActionInProgress();

// The name a step gets from a button's or menu item's label: '&' marks and
// a trailing ellipsis dropped ("Highlight Words by Search...").
std::string StepNameFromLabel(const std::string& label);

// Asks the plug-ins for what they still hold for a document (ink waiting in
// a pool): its page views are told they are about to change. Changes that
// come of it go into the step open on the document.
void RequestPendingInput(PDDoc doc);

// Tells the user what the documents' histories have to say (cleared,
// a step that could not be undone).
void ShowHistoryNotices();

}  // namespace hostapp
