// Temporary definitions of command handlers and notification handlers whose
// real work lives in other folders of the plug-in. Each tells the user that
// the command is not available yet. Whoever implements one of these
// functions deletes its definition here in the same change.
#include "plugin/commands/commands.h"
#include "plugin/highlighting/commands.h"
#include "plugin/inking/commands.h"
#include "plugin/inking/notifications.h"
#include "plugin/preferences/commands.h"
#include "plugin/shell/pending_note.h"

namespace scribova {

// ---- plugin/commands/commands.h
void FlattenInkAnnotations(void*) { ShowNotAvailableNote(); }

// ---- plugin/highlighting/commands.h
void HighlightBySearch(void*) { ShowNotAvailableNote(); }

// ---- plugin/preferences/commands.h
void ShowPreferences(void*) { ShowNotAvailableNote(); }

}  // namespace scribova
