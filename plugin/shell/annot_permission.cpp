#include "plugin/shell/annot_permission.h"

namespace scribova {

// The document layer answers this through the document's annotation
// permission (operation 2, creation). Until that layer is part of the
// plug-in, an open document counts as permitting it.
bool AnnotationCreationPermitted(AVDoc view) { return view != nullptr; }

}  // namespace scribova
