/*
 * CAcrobatDoc wraps a PDDoc that may be null, taken directly, from a document view or from the
 * active view. Each method checks for null first and returns a neutral value: false, 0, -1 or
 * null. Page acquisition and creation hand the PDPage to CAcrobatPage::Attach, and a host error
 * raised inside turns into false. Form checks read the catalog's AcroForm dictionary directly, and
 * only when the Forms table is bound.
 */
#include "plugin/document/acrobat_doc.h"

#include <cstring>

#include "plugin/document/acrobat_page.h"
#include "plugin/host/calls.h"
#include "sdk/pdtypes.h"

namespace scribova {

namespace {

PDDoc DocOfView(AVDoc view) { return view != nullptr ? AVDocGetPDDoc(view) : nullptr; }

// The "Forms" table answers whether a document has an interactive form by
// its catalog's AcroForm fields; ask the same of the catalog directly.
bool CatalogHasFormFields(CosObj catalog) {
    if (catalog == nullptr) return false;
    CosObj acroForm = CosDictGet(catalog, ASAtomFromString("AcroForm"));
    if (acroForm == nullptr || CosObjGetType(acroForm) != CosDict) return false;
    CosObj fields = CosDictGet(acroForm, ASAtomFromString("Fields"));
    return fields != nullptr && CosObjGetType(fields) == CosArray && CosArrayLength(fields) > 0;
}

}  // namespace

CAcrobatDoc::CAcrobatDoc(PDDoc doc) : doc_(doc) {}
CAcrobatDoc::CAcrobatDoc(AVDoc docView) : doc_(DocOfView(docView)) {}
// With no active view, the object holds null and every query returns its neutral value.
CAcrobatDoc::CAcrobatDoc() : doc_(DocOfView(AVAppGetActiveDoc())) {}

ASInt32 CAcrobatDoc::GetPageCount() const { return doc_ != nullptr ? PDDocGetNumPages(doc_) : 0; }

bool CAcrobatDoc::AcquirePage(CAcrobatPage& page, ASInt32 pageNumber) const {
    if (doc_ == nullptr) return false;
    DURING
        PDPage acquired = PDDocAcquirePage(doc_, pageNumber);
        // If the host raises, Attach is not reached and the page object is left as it was.
        page.Attach(acquired);
    HANDLER
        return false;
    END_HANDLER
    return true;
}

bool CAcrobatDoc::CreatePage(CAcrobatPage& page, ASInt32 afterPage, const ASFixedRect& mediaBox) const {
    if (doc_ == nullptr) return false;
    DURING
        PDPage created = PDDocCreatePage(doc_, afterPage, &mediaBox);
        // A null page from the host counts as failure just like a raised error.
        if (created == nullptr) return false;
        page.Attach(created);
    HANDLER
        return false;
    END_HANDLER
    return true;
}

// -1 with no document; callers here treat only 0 as permission granted.
ASInt32 CAcrobatDoc::CheckPermission(ASInt32 objectClass, ASInt32 operation) const {
    if (doc_ == nullptr) return -1;
    return PDDocPermRequest(doc_, objectClass, operation);
}

ASInt32 CAcrobatDoc::CheckAnnotPermission(ASInt32 operation) const {
    return CheckPermission(PDPermReqObjAnnot, operation);
}

ASInt32 CAcrobatDoc::CheckFormPermission(ASInt32 operation) const {
    return CheckPermission(PDPermReqObjForm, operation);
}

CosDoc CAcrobatDoc::GetCosDoc() const { return doc_ != nullptr ? PDDocGetCosDoc(doc_) : nullptr; }

CosObj CAcrobatDoc::GetCatalog() const { return doc_ != nullptr ? CosDocGetRoot(PDDocGetCosDoc(doc_)) : nullptr; }

// Needs both a document and a bound Forms table; a host error while reading the catalog gives
// false.
bool CAcrobatDoc::IsFormDocument() const {
    if (doc_ == nullptr || !host::IsBound(sdk::TableId::Forms)) return false;
    bool isForm = false;
    DURING
        isForm = CatalogHasFormFields(GetCatalog());
    HANDLER
        return false;
    END_HANDLER
    return isForm;
}

// Only the presence of an XFA key in the AcroForm dictionary counts, whatever its value.
bool CAcrobatDoc::HasXFAForm() const {
    if (!IsFormDocument()) return false;
    bool hasXfa = false;
    DURING
        CosObj catalog = GetCatalog();
        CosObj acroForm = catalog != nullptr ? CosDictGet(catalog, ASAtomFromString("AcroForm")) : nullptr;
        hasXfa = acroForm != nullptr && CosObjGetType(acroForm) == CosDict &&
                 CosDictKnown(acroForm, ASAtomFromString("XFA"));
    HANDLER
        return false;
    END_HANDLER
    return hasXfa;
}

bool CAcrobatDoc::GetProgressMonitor() {
    if (doc_ == nullptr) return false;
    // Fills progressClientData_ for later use and returns the host's answer.
    return AVAppGetDocProgressMonitor(&progressClientData_);
}

}  // namespace scribova
