/*
 * Grants only when the host answers 0 to a request to create annotations; without a view the
 * answer is false.
 */
#include "plugin/document/annot_permission.h"

#include "plugin/document/acrobat_doc.h"
#include "sdk/pdtypes.h"

namespace scribova {

bool AnnotationCreationPermitted(AVDoc view) {
    if (view == nullptr) return false;
    return CAcrobatDoc(view).CheckAnnotPermission(PDPermReqOprCreate) == 0;
}

}  // namespace scribova
