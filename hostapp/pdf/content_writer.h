// Content written back as bytes: unchanged elements keep the bytes they were
// read from, changed or created ones are serialised anew.
#pragma once

#include <string>

#include "hostapp/pdf/content.h"

namespace hostapp::pdf {

bool ElementChanged(const PDEElementRec_& e);
bool ContentChanged(const PDEContentRec_& content);
// The content's bytes. With commit, elements written anew take these bytes as
// their own, as if they had been read from the page.
std::string SerializeContent(PDDocRec_& doc, PDEContentRec_& content, pdf_obj* resources, bool commit);

}  // namespace hostapp::pdf
