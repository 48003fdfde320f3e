// Mending damaged files as they open (and before a full save): what MuPDF
// leaves for a later first read is found and repaired before the user's
// changes, so that no rebuild can drop them.
#pragma once

#include <cstdint>

#include "hostapp/pdf/engine.h"

namespace hostapp::pdf {

// Inside a guard: the first object that the cross-reference table does not
// lead to, or 0.
int FirstMisplacedObject(fz_context* ctx, pdf_document* doc);
// Inside a guard: gives streams whose direct /Length does not reach their
// "endstream" the length their data has; answers how many were mended.
int MendStreamLengths(fz_context* ctx, pdf_document* doc);
// Loads a misplaced object, so that MuPDF rebuilds the table now.
void RepairNow(pdf_document* doc, int num);
// Rebuilds a page tree whose counts lie or that loops as one node holding
// the pages found; answers whether it was rebuilt.
bool RebuildBrokenPageTree(pdf_document* doc);
// Makes every object that cannot be parsed null; answers how many.
int DropUnreadableObjects(pdf_document* doc);

}  // namespace hostapp::pdf
