/*
 * Puts objects that written content refers to into a resources dictionary and returns the name or
 * operator text that content uses. AddResource finds or creates the category dictionary and picks
 * the first free name made from a prefix and a number. ExtGStateOp builds an opacity dictionary
 * and FontResource builds a standard Type 1 font object, and each hands its object to AddResource.
 * Each caller then drops its own reference, leaving the resources dictionary to hold the object.
 */
#include "hostapp/pdf/content_resources.h"

namespace hostapp::pdf {
namespace {

// Adds an entry to a category of the resources under a fresh name.
std::string AddResource(pdf_obj* resources, pdf_obj* category, const char* prefix, pdf_obj* value) {
    // Zeroed, so the result is empty when the guard fails before any name is formatted.
    char name[64] = {};
    TryGuard([&](fz_context* ctx) {
        pdf_obj* dict = pdf_dict_get(ctx, resources, category);
        // A missing category, or one that is not a dictionary, is replaced by a new dictionary.
        if (!pdf_is_dict(ctx, dict)) dict = pdf_dict_put_dict(ctx, resources, category, 4);
        // Counts up from 1 to the first name not yet present. With SbGS1 and SbGS2 taken, SbGS3 is
        // chosen.
        for (int i = 1;; ++i) {
            fz_snprintf(name, sizeof name, "%s%d", prefix, i);
            if (pdf_dict_gets(ctx, dict, name) == nullptr) break;
        }
        pdf_dict_puts(ctx, dict, name, value);
    });
    return name;
}

}  // namespace

std::string ExtGStateOp(PDDocRec_& doc, PDEExtGState gs, pdf_obj* resources) {
    if (gs == nullptr || resources == nullptr) return {};
    const auto* rec = static_cast<const PDEExtGStateRec_*>(gs);
    pdf_obj* dict = nullptr;
    const float ca = static_cast<float>(rec->fillOpacity), CA = static_cast<float>(rec->strokeOpacity);
    pdf_document* pdoc = doc.doc;
    // If the dictionary cannot be built, no gs operator is written and the rest of the content
    // still is.
    if (!TryGuard([&](fz_context* ctx) {
            dict = pdf_new_dict(ctx, pdoc, 3);
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put_real(ctx, dict, PDF_NAME(ca), ca);
            pdf_dict_put_real(ctx, dict, PDF_NAME(CA), CA);
        }))
        return {};
    const std::string name = AddResource(resources, PDF_NAME(ExtGState), "SbGS", dict);
    // The resources dictionary keeps its own reference, so this one is dropped.
    pdf_drop_obj(Ctx(), dict);
    return "/" + name + " gs\n";
}

std::string FontResource(PDDocRec_& doc, PDEFontRec_* font, pdf_obj* resources) {
    pdf_obj* dict = nullptr;
    const char* base = font->baseFont.c_str();
    const char* enc = font->encoding.c_str();
    pdf_document* pdoc = doc.doc;
    if (!TryGuard([&](fz_context* ctx) {
            pdf_obj* f = pdf_new_dict(ctx, pdoc, 4);
            fz_try(ctx) {
                pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type1));
                pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), base);
                // An Encoding entry is written only when the font has one.
                if (*enc) pdf_dict_put_name(ctx, f, PDF_NAME(Encoding), enc);
                // The direct dictionary is dropped in fz_always. What is kept is the indirect
                // reference to the added object.
                dict = pdf_add_object(ctx, pdoc, f);
            }
            fz_always(ctx) { pdf_drop_obj(ctx, f); }
            fz_catch(ctx) { fz_rethrow(ctx); }
        }))
        ASRaise(pdErrBadContent);
    const std::string name = AddResource(resources, PDF_NAME(Font), "SbF", dict);
    pdf_drop_obj(Ctx(), dict);
    return name;
}

}  // namespace hostapp::pdf
