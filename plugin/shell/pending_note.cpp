/*
 * Puts the fixed not-available text in the host's note alert.
 */
#include "plugin/shell/pending_note.h"

#include "plugin/host/calls.h"

namespace scribova {

void ShowNotAvailableNote() { AVAlertNote(kNotAvailableText); }

}  // namespace scribova
