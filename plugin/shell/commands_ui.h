// The plug-in's commands in the host's user interface: the pen, manage and
// highlight toolbars, the menus under "Extensions", the help and About menu
// items, and the host notifications the ink pool and the inking tool follow.
#pragma once

#include "sdk/types.h"

namespace scribova {

// Start-up, first call: the five notifications, the shared pen procedures,
// and (when the host can edit) the pen and manage toolbars and the menus;
// then the capture mutex.
void SetUpPenCommands();
// Start-up, second call: the "Highlight Text" toolbar. A host error stops
// its building silently.
void SetUpHighlightToolbar();
// Start-up: "Scribova..." in the host's help menu and "Scribova Plug-in..."
// in its About menu, when those menus exist.
void AddHelpAndAboutItems();
// Start-up: the document-view-closing notification (selector 7).
void RegisterDocViewClosing();

// Unload: the five notifications of SetUpPenCommands.
void UnregisterPenNotifications();
// Unload: every button of the pen toolbar, if it was built.
void DestroyPenToolbarButtons();

}  // namespace scribova
