// Whether a document view's document lets the user create annotations: the
// test behind every pen command's enabled state.
#pragma once

#include "sdk/types.h"

namespace scribova {

bool AnnotationCreationPermitted(AVDoc view);

}  // namespace scribova
