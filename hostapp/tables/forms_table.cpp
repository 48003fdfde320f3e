// The "Forms" table: whether a document has an interactive form, fields by
// name with their kinds, flags and values, and document scripts.
#include "hostapp/pdf/forms.h"
#include "hostapp/tables/impl.h"

using namespace hostapp::pdf;

namespace {

PDDocRec_& DocOfField(CosObj field) {
    if (field == nullptr || field->doc == nullptr) ASRaise(pdErrBadCosObj);
    return *field->doc;
}

}  // namespace

namespace hostimpl {

ASBool FormsIsPDDocAcroForm(PDDoc doc) { return HasAcroForm(CheckDoc(doc)); }

CosObj FormsGetFieldByName(PDDoc doc, const char* name) {
    PDDocRec_& d = CheckDoc(doc);
    return WrapObj(d, FindField(d, name));
}

ASBool FormsGetFieldInfo(CosObj field, FormFieldInfoRec* info) {
    if (info == nullptr) ASRaise(genErrBadParm);
    *info = FieldInfo(DocOfField(field), Unwrap(field));
    return true;
}

ASUns32 FormsGetFieldFlags(CosObj field) { return FieldInfo(DocOfField(field), Unwrap(field)).flags; }

void FormsSetFieldFlags(CosObj field, ASUns32 flags) {
    PDDocRec_& doc = DocOfField(field);
    pdf_obj* f = Unwrap(field);
    FieldInfo(doc, f);   // a field at all
    Guard([&](fz_context* ctx) { pdf_dict_put_int(ctx, f, PDF_NAME(Ff), static_cast<int64_t>(flags)); });
    MarkChanged(doc);
}

void FormsSetFieldValue(CosObj field, CosObj value) {
    PDDocRec_& doc = DocOfField(field);
    pdf_obj* f = Unwrap(field);
    if (FieldInfo(doc, f).kind == kFormFieldUnknown) ASRaise(pdErrBadCosObj);
    if (value != nullptr && value->doc != &doc) ASRaise(genErrBadParm);
    pdf_obj* v = Unwrap(value);
    Guard([&](fz_context* ctx) {
        if (v == nullptr) pdf_dict_del(ctx, f, PDF_NAME(V));
        else pdf_dict_put(ctx, f, PDF_NAME(V), v);
    });
    RedrawField(doc, f);
}

ASBool FormsExecuteDocScript(PDDoc doc, const char* script, ASBool wantResult) {
    (void)wantResult;   // scripts run for their effect; no value is handed back
    return RunDocumentScript(CheckDoc(doc), script);
}

// After a failed change, the field's widgets are drawn again from the value
// the field holds, so what is shown matches what is stored.
void FormsFieldChangeFailed(CosObj field) { RedrawField(DocOfField(field), Unwrap(field)); }

}  // namespace hostimpl
