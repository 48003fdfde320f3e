#include "plugin/shell/pending_note.h"

#include "plugin/host/calls.h"

namespace scribova {

void ShowNotAvailableNote() {
    // The note alert arrives with the host's application table; until then
    // the command simply does nothing.
}

}  // namespace scribova
