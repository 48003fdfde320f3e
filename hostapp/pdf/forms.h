// Interactive forms: fields by name, their kinds and flags, values with
// appearances drawn anew, and flattening pages (annotations and fields become
// page content).
#pragma once

#include "hostapp/pdf/model.h"

namespace hostapp::pdf {

bool HasAcroForm(PDDocRec_& doc);
// The terminal or non-terminal field with this fully qualified name, or null.
pdf_obj* FindField(PDDocRec_& doc, const char* name);
FormFieldInfoRec FieldInfo(PDDocRec_& doc, pdf_obj* field);
// Marks the field's widgets for new appearances.
void RedrawField(PDDocRec_& doc, pdf_obj* field);
// Draws the visible annotations and widgets of pages first..last into their
// content and takes them off the pages. Raises pdErrBadPageNumber.
void FlattenPages(PDDocRec_& doc, int first, int last);
// Runs a document script in a sandbox that knows only this document's
// flattenPages and numPages: no files, network or processes.
bool RunDocumentScript(PDDocRec_& doc, const char* script);

}  // namespace hostapp::pdf
