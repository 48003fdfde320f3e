/*
 * Both tests ask the host for the active document view; inking also needs annotation-creation
 * permission.
 */
#include "plugin/inking/enabled_tests.h"

#include "plugin/document/annot_permission.h"
#include "plugin/host/calls.h"

namespace scribova {

ASBool IsInkingEnabled(void*) {
    AVDoc view = AVAppGetActiveDoc();
    return view != nullptr && AnnotationCreationPermitted(view);
}

ASBool HasActiveDocument(void*) { return AVAppGetActiveDoc() != nullptr; }

}  // namespace scribova
