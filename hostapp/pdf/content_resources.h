// Resources that written content names: each is added to the resource
// dictionary under a fresh name.
#pragma once

#include <string>

#include "hostapp/pdf/content.h"

namespace hostapp::pdf {

// The operator that sets the extended graphic state (its opacities) through a
// new resource; empty without a state or resources.
std::string ExtGStateOp(PDDocRec_& doc, PDEExtGState gs, pdf_obj* resources);
// The resource name of a new standard Type 1 font dictionary for the font.
std::string FontResource(PDDocRec_& doc, PDEFontRec_* font, pdf_obj* resources);

}  // namespace hostapp::pdf
