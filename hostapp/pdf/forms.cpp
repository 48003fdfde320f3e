/*
 * Finds AcroForm fields by fully qualified name, reports a field's kind and flags, marks widgets
 * for new appearances, flattens pages and runs sandboxed document scripts. Small helpers wrap each
 * MuPDF read in its own Guard, so tree walks run outside fz_try and may hold std::string locals.
 * Flattening first synthesizes missing appearances. Then, in one guard, it draws each annotation
 * as an XObject, deletes flattened annotations and emptied fields, and wraps the old content
 * between two new streams.
 */
#include "hostapp/pdf/forms.h"

#include <cstring>
#include <string>
#include <vector>

#include <mujs.h>

namespace hostapp::pdf {
namespace {

pdf_obj* AcroForm(PDDocRec_& doc) {
    pdf_obj* form = nullptr;
    Guard([&](fz_context* ctx) {
        form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc.doc), "Root/AcroForm");
        if (!pdf_is_dict(ctx, form)) form = nullptr;
    });
    return form;
}

std::string PartialName(pdf_obj* field) {
    const char* name = nullptr;
    Guard([&](fz_context* ctx) { name = pdf_dict_get_text_string(ctx, field, PDF_NAME(T)); });
    // A field without /T gives an empty name, which Search treats as adding nothing to the
    // qualified name.
    return name != nullptr ? name : "";
}

// Reports the array's length through count on every call (0 for a non-array) and returns the item
// only when i is below it; calling with i = 0 serves to learn the count.
pdf_obj* ArrayItem(pdf_obj* array, int i, int& count) {
    pdf_obj* item = nullptr;
    Guard([&](fz_context* ctx) {
        count = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0;
        if (i < count) item = pdf_array_get(ctx, array, i);
    });
    return item;
}

pdf_obj* Kids(pdf_obj* field) {
    pdf_obj* kids = nullptr;
    Guard([&](fz_context* ctx) { kids = pdf_dict_get(ctx, field, PDF_NAME(Kids)); });
    return kids;
}

pdf_obj* Search(pdf_obj* fields, const std::string& prefix, const std::string& wanted, int depth) {
    if (depth > 32) return nullptr;   // a loop in a broken field tree
    int count = 0;
    ArrayItem(fields, 0, count);
    for (int i = 0; i < count; ++i) {
        pdf_obj* field = ArrayItem(fields, i, count);
        const std::string partial = PartialName(field);
        // Names join with dots: prefix "a" and partial "b" give "a.b"; an unnamed node keeps its
        // parent's name.
        const std::string full = partial.empty() ? prefix : prefix.empty() ? partial : prefix + "." + partial;
        // Only a named node is returned, so an unnamed widget kid of the wanted field is never
        // taken for it.
        if (!partial.empty() && full == wanted) return field;
        // Skips a named subtree whose name does not begin wanted: looking for "a.b", "c" is
        // skipped and "a" is descended into; unnamed nodes are always descended into.
        if (wanted.compare(0, full.size(), full) != 0 && !partial.empty()) continue;
        if (pdf_obj* found = Search(Kids(field), full, wanted, depth + 1)) return found;
    }
    return nullptr;
}

bool IsWidget(fz_context* ctx, pdf_obj* obj) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

}  // namespace

bool HasAcroForm(PDDocRec_& doc) {
    pdf_obj* form = AcroForm(doc);
    int count = 0;
    pdf_obj* fields = nullptr;
    if (form != nullptr) Guard([&](fz_context* ctx) { fields = pdf_dict_get(ctx, form, PDF_NAME(Fields)); });
    // A null or non-array Fields gives count 0, so the answer is true only for a non-empty field
    // array.
    ArrayItem(fields, 0, count);
    return count > 0;
}

pdf_obj* FindField(PDDocRec_& doc, const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    pdf_obj* form = AcroForm(doc);
    if (form == nullptr) return nullptr;
    pdf_obj* fields = nullptr;
    Guard([&](fz_context* ctx) { fields = pdf_dict_get(ctx, form, PDF_NAME(Fields)); });
    return Search(fields, "", name, 0);
}

FormFieldInfoRec FieldInfo(PDDocRec_&, pdf_obj* field) {
    FormFieldInfoRec info;
    bool valid = false;
    Guard([&](fz_context* ctx) {
        // A non-dictionary leaves valid false, and the raise comes after the guard, since the body
        // must not throw.
        if (!pdf_is_dict(ctx, field)) return;
        valid = true;
        pdf_obj* type = pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT));
        info.flags = static_cast<ASUns32>(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(Ff))));
        info.maxLen = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(MaxLen)));
        // Terminal: no kids, or only widget kids.
        pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
        // Any kid that is not a widget, or a widget with its own /T, makes the field non-terminal.
        info.terminal = true;
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
            if (!IsWidget(ctx, pdf_array_get(ctx, kids, i)) || pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(T)))
                info.terminal = false;
        // The pushbutton bit is tested before the radio bit: Ff 0x18000 gives a push button,
        // 0x8000 a radio button, neither a check box; an unknown FT leaves kind unset here.
        if (pdf_name_eq(ctx, type, PDF_NAME(Tx))) info.kind = kFormFieldText;
        else if (pdf_name_eq(ctx, type, PDF_NAME(Ch))) info.kind = kFormFieldChoice;
        else if (pdf_name_eq(ctx, type, PDF_NAME(Sig))) info.kind = kFormFieldSignature;
        else if (pdf_name_eq(ctx, type, PDF_NAME(Btn)))
            info.kind = (info.flags & (1u << 16)) ? kFormFieldPushButton
                      : (info.flags & (1u << 15)) ? kFormFieldRadioButton
                                                  : kFormFieldCheckBox;
    });
    if (!valid) ASRaise(pdErrBadCosObj);
    return info;
}

void RedrawField(PDDocRec_& doc, pdf_obj* field) {
    std::vector<pdf_obj*> widgets;
    bool self = false;
    int count = 0;
    Guard([&](fz_context* ctx) { self = IsWidget(ctx, field); });
    if (self) widgets.push_back(field);
    pdf_obj* kids = Kids(field);
    ArrayItem(kids, 0, count);
    for (int i = 0; i < count; ++i) widgets.push_back(ArrayItem(kids, i, count));
    for (pdf_obj* w : widgets) {
        bool isWidget = false;
        // Each entry is checked again, so non-widget kids (child fields) are skipped and their own
        // widgets are not reached.
        Guard([&](fz_context* ctx) { isWidget = IsWidget(ctx, w); });
        if (isWidget) MarkNeedsAppearance(*WrapAnnot(doc, w));
    }
    MarkChanged(doc);
}

// ---- Flattening ----------------------------------------------------------------

namespace {

// Appends "q <matrix> cm /Name Do Q" for the annotation's normal appearance to
// the buffer, registering the appearance under a fresh name. False when it
// has nothing to draw.
bool DrawAppearance(fz_context* ctx, pdf_obj* annot, pdf_obj* xobjects, fz_buffer* out, int& counter) {
    const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    if (flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) return false;
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    // An /N that is a dictionary of states yields the stream named by /AS; one that is neither
    // gives false below.
    if (!pdf_is_stream(ctx, normal) && pdf_is_dict(ctx, normal))
        normal = pdf_dict_get(ctx, normal, pdf_dict_get(ctx, annot, PDF_NAME(AS)));
    if (!pdf_is_stream(ctx, normal)) return false;
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    // The box is the form's BBox as its /Matrix places it, which is what Rect must be mapped onto.
    const fz_rect box = fz_transform_rect(pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox)),
                                          pdf_dict_get_matrix(ctx, normal, PDF_NAME(Matrix)));
    if (fz_is_empty_rect(rect) || fz_is_empty_rect(box)) return false;
    // Scales box onto rect and then shifts: Rect 100..200 across and a box 0..50 give sx = 2 and a
    // shift of 100 - 0 × 2 = 100.
    const float sx = (rect.x1 - rect.x0) / (box.x1 - box.x0), sy = (rect.y1 - rect.y0) / (box.y1 - box.y0);
    char name[32];
    // Counts up from the page's counter until a SbFlat name is not yet in the XObject dictionary,
    // so existing resources are not overwritten.
    do fz_snprintf(name, sizeof name, "SbFlat%d", ++counter);
    while (pdf_dict_gets(ctx, xobjects, name) != nullptr);
    pdf_dict_puts(ctx, xobjects, name, normal);
    fz_append_printf(ctx, out, "q %g 0 0 %g %g %g cm /%s Do Q\n", sx, sy, rect.x0 - box.x0 * sx, rect.y0 - box.y0 * sy, name);
    return true;
}

void RemoveFromArray(fz_context* ctx, pdf_obj* array, int num) {
    if (num <= 0) return;   // a direct object has no number to find it by
    // Walks backwards so a deletion does not shift entries still to be visited; every entry with
    // the number goes, duplicates included.
    for (int i = pdf_array_len(ctx, array) - 1; i >= 0; --i)
        if (pdf_to_num(ctx, pdf_array_get(ctx, array, i)) == num) pdf_array_delete(ctx, array, i);
}

// Takes a flattened widget out of the form: out of its parent field's kids,
// and a field left without kids out of its own parent in turn, up to the
// AcroForm's field list. A field with widgets still on other pages stays.
void RemoveFromFields(fz_context* ctx, pdf_obj* fields, pdf_obj* widget) {
    pdf_obj* node = widget;
    for (int depth = 0; depth < 32; ++depth) {   // a bound against /Parent cycles
        pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        if (!pdf_is_dict(ctx, parent)) {
            // A node with no dictionary parent is a top-level field, looked for in the AcroForm's
            // Fields.
            RemoveFromArray(ctx, fields, pdf_to_num(ctx, node));
            return;
        }
        pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
        RemoveFromArray(ctx, kids, pdf_to_num(ctx, node));
        if (pdf_array_len(ctx, kids) > 0) return;
        node = parent;
    }
}

// Links stay links; hidden annotations are not part of what the page shows
// and stay as they are. Everything else becomes page content.
bool Flattens(fz_context* ctx, pdf_obj* a) {
    if (!pdf_is_dict(ctx, a)) return false;
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Link))) return false;
    return (pdf_dict_get_int(ctx, a, PDF_NAME(F)) & PDF_ANNOT_IS_HIDDEN) == 0;
}

void FlattenPage(PDDocRec_& doc, int number) {
    pdf_document* pdoc = doc.doc;
    pdf_obj* pageObj = PageObject(doc, number);
    // Annotations without an appearance get one first.
    int count = 0;
    pdf_obj* annots = nullptr;
    Guard([&](fz_context* ctx) { annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots)); });
    ArrayItem(annots, 0, count);
    for (int i = 0; i < count; ++i) {
        pdf_obj* a = ArrayItem(annots, i, count);
        bool lacks = false;
        Guard([&](fz_context* ctx) {
            lacks = pdf_is_dict(ctx, a) && !pdf_dict_get(ctx, a, PDF_NAME(AP)) &&
                    !pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Popup));
        });
        // Appearances are made outside the guard below, one annotation at a time; popups are left
        // without one.
        if (lacks) SynthesizeAnnot(doc, a);
    }
    Guard([&](fz_context* ctx) {
        pdf_obj* list = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
        if (!pdf_is_array(ctx, list) || pdf_array_len(ctx, list) == 0) return;
        pdf_obj* resources = pdf_dict_get(ctx, pageObj, PDF_NAME(Resources));
        if (!pdf_is_dict(ctx, resources)) {
            pdf_obj* inherited = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
            // A page without its own Resources gets a copy of the inherited dictionary, or a new
            // one, stored on the page so the drawn names have somewhere to go.
            resources = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, pdoc, 2);
            pdf_dict_put_drop(ctx, pageObj, PDF_NAME(Resources), resources);
        }
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        if (!pdf_is_dict(ctx, xobjects)) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
        pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/AcroForm/Fields");
        fz_buffer* drawn = fz_new_buffer(ctx, 256);
        pdf_obj* streamRef = nullptr;
        fz_var(streamRef);
        fz_try(ctx) {
            // This keeps graphics state that the old content leaves behind from shifting the drawn
            // appearances.
            fz_append_string(ctx, drawn, "\nQ\n");   // closes the q put before the old content
            int counter = 0;
            // Drawn in list order, so that later annotations lie on top.
            for (int i = 0, n = pdf_array_len(ctx, list); i < n; ++i) {
                pdf_obj* a = pdf_array_get(ctx, list, i);
                if (!Flattens(ctx, a)) continue;
                // Popups are not drawn, yet the loop below still removes them like any other
                // flattened annotation.
                if (!pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Popup)))
                    DrawAppearance(ctx, a, xobjects, drawn, counter);
            }
            // Backwards so deletions leave earlier indices valid; it runs after all drawing, which
            // read the list in order.
            for (int i = pdf_array_len(ctx, list) - 1; i >= 0; --i) {
                pdf_obj* a = pdf_array_get(ctx, list, i);
                if (!Flattens(ctx, a)) continue;
                if (IsWidget(ctx, a)) RemoveFromFields(ctx, fields, a);
                pdf_array_delete(ctx, list, i);
            }
            pdf_obj* contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
            // New contents: the q stream, the old content streams, then the drawn stream; a single
            // old stream S gives [q, S, drawn], none gives [q, drawn].
            pdf_obj* array = pdf_new_array(ctx, pdoc, 3);
            fz_buffer* open = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
            fz_try(ctx) {
                // push_drop takes over the reference pdf_add_stream returned; streamRef is pushed
                // plainly and dropped in the outer fz_always.
                pdf_array_push_drop(ctx, array, pdf_add_stream(ctx, pdoc, open, nullptr, 0));
                if (pdf_is_array(ctx, contents))
                    for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i) pdf_array_push(ctx, array, pdf_array_get(ctx, contents, i));
                else if (contents)
                    pdf_array_push(ctx, array, contents);
                streamRef = pdf_add_stream(ctx, pdoc, drawn, nullptr, 0);
                pdf_array_push(ctx, array, streamRef);
                pdf_dict_put(ctx, pageObj, PDF_NAME(Contents), array);
            }
            fz_always(ctx) {
                fz_drop_buffer(ctx, open);
                pdf_drop_obj(ctx, array);
            }
            fz_catch(ctx) { fz_rethrow(ctx); }
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, drawn);
            pdf_drop_obj(ctx, streamRef);
        }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, pdErrGeneral);
    MarkChanged(doc);
}

}  // namespace

void FlattenPages(PDDocRec_& doc, int first, int last) {
    const int count = PageCount(doc);
    // The whole range is checked before any page changes; a failure within the loop still leaves
    // earlier pages flattened.
    if (first < 0 || last >= count || first > last) ASRaise(pdErrBadPageNumber);
    for (int p = first; p <= last; ++p) FlattenPage(doc, p);
}

// ---- Document scripts -------------------------------------------------------------

namespace {

PDDocRec_* gScriptDoc = nullptr;   // the document the running script belongs to

bool FlattenForScript(int first, int last) noexcept {
    // No exception leaves here into MuJS's C code; any one becomes false.
    try {
        FlattenPages(*gScriptDoc, first, last);
        return true;
    } catch (...) {
        return false;
    }
}

void JsFlattenPages(js_State* J) {
    const int count = PageCount(*gScriptDoc);
    // Missing arguments mean the first and last pages: with 10 pages, flattenPages(2) flattens
    // pages 2 to 9.
    const int first = js_isdefined(J, 1) ? js_tointeger(J, 1) : 0;
    const int last = js_isdefined(J, 2) ? js_tointeger(J, 2) : count - 1;
    // Any failure of FlattenPages, not only a bad range, reaches the script as this RangeError.
    if (!FlattenForScript(first, last)) js_rangeerror(J, "flattenPages: no pages %d to %d", first, last);
    js_pushundefined(J);
}

}  // namespace

bool RunDocumentScript(PDDocRec_& doc, const char* script) {
    if (script == nullptr) ASRaise(genErrBadParm);
    js_State* J = js_newstate(nullptr, nullptr, 0);
    if (J == nullptr) ASRaise(genErrNoMemory);
    gScriptDoc = &doc;
    // The global object stands for the document ("this" at the top level).
    // MuJS offers no file, network or process access; only these are added.
    js_newcfunction(J, JsFlattenPages, "flattenPages", 2);
    js_setglobal(J, "flattenPages");
    js_pushnumber(J, PageCount(doc));
    js_setglobal(J, "numPages");
    const bool ok = js_dostring(J, script) == 0;
    js_freestate(J);
    gScriptDoc = nullptr;
    return ok;
}

}  // namespace hostapp::pdf
