#include "hostapp/pdf/model.h"

namespace hostapp::pdf {

int IndirectNumber(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
    if (obj == nullptr) return 0;
    if (pdf_is_indirect(ctx, obj)) return pdf_to_num(ctx, obj);
    if (!pdf_is_dict(ctx, obj) && !pdf_is_array(ctx, obj)) return 0;
    const int num = pdf_obj_parent_num(ctx, obj);
    if (num <= 0 || num >= pdf_xref_len(ctx, doc)) return 0;
    // A direct object inside object num shares its parent number: check.
    pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
    volatile bool same = false;
    fz_try(ctx) { same = pdf_resolve_indirect(ctx, ref) == obj; }
    fz_always(ctx) { pdf_drop_obj(ctx, ref); }
    fz_catch(ctx) { same = false; }
    return same ? num : 0;
}

PDPageRec_& CheckPage(PDPage page) {
    if (page == nullptr || page->doc == nullptr) ASRaise(genErrBadParm);
    return *page;
}

PDAnnotRec_& CheckAnnot(PDAnnot annot) {
    if (annot == nullptr || annot->doc == nullptr) ASRaise(pdErrBadAnnot);
    return *annot;
}

CosObj WrapNewObj(PDDocRec_& doc, pdf_obj* obj) {
    if (obj == nullptr) return nullptr;
    return &doc.objectStore.emplace_back(CosObjRec_{&doc, pdf_keep_obj(Ctx(), obj), nullptr});
}

CosObj WrapObj(PDDocRec_& doc, pdf_obj* obj) {
    if (obj == nullptr) return nullptr;
    if (CosObj number = WrapNumber(doc, obj)) return number;
    auto [it, added] = doc.objects.try_emplace(obj, nullptr);
    if (added) it->second = WrapNewObj(doc, obj);
    return it->second;
}

namespace {

// Inside a guard: the object at place (not kept), or null when the place no
// longer holds one. Borrowed from the table: use it before MuPDF is called again.
pdf_obj* FindAt(fz_context* ctx, pdf_document* doc, const CosObjPlace& place) {
    if (place.num <= 0 || place.num >= pdf_xref_len(ctx, doc)) return nullptr;
    pdf_obj* ref = pdf_new_indirect(ctx, doc, place.num, 0);
    pdf_obj* at = nullptr;
    fz_try(ctx) {
        at = pdf_resolve_indirect(ctx, ref);
        for (const CosObjPlace::Step& step : place.steps) {
            if (at == nullptr) break;
            at = step.key.empty() ? (pdf_is_array(ctx, at) ? pdf_array_get(ctx, at, step.index) : nullptr)
                                  : (pdf_is_dict(ctx, at) ? pdf_dict_gets(ctx, at, step.key.c_str()) : nullptr);
        }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, ref); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return at;
}

// A handle whose object was let go with the parsed object it was part of
// finds it again where it was.
pdf_obj* FindAgain(CosObjRec_& handle) {
    PDDocRec_& doc = *handle.doc;
    const CosObjPlace* place = handle.away.get();
    pdf_obj* found = nullptr;
    TryGuard([&](fz_context* ctx) {
        pdf_obj* at = FindAt(ctx, doc.doc, *place);
        // An object since taken out (null in its place) is gone.
        if (pdf_is_indirect(ctx, at) || !pdf_is_null(ctx, at)) found = pdf_keep_obj(ctx, at);
    });
    if (found == nullptr) return nullptr;
    handle.obj = found;
    handle.away.reset();
    doc.objects.try_emplace(found, &handle);
    return found;
}

}  // namespace

pdf_obj* Unwrap(CosObj obj) {
    if (obj == nullptr) return nullptr;
    if (obj->obj == nullptr && obj->away != nullptr) return FindAgain(*obj);
    return obj->obj;
}

namespace {

// A reference that stays right however MuPDF moves the object (a new
// reference for an indirect object, the object itself otherwise), and the
// key that names it among a document's handles.
pdf_obj* StableRef(PDDocRec_& doc, pdf_obj* obj, std::int64_t& key) {
    pdf_obj* out = nullptr;
    int num = 0;
    Guard([&](fz_context* ctx) {
        num = IndirectNumber(ctx, doc.doc, obj);
        out = num > 0 ? pdf_new_indirect(ctx, doc.doc, num, 0) : pdf_keep_obj(ctx, obj);
    });
    key = num > 0 ? num : -static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(obj) >> 1);
    return out;
}

template <typename Rec>
Rec* Remember(PDDocRec_& doc, std::map<std::int64_t, std::unique_ptr<Rec>>& map, pdf_obj* obj) {
    std::int64_t key = 0;
    pdf_obj* ref = StableRef(doc, obj != nullptr ? obj : PDF_NULL, key);
    auto it = map.find(key);
    if (it != map.end()) {
        pdf_drop_obj(Ctx(), ref);
        return it->second.get();
    }
    auto rec = std::make_unique<Rec>();
    rec->doc = &doc;
    rec->obj = ref;
    Rec* handle = rec.get();
    map.emplace(key, std::move(rec));
    return handle;
}

}  // namespace

// An invalid /Annots entry gets a handle too: PDAnnotIsValid says it is not a dictionary.
PDAnnot WrapAnnot(PDDocRec_& doc, pdf_obj* dict) { return Remember(doc, doc.annots, dict); }

PDPage WrapPage(PDDocRec_& doc, pdf_obj* pageObj) { return Remember(doc, doc.pages, pageObj); }

}  // namespace hostapp::pdf
