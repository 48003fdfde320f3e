// The host's Edit menu and Edit toolbar: Undo and Redo of the active
// document. Their titles and tooltips name the step they would undo or redo
// ("Undo Pen stroke"); they are greyed when there is none, and then their
// tooltip says why when the history knows (older steps dropped, history
// cleared). Front ends show them like any other item and press them by name
// ("Undo", "Redo").
#pragma once

#include <string>

#include "hostapp/pdf/history.h"

namespace hostapp {

inline constexpr const char* kUndoName = "Undo";
inline constexpr const char* kRedoName = "Redo";

// Adds the Edit menu (first on the menu bar) and the Edit toolbar; part of
// the host's own user interface.
void AddEditCommands();
// Renames and greys the items after the history or the active document changed.
void RefreshEditCommands();

struct HistoryMove {
    pdf::MoveResult result = pdf::MoveResult::Nothing;
    std::string step;   // the step moved over
    std::string why;    // for Nothing: why, when the history knows
};

// Undo and Redo as the user does them, on the active document. Ink the
// plug-ins still hold for it is asked for first (it becomes the newest
// step); afterwards every view of the document shows the page it showed,
// or the nearest one when that page went away, and a text selection goes
// when the pages changed. Anything the user must know is shown as an alert.
HistoryMove UndoActiveDocument();
HistoryMove RedoActiveDocument();

}  // namespace hostapp
