/*
 * Enabled-state tests for commands: one needs an active document that permits creating
 * annotations, the other needs any active document.
 */
#include "plugin/shell/enabled_tests.h"

#include "plugin/host/calls.h"
#include "plugin/shell/annot_permission.h"

namespace scribova {

ASBool IsInkingEnabled(void*) {
    AVDoc view = AVAppGetActiveDoc();
    return view != nullptr && AnnotationCreationPermitted(view);
}

ASBool HasActiveDocument(void*) { return AVAppGetActiveDoc() != nullptr; }

}  // namespace scribova
