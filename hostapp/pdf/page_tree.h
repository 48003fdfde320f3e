// Walking a document's page tree by hand, for what MuPDF's own walk cannot
// do: mapping every page at once, and finding the pages of a broken tree.
#pragma once

#include "hostapp/pdf/model.h"

namespace hostapp::pdf {

// Inside a guard: walks the page tree depth first, as MuPDF finds pages,
// without entering a node twice. Pages go to leaves when it is not null;
// with fix, each page is taken once and takes the inheritable values of the
// nodes above it. Answers whether every node's /Count matches the pages
// below it and no node was met twice.
bool WalkPageTree(fz_context* ctx, pdf_document* doc, pdf_obj* root, pdf_obj* leaves, bool fix);

}  // namespace hostapp::pdf
