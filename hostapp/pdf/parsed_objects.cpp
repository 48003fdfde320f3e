// Objects MuPDF parsed from a document's file stay parsed in its table for
// as long as the document is open: going through a long document's pages
// (its annotations, their ink) would keep all of it in memory. What came
// from the file unchanged can be read again from the file, so it is let go
// once nothing else refers to it.
#include <vector>

#include "hostapp/pdf/model.h"

namespace hostapp::pdf {
namespace {

// Pages left between two looks through the table: each look costs a walk
// over it, and objects let go that are needed again (neighbours read from
// the same object stream) are parsed again.
constexpr int kPagesBetweenReleases = 16;

struct HandleToLetGo {
    CosObjRec_* handle;
    CosObjPlace place;
};

// A look at one object of the table. Made outside any guard: the MuPDF calls
// inside one must not leave C++ objects behind (none of these can fail: they
// only read direct objects already parsed).
struct Look {
    PDDocRec_& doc;
    CosObjPlace place;                    // where the walk is
    std::vector<HandleToLetGo> handles;   // handles to let go with the object
};

// Inside a guard: whether obj is referred to by nothing but its container
// and, at most, one host handle (added to look.handles, with its place).
bool OnlyHandleRefersTo(fz_context* ctx, Look& look, pdf_obj* obj, int containerRefs) {
    const int refs = pdf_obj_refs(ctx, obj);
    if (refs <= containerRefs) return true;
    auto it = look.doc.objects.find(obj);
    if (refs > containerRefs + 1 || it == look.doc.objects.end() || it->second->obj != obj) return false;
    look.handles.push_back({it->second, look.place});
    return true;
}

// Inside a guard: the same for every direct dictionary and array inside obj.
// Numbers, names, strings and references cannot be changed: whoever holds
// one keeps it whole, and it needs no look.
bool OnlyHandlesReferToParts(fz_context* ctx, Look& look, pdf_obj* obj) {
    const bool dict = pdf_is_dict(ctx, obj);
    const int n = dict ? pdf_dict_len(ctx, obj) : pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i) {
        pdf_obj* child = dict ? pdf_dict_get_val(ctx, obj, i) : pdf_array_get(ctx, obj, i);
        if (pdf_is_indirect(ctx, child) || !(pdf_is_dict(ctx, child) || pdf_is_array(ctx, child))) continue;
        if (dict) look.place.steps.push_back({pdf_to_name(ctx, pdf_dict_get_key(ctx, obj, i)), -1});
        else look.place.steps.push_back({std::string(), i});
        if (!OnlyHandleRefersTo(ctx, look, child, 1) || !OnlyHandlesReferToParts(ctx, look, child)) return false;
        look.place.steps.pop_back();
    }
    return true;
}

// Inside a guard: whether the table's object num can be let go, with the
// handles that go with it (in look.handles).
bool CanLetGo(fz_context* ctx, Look& look, int num, pdf_obj* obj) {
    look.handles.clear();
    look.place.num = num;
    look.place.steps.clear();
    if (!OnlyHandleRefersTo(ctx, look, obj, 1)) return false;
    return !(pdf_is_dict(ctx, obj) || pdf_is_array(ctx, obj)) || OnlyHandlesReferToParts(ctx, look, obj);
}

void LetGoOfHandle(fz_context* ctx, PDDocRec_& doc, HandleToLetGo& h) {
    doc.objects.erase(h.handle->obj);
    pdf_drop_obj(ctx, h.handle->obj);
    h.handle->obj = nullptr;
    h.handle->away = std::make_unique<CosObjPlace>(std::move(h.place));
}

// MuPDF's own state in which its table must be left as it is: being written,
// repaired, read a part at a time, looked at as an earlier version, or with
// a private table of changes in force (while appearances are drawn).
bool TableInUse(pdf_document* pdoc) {
    return pdoc->save_in_progress || pdoc->repair_in_progress || pdoc->repair_attempted || pdoc->file_reading_linearly ||
           pdoc->xref_base != 0 || pdoc->local_xref_nesting > 0 || pdoc->num_xref_sections <= 0;
}

// Inside a guard: whether num is the encryption dictionary of one of the
// file's sections. It was read before the document was decrypted: read
// again, its strings would be "decrypted" and the file written with it
// could not be opened.
bool IsEncryptionDictionary(fz_context* ctx, pdf_document* pdoc, int num) {
    for (int x = 0; x < pdoc->num_xref_sections; ++x) {
        pdf_obj* encrypt = pdf_dict_get(ctx, pdoc->xref_sections[x].trailer, PDF_NAME(Encrypt));
        if (pdf_is_indirect(ctx, encrypt) && pdf_to_num(ctx, encrypt) == num) return true;
    }
    return false;
}

}  // namespace

int ReleaseParsedObjects(PDDocRec_& doc) {
    pdf_document* pdoc = doc.doc;
    if (doc.repaired || pdoc == nullptr || TableInUse(pdoc)) return 0;
    int released = 0;
    Look look{doc, {}, {}};
    TryGuard([&](fz_context* ctx) {
        if (pdf_was_repaired(ctx, pdoc)) return;
        // Sections before num_incremental_sections hold the changes made
        // since the document opened: they are nowhere in the file.
        for (int x = pdoc->num_incremental_sections; x < pdoc->num_xref_sections; ++x) {
            for (pdf_xref_subsec* sub = pdoc->xref_sections[x].subsec; sub != nullptr; sub = sub->next) {
                for (int e = 0; e < sub->len; ++e) {
                    pdf_xref_entry* entry = &sub->table[e];
                    // An object read from the file: at an offset, or in an object stream.
                    if (entry->obj == nullptr || entry->stm_buf != nullptr || entry->ofs <= 0 ||
                        (entry->type != 'n' && entry->type != 'o'))
                        continue;
                    const int num = sub->start + e;
                    if (!CanLetGo(ctx, look, num, entry->obj) || IsEncryptionDictionary(ctx, pdoc, num)) continue;
                    for (HandleToLetGo& h : look.handles) LetGoOfHandle(ctx, doc, h);
                    pdf_drop_obj(ctx, entry->obj);
                    entry->obj = nullptr;
                    ++released;
                }
            }
        }
    });
    return released;
}

void NotePageLeft(PDDocRec_& doc) {
    if (++doc.pagesLeftSinceRelease < kPagesBetweenReleases) return;
    doc.pagesLeftSinceRelease = 0;
    ReleaseParsedObjects(doc);
}

}  // namespace hostapp::pdf
