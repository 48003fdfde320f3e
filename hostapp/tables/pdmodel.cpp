// The "PDModel" table: documents, pages, permissions and annotations.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "hostapp/core/atoms.h"
#include "hostapp/core/notifications.h"
#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"

using namespace hostapp::pdf;

namespace {

// The default appearance of a new free text annotation: Helvetica 12, black.
constexpr std::string_view kFreeTextAppearance = "/Helv 12 Tf 0 g";

// Copies a MuPDF rectangle into fixed point field by field (x0 to left, y0 to bottom, x1 to right,
// y1 to top); unlike ToRect it never reorders the corners, so an inverted rectangle stays
// inverted.
ASFixedRect ToFixedRect(const fz_rect& r) {
    ASFixedRect out;
    out.left = FloatToFixed(r.x0);
    out.bottom = FloatToFixed(r.y0);
    out.right = FloatToFixed(r.x1);
    out.top = FloatToFixed(r.y1);
    return out;
}

// A PDF rectangle array [left bottom right top], normalised.
fz_rect ToRect(const ASFixedRect& r) {
    const double l = FixedToFloat(r.left), rt = FixedToFloat(r.right);
    const double t = FixedToFloat(r.top), b = FixedToFloat(r.bottom);
    // Swapped corners are reordered with min/max. For example, left 200, right 100, top 50 and
    // bottom 300 give x0 100, y0 50, x1 200 and y1 300.
    return fz_make_rect(static_cast<float>(std::min(l, rt)), static_cast<float>(std::min(t, b)),
                        static_cast<float>(std::max(l, rt)), static_cast<float>(std::max(t, b)));
}

// An indirect reference to an indirect object given by its dictionary.
pdf_obj* NewRefTo(fz_context* ctx, pdf_document* doc, pdf_obj* dict) {
    // The caller owns the returned reference and must drop it. A dictionary that is already a
    // reference is kept again. A direct dictionary is addressed through the number of the indirect
    // object that holds it, with generation 0. A dictionary held by no indirect object throws.
    if (pdf_is_indirect(ctx, dict)) return pdf_keep_obj(ctx, dict);
    const int num = pdf_obj_parent_num(ctx, dict);
    if (num <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "object is not indirect");
    return pdf_new_indirect(ctx, doc, num, 0);
}

// A missing /Annots, or one that is not an array, gives nullptr, so callers treat both as a page
// with no annotations.
pdf_obj* AnnotsArray(fz_context* ctx, pdf_obj* page) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    return pdf_is_array(ctx, annots) ? annots : nullptr;
}

// Beyond CheckAnnot, this requires the record's object to still resolve to a dictionary. If that
// test does not complete, valid stays false and pdErrBadAnnot is raised.
PDAnnotRec_& ValidAnnot(PDAnnot annot) {
    PDAnnotRec_& a = CheckAnnot(annot);
    bool valid = false;
    TryGuard([&](fz_context* ctx) { valid = pdf_is_dict(ctx, a.obj) != 0; });
    if (!valid) ASRaise(pdErrBadAnnot);
    return a;
}

// Every right defaults to true, so a document without encryption reports all operations as
// allowed.
struct Permissions {
    bool encrypted = false;
    bool print = true, modify = true, copy = true, annotate = true, form = true, assemble = true;
};

Permissions ReadPermissions(PDDocRec_& doc) {
    Permissions p;
    Guard([&](fz_context* ctx) {
        // Encryption is judged only by whether the document has a crypt object.
        p.encrypted = doc.doc->crypt != nullptr;
        // The owner password grants every permission.
        if (!p.encrypted || doc.ownerUnlocked) return;
        p.print = pdf_has_permission(ctx, doc.doc, FZ_PERMISSION_PRINT);
        p.modify = pdf_has_permission(ctx, doc.doc, FZ_PERMISSION_EDIT);
        p.copy = pdf_has_permission(ctx, doc.doc, FZ_PERMISSION_COPY);
        p.annotate = pdf_has_permission(ctx, doc.doc, FZ_PERMISSION_ANNOTATE);
        const int bits = pdf_document_permissions(ctx, doc.doc);
        // Form filling is also granted by the annotate right, and assembly by the edit right. So a
        // document whose bits allow annotating but not forms still reports form as true.
        p.form = (bits & PDF_PERM_FORM) != 0 || p.annotate;
        p.assemble = (bits & PDF_PERM_ASSEMBLE) != 0 || p.modify;
    });
    return p;
}

// Read-only operations are always allowed. Copy and print follow their own rights, and every
// changing operation needs the annotate right. Operations not listed are refused.
bool AnnotOperationAllowed(const Permissions& p, ASInt32 opr) {
    switch (opr) {
        case PDPermReqOprCopy: return p.copy;
        case PDPermReqOprPrintHigh:
        case PDPermReqOprPrintLow: return p.print;
        case PDPermReqOprAccessible:
        case PDPermReqOprSelect:
        case PDPermReqOprOpen:
        case PDPermReqOprExport: return true;
        case PDPermReqOprAll:
        case PDPermReqOprAny:
        case PDPermReqOprCreate:
        case PDPermReqOprDelete:
        case PDPermReqOprModify:
        case PDPermReqOprImport:
        case PDPermReqOprFillIn:
        case PDPermReqOprRotate: return p.annotate;
        default: return false;
    }
}

// Filling and importing need the form right. Structural changes need both annotate and modify, so
// annotate alone does not let a form field be created or deleted.
bool FormOperationAllowed(const Permissions& p, ASInt32 opr) {
    switch (opr) {
        case PDPermReqOprFillIn:
        case PDPermReqOprImport: return p.form;
        case PDPermReqOprExport:
        case PDPermReqOprOpen:
        case PDPermReqOprSelect:
        case PDPermReqOprAccessible: return true;
        case PDPermReqOprCopy: return p.copy;
        case PDPermReqOprPrintHigh:
        case PDPermReqOprPrintLow: return p.print;
        case PDPermReqOprAll:
        case PDPermReqOprAny:
        case PDPermReqOprCreate:
        case PDPermReqOprDelete:
        case PDPermReqOprModify:
        case PDPermReqOprRotate: return p.annotate && p.modify;
        default: return false;
    }
}

// Read-only operations are always allowed. Any other operation on a page needs the assemble right,
// and on every other object type the modify right. For example, deleting a page with assembly
// allowed but editing denied is granted.
bool DocOperationAllowed(const Permissions& p, ASInt32 obj, ASInt32 opr) {
    switch (opr) {
        case PDPermReqOprCopy: return p.copy;
        case PDPermReqOprPrintHigh:
        case PDPermReqOprPrintLow: return p.print;
        case PDPermReqOprOpen:
        case PDPermReqOprSelect:
        case PDPermReqOprAccessible:
        case PDPermReqOprExport: return true;
        default: return obj == PDPermReqObjPage ? p.assemble : p.modify;
    }
}

// Writes the rectangle under the given key, then flags the annotation for a new appearance, since
// its drawn size depends on it.
void PutRectArray(PDAnnotRec_& a, pdf_obj* key, const fz_rect& r) {
    Guard([&](fz_context* ctx) { pdf_dict_put_rect(ctx, a.obj, key, r); }, pdErrBadAnnot);
    MarkNeedsAppearance(a);
}

}  // namespace

namespace hostimpl {

// ---- Documents -------------------------------------------------------------

PDDoc PDDocOpen(const char* path, const char* password) {
    // A null or empty path is refused before any open is tried; a null password is passed on as an
    // empty string.
    if (path == nullptr || *path == '\0') ASRaise(genErrBadParm);
    return OpenDocument(path, password == nullptr ? "" : password);
}

void PDDocClose(PDDoc doc) {
    CheckDoc(doc);
    // The notification goes out before CloseDocument, so listeners still receive a handle that
    // passes CheckDoc.
    hostapp::SendNotification(kNotifyPDDocWillClose, doc);
    CloseDocument(doc);
}

void PDDocSave(PDDoc doc, const char* path) {
    CheckDoc(doc);
    hostapp::SendNotification(kNotifyPDDocWillSave, doc);
    // A null path is passed on as an empty std::filesystem::path.
    SaveDocument(doc, path == nullptr ? std::filesystem::path() : std::filesystem::path(path));
}

ASInt32 PDDocGetNumPages(PDDoc doc) { return PageCount(CheckDoc(doc)); }

PDPage PDDocAcquirePage(PDDoc doc, ASInt32 number) {
    PDDocRec_& d = CheckDoc(doc);
    // Every acquisition raises the page's count; each must be matched by one PDPageRelease.
    PDPage page = WrapPage(d, PageObject(d, number));
    ++page->acquisitions;
    return page;
}

void PDPageRelease(PDPage page) {
    if (page == nullptr) return;
    // A null page is ignored and the count never drops below zero. Only the release that takes it
    // from 1 to 0 reports to the document that the page was left.
    if (page->acquisitions > 0 && --page->acquisitions == 0 && page->doc != nullptr) NotePageLeft(*page->doc);
}

ASInt32 PDPageGetNumber(PDPage page) { return PageNumber(CheckPage(page)); }

PDDoc PDPageGetDoc(PDPage page) { return CheckPage(page).doc; }

void PDPageGetMediaBox(PDPage page, ASFixedRect* box) {
    if (box == nullptr) ASRaise(genErrBadParm);
    *box = ToFixedRect(PageMediaBox(CheckPage(page)));
}

void PDPageGetCropBox(PDPage page, ASFixedRect* box) {
    if (box == nullptr) ASRaise(genErrBadParm);
    *box = ToFixedRect(PageCropBox(CheckPage(page)));
}

void PDPageSetCropBox(PDPage page, const ASFixedRect* box) {
    // The page is checked before the box, so a bad page is reported ahead of a null box.
    PDPageRec_& p = CheckPage(page);
    if (box == nullptr) ASRaise(genErrBadParm);
    const fz_rect r = ToRect(*box);
    Guard([&](fz_context* ctx) { pdf_dict_put_rect(ctx, p.obj, PDF_NAME(CropBox), r); });
    MarkChanged(*p.doc);
    // A crop box change is counted as a page shape change, not a page-wide change, so cached page
    // text in find_text.cpp is kept.
    ++p.doc->pageShapeChanges;
}

ASInt32 PDPageGetRotate(PDPage page) { return PageRotation(CheckPage(page)); }

PDPage PDDocCreatePage(PDDoc doc, ASInt32 afterPage, const ASFixedRect* mediaBox) {
    PDDocRec_& d = CheckDoc(doc);
    if (mediaBox == nullptr) ASRaise(genErrBadParm);
    const int count = PageCount(d);
    // afterPage may range from PDBeforeFirstPage to the last page index, and the page goes in at
    // afterPage + 1. With 3 pages, afterPage 2 appends at index 3, and 3 is refused.
    if (afterPage < PDBeforeFirstPage || afterPage >= count) ASRaise(pdErrBadPageNumber);
    const fz_rect box = ToRect(*mediaBox);
    if (fz_is_empty_rect(box)) ASRaise(genErrBadParm);
    pdf_document* pdoc = d.doc;
    pdf_obj* pageRef = nullptr;
    // The page tree map is forgotten before the tree is changed, so no lookup uses the old
    // numbering.
    ForgetPageTreeMap(d);
    Guard([&](fz_context* ctx) {
        pdf_obj* resources = pdf_new_dict(ctx, pdoc, 1);
        fz_buffer* contents = nullptr;
        // fz_var is needed because contents is assigned inside fz_try and read in fz_always after
        // a possible longjmp.
        fz_var(contents);
        fz_try(ctx) {
            contents = fz_new_buffer(ctx, 1);
            pageRef = pdf_add_page(ctx, pdoc, box, 0, resources, contents);
            pdf_insert_page(ctx, pdoc, afterPage + 1, pageRef);
        }
        fz_always(ctx) {
            // The local resources and buffer references are dropped whether or not the add
            // succeeds. On failure the catch also drops any page object already made.
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, contents);
        }
        fz_catch(ctx) {
            pdf_drop_obj(ctx, pageRef);
            fz_rethrow(ctx);
        }
    });
    PDPage page = WrapPage(d, pageRef);
    // The page is wrapped first and the local reference from pdf_add_page dropped after, so the
    // object stays referenced while WrapPage runs. The new page comes back already acquired once.
    pdf_drop_obj(Ctx(), pageRef);
    ++page->acquisitions;
    MarkChanged(d);
    return page;
}

ASInt32 PDDocPermRequest(PDDoc doc, ASInt32 object, ASInt32 operation) {
    PDDocRec_& d = CheckDoc(doc);
    // Operations outside the PDPermReqOprAll to PDPermReqOprExport span are answered as unknown
    // before the permissions are read.
    if (operation < PDPermReqOprAll || operation > PDPermReqOprExport) return PDPermReqUnknownOperation;
    const Permissions p = ReadPermissions(d);
    bool allowed = false;
    switch (object) {
        case PDPermReqObjAnnot: allowed = AnnotOperationAllowed(p, operation); break;
        case PDPermReqObjForm: allowed = FormOperationAllowed(p, operation); break;
        case PDPermReqObjDoc:
        case PDPermReqObjPage:
        case PDPermReqObjLink:
        case PDPermReqObjBookmark:
        case PDPermReqObjThumbnail:
        case PDPermReqObjSignature: allowed = DocOperationAllowed(p, object, operation); break;
        default: return PDPermReqUnknownObject;
    }
    return allowed ? PDPermReqGranted : PDPermReqDenied;
}

ASInt32 PDDocGetFlags(PDDoc doc) {
    PDDocRec_& d = CheckDoc(doc);
    ASInt32 flags = 0;
    if (d.needsSave) flags |= PDDocNeedsSave;
    if (d.repaired) flags |= PDDocWasRepaired;
    // Encryption is read fresh from the document on each call, not stored in the flags.
    if (ReadPermissions(d).encrypted) flags |= PDDocIsEncrypted;
    return flags;
}

void PDDocSetFlags(PDDoc doc, ASInt32 flags) {
    // A change the document does not hold yet (pooled ink) is a change too.
    if (flags & PDDocNeedsSave) {
        MarkChanged(CheckDoc(doc));
        ++CheckDoc(doc).flagChanges;
    }
}

void PDDocClearFlags(PDDoc doc, ASInt32 flags) {
    // Only PDDocNeedsSave is cleared, and the document is checked only when that bit is given.
    if (flags & PDDocNeedsSave) CheckDoc(doc).needsSave = false;
}

CosDoc PDDocGetCosDoc(PDDoc doc) { return &CheckDoc(doc).cos; }

CosObj PDPageGetCosObj(PDPage page) {
    PDPageRec_& p = CheckPage(page);
    return WrapObj(*p.doc, p.obj);
}

// ---- Annotations on a page ------------------------------------------------

ASInt32 PDPageGetNumAnnots(PDPage page) {
    PDPageRec_& p = CheckPage(page);
    // A page without an /Annots array counts 0.
    ASInt32 n = 0;
    Guard([&](fz_context* ctx) {
        pdf_obj* annots = AnnotsArray(ctx, p.obj);
        n = annots != nullptr ? pdf_array_len(ctx, annots) : 0;
    });
    return n;
}

PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index) {
    PDPageRec_& p = CheckPage(page);
    pdf_obj* entry = nullptr;
    bool inRange = false;
    Guard([&](fz_context* ctx) {
        pdf_obj* annots = AnnotsArray(ctx, p.obj);
        // Negative indexes, indexes past the end and a page with no /Annots array all fail here
        // and raise genErrBadParm after the guarded block.
        inRange = annots != nullptr && index >= 0 && index < pdf_array_len(ctx, annots);
        if (inRange) entry = pdf_array_get(ctx, annots, index);
    });
    if (!inRange) ASRaise(genErrBadParm);
    // The array entry is wrapped as stored, which may be a reference.
    return WrapAnnot(*p.doc, entry);
}

void PDPageRemoveAnnot(PDPage page, ASInt32 index) {
    PDPageRec_& p = CheckPage(page);
    bool inRange = false;
    Guard([&](fz_context* ctx) {
        pdf_obj* annots = AnnotsArray(ctx, p.obj);
        inRange = annots != nullptr && index >= 0 && index < pdf_array_len(ctx, annots);
        // Only the array entry is removed; the annotation object itself is not deleted and keeps
        // any /P it had.
        if (inRange) pdf_array_delete(ctx, annots, index);
    });
    if (!inRange) ASRaise(genErrBadParm);
    MarkChanged(*p.doc);
    // A page-wide change resets the cached findable text of the whole document in find_text.cpp.
    ++p.doc->pageWideChanges;
}

PDAnnot PDPageCreateAnnot(PDPage page, ASAtom subtype, const ASFixedRect* rect) {
    PDPageRec_& p = CheckPage(page);
    const char* name = hostapp::AtomString(subtype);
    // The subtype atom must have a string; its text is written unchanged as the /Subtype name.
    if (name == nullptr || rect == nullptr) ASRaise(genErrBadParm);
    const fz_rect r = ToRect(*rect);
    pdf_document* pdoc = p.doc->doc;
    pdf_obj* ref = nullptr;
    Guard([&](fz_context* ctx) {
        pdf_obj* dict = pdf_new_dict(ctx, pdoc, 4);
        fz_try(ctx) {
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put_name(ctx, dict, PDF_NAME(Subtype), name);
            pdf_dict_put_rect(ctx, dict, PDF_NAME(Rect), r);
            // A free text annotation must say how its text is set; this is
            // what its drawn appearance uses unless a caller changes it.
            if (std::string_view(name) == "FreeText")
                pdf_dict_put_string(ctx, dict, PDF_NAME(DA), kFreeTextAppearance.data(), kFreeTextAppearance.size());
            // The dictionary becomes a new indirect object that is on no page yet and has no /P;
            // PDPageAddAnnot must put it on a page.
            ref = pdf_add_object(ctx, pdoc, dict);
        }
        fz_always(ctx) { pdf_drop_obj(ctx, dict); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    PDAnnot annot = WrapAnnot(*p.doc, ref);
    // The local reference is dropped only after WrapAnnot. The annotation is then queued for its
    // first appearance.
    pdf_drop_obj(Ctx(), ref);
    QueueAppearance(*annot);
    return annot;
}

void PDPageAddAnnot(PDPage page, ASInt32 addAfter, PDAnnot annot) {
    PDPageRec_& p = CheckPage(page);
    PDAnnotRec_& a = ValidAnnot(annot);
    // An annotation can only be added to a page of the same document.
    if (a.doc != p.doc) ASRaise(genErrBadParm);
    pdf_document* pdoc = p.doc->doc;
    bool inRange = true;
    Guard([&](fz_context* ctx) {
        pdf_obj* annots = AnnotsArray(ctx, p.obj);
        if (annots == nullptr) annots = pdf_dict_put_array(ctx, p.obj, PDF_NAME(Annots), 4);
        const int n = pdf_array_len(ctx, annots);
        int at = n;
        // Position rules: PDBeforeFirstPage inserts at 0, an index n inserts at n + 1,
        // PDAfterLastAnnot appends, and any other negative value is refused. For example, with 3
        // entries addAfter 1 inserts at 2 and addAfter 3 gives 4, which is refused.
        if (addAfter == PDBeforeFirstPage) at = 0;
        else if (addAfter >= 0) at = addAfter + 1;
        else if (addAfter != PDAfterLastAnnot) at = -1;
        if (at < 0 || at > n) {
            inRange = false;
            return;
        }
        // The reference is made before fz_try, so a throw here leaves nothing to drop. The page
        // reference is declared with fz_var because fz_always reads it after a possible longjmp.
        pdf_obj* ref = NewRefTo(ctx, pdoc, a.obj);
        pdf_obj* pageRef = nullptr;
        fz_var(pageRef);
        fz_try(ctx) {
            pdf_array_insert(ctx, annots, ref, at);
            pageRef = NewRefTo(ctx, pdoc, p.obj);
            // /P is pointed back at this page, so the annotation records its owner.
            pdf_dict_put(ctx, a.obj, PDF_NAME(P), pageRef);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, ref);
            pdf_drop_obj(ctx, pageRef);
        }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, pdErrBadAnnot);
    if (!inRange) ASRaise(genErrBadParm);
    MarkNeedsAppearance(a);
}

// ---- One annotation -------------------------------------------------------

ASBool PDAnnotIsValid(PDAnnot annot) {
    // Unlike ValidAnnot, this reports problems as false instead of raising, including a record
    // without a document.
    if (annot == nullptr || annot->doc == nullptr) return false;
    bool valid = false;
    TryGuard([&](fz_context* ctx) { valid = pdf_is_dict(ctx, annot->obj) != 0; });
    return valid;
}

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
    PDAnnotRec_& a = ValidAnnot(annot);
    const char* name = nullptr;
    Guard([&](fz_context* ctx) {
        pdf_obj* subtype = pdf_dict_get(ctx, a.obj, PDF_NAME(Subtype));
        if (pdf_is_name(ctx, subtype)) name = pdf_to_name(ctx, subtype);
    });
    // A missing /Subtype, or one that is not a name, gives ASAtomNull.
    return name == nullptr ? ASAtomNull : hostapp::InternAtom(name);
}

void PDAnnotGetRect(PDAnnot annot, ASFixedRect* rect) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (rect == nullptr) ASRaise(genErrBadParm);
    // r starts as the empty rectangle, so a read that does not complete yields it.
    fz_rect r = fz_empty_rect;
    Guard([&](fz_context* ctx) { r = pdf_dict_get_rect(ctx, a.obj, PDF_NAME(Rect)); });
    *rect = ToFixedRect(r);
}

void PDAnnotSetRect(PDAnnot annot, const ASFixedRect* rect) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (rect == nullptr) ASRaise(genErrBadParm);
    PutRectArray(a, PDF_NAME(Rect), ToRect(*rect));
}

ASBool PDAnnotGetColor(PDAnnot annot, PDColorValue color) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (color == nullptr) ASRaise(genErrBadParm);
    int n = 0;
    float values[4] = {0, 0, 0, 0};
    Guard([&](fz_context* ctx) {
        pdf_obj* c = pdf_dict_get(ctx, a.obj, PDF_NAME(C));
        n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : 0;
        // Only 1, 3 or 4 components are read, as gray, RGB or CMYK. Any other length, including an
        // empty array, reports no color and leaves color untouched.
        if (n != 1 && n != 3 && n != 4) n = 0;
        for (int i = 0; i < n; ++i) values[i] = pdf_array_get_real(ctx, c, i);
    });
    if (n == 0) return false;
    *color = PDColorValueRec{};
    color->space = n == 1 ? PDDeviceGray : n == 3 ? PDDeviceRGB : PDDeviceCMYK;
    for (int i = 0; i < n; ++i) color->value[i] = FloatToFixed(values[i]);
    return true;
}

void PDAnnotSetColor(PDAnnot annot, const PDColorValueRec* color) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (color == nullptr) ASRaise(genErrBadParm);
    // Only gray, RGB and CMYK are accepted. The array is replaced with exactly that many reals, 3
    // for RGB, taken from the first value slots.
    const int n = color->space == PDDeviceGray ? 1 : color->space == PDDeviceRGB ? 3
                : color->space == PDDeviceCMYK ? 4 : 0;
    if (n == 0) ASRaise(genErrBadParm);
    float values[4];
    for (int i = 0; i < 4; ++i) values[i] = static_cast<float>(FixedToFloat(color->value[i]));
    Guard([&](fz_context* ctx) {
        pdf_obj* c = pdf_dict_put_array(ctx, a.obj, PDF_NAME(C), n);
        for (int i = 0; i < n; ++i) pdf_array_push_real(ctx, c, values[i]);
    }, pdErrBadAnnot);
    MarkNeedsAppearance(a);
}

ASUns32 PDAnnotGetFlags(PDAnnot annot) {
    PDAnnotRec_& a = ValidAnnot(annot);
    ASUns32 flags = 0;
    // A missing /F reads as 0.
    Guard([&](fz_context* ctx) { flags = static_cast<ASUns32>(pdf_dict_get_int(ctx, a.obj, PDF_NAME(F))); });
    return flags;
}

void PDAnnotSetFlags(PDAnnot annot, ASUns32 flags) {
    PDAnnotRec_& a = ValidAnnot(annot);
    Guard([&](fz_context* ctx) { pdf_dict_put_int(ctx, a.obj, PDF_NAME(F), static_cast<int64_t>(flags)); },
          pdErrBadAnnot);
    MarkNeedsAppearance(a);
}

void PDAnnotSetDate(PDAnnot annot, const ASTimeRec* date) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (date == nullptr) ASRaise(genErrBadParm);
    char text[64];
    // The date is written as D:YYYYMMDDHHmmSS with no time zone, and fields are printed unchecked;
    // a year of 987 becomes 0987.
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", date->year, date->month, date->date,
                  date->hour, date->minute, date->second);
    Guard([&](fz_context* ctx) { pdf_dict_put_text_string(ctx, a.obj, PDF_NAME(M), text); }, pdErrBadAnnot);
    // Only the document is marked changed; no new appearance is requested for a date.
    MarkChanged(*a.doc);
}

ASBool PDAnnotGetDate(PDAnnot annot, ASTimeRec* date) {
    PDAnnotRec_& a = ValidAnnot(annot);
    if (date == nullptr) ASRaise(genErrBadParm);
    const char* text = nullptr;
    Guard([&](fz_context* ctx) { text = pdf_dict_get_text_string(ctx, a.obj, PDF_NAME(M)); });
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text == nullptr) return false;
    // A leading "D:" is optional.
    if (text[0] == 'D' && text[1] == ':') text += 2;
    // At least year, month and day must parse. Text holding only YYYYMMDD gives hour, minute and
    // second 0. Fewer than three fields returns false and leaves date untouched.
    if (std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) < 3) return false;
    *date = ASTimeRec{static_cast<ASInt16>(y), static_cast<ASInt16>(mo), static_cast<ASInt16>(d),
                      static_cast<ASInt16>(h), static_cast<ASInt16>(mi), static_cast<ASInt16>(s)};
    return true;
}

CosObj PDAnnotGetCosObj(PDAnnot annot) {
    PDAnnotRec_& a = CheckAnnot(annot);
    return WrapObj(*a.doc, a.obj);
}

PDAnnot PDAnnotFromCosObj(CosObj obj) {
    // A null object, or one without a document, raises pdErrBadCosObj instead of genErrBadParm.
    if (obj == nullptr || obj->doc == nullptr) ASRaise(pdErrBadCosObj);
    return WrapAnnot(*obj->doc, Unwrap(obj));
}

// Nothing is recorded before a change; only the handle is checked.
void PDAnnotNotifyWillChange(PDAnnot annot, ASAtom) { CheckAnnot(annot); }

void PDAnnotNotifyDidChange(PDAnnot annot, ASAtom, ASErrorCode error) {
    PDAnnotRec_& a = CheckAnnot(annot);
    // The appearance is refreshed only after a change that reports no error.
    if (error == genErrNoError) MarkNeedsAppearance(a);
}

void PDPageNotifyContentsDidChange(PDPage page) {
    PDDocRec_& doc = *CheckPage(page).doc;
    MarkChanged(doc);
    // A contents change counts as page-wide, which invalidates the cached findable text of every
    // page of the document.
    ++doc.pageWideChanges;
}

}  // namespace hostimpl
