// Helpers of the highlighting tests: the real host run on copies of fixture
// files, the saved file read back through MuPDF, qpdf checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapp/pdf/engine.h"
#include "rendered_page.h"
#include "qpdf_check.h"
#include "run_host.h"

namespace scribova::test {

// One annotation as read back from a saved file. Page is zero-based. Object is the number of the
// /Annots entry, so two listings of one object share it. Popup and appearance hold object numbers,
// and the tests read 0 as absent.
struct SavedAnnot {
    int page = 0;
    int object = 0;
    std::string subtype, title, subject, contents, intent;
    std::vector<double> rect, color, quads;
    int popup = 0;
    int appearance = 0;   // object number of the normal appearance stream
};

namespace detail {

// Appends each array entry as a real, whether it is stored as an integer or a real, so a caller's
// vector should start empty.
inline void Numbers(fz_context* ctx, pdf_obj* array, std::vector<double>& out) {
    for (int i = 0, n = pdf_array_len(ctx, array); i < n; ++i) out.push_back(pdf_to_real(ctx, pdf_array_get(ctx, array, i)));
}

// Names such as /Highlight come back as their bare name; other values are decoded as PDF text
// strings. A missing key leaves out as it was, which for a new SavedAnnot is empty.
inline void Text(fz_context* ctx, pdf_obj* dict, const char* key, std::string& out) {
    pdf_obj* value = pdf_dict_gets(ctx, dict, key);
    if (value == nullptr) return;
    out = pdf_is_name(ctx, value) ? pdf_to_name(ctx, value) : pdf_to_text_string(ctx, value);
}

}  // namespace detail

// Every annotation of a saved file, page by page in /Annots order.
inline std::vector<SavedAnnot> ReadAnnots(const std::filesystem::path& file) {
    // The path and results sit in one struct so the guarded lambda captures a single reference and
    // fills it in place.
    struct Work {
        std::string path;
        std::vector<SavedAnnot> annots;
    } work{file.string(), {}};
    // TryGuard supplies the MuPDF context and returns false when the body throws; whatever was
    // read before the failure is still returned.
    const bool ok = hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_try(ctx) {
            for (int p = 0, pages = pdf_count_pages(ctx, doc); p < pages; ++p) {
                pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, p), PDF_NAME(Annots));
                for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
                    pdf_obj* ref = pdf_array_get(ctx, annots, i);
                    pdf_obj* a = pdf_resolve_indirect(ctx, ref);
                    work.annots.emplace_back();
                    SavedAnnot& s = work.annots.back();
                    s.page = p;
                    // The number is taken from the reference before it is resolved; resolving
                    // gives the dictionary itself.
                    s.object = pdf_to_num(ctx, ref);
                    detail::Text(ctx, a, "Subtype", s.subtype);
                    detail::Text(ctx, a, "T", s.title);
                    detail::Text(ctx, a, "Subj", s.subject);
                    detail::Text(ctx, a, "Contents", s.contents);
                    detail::Text(ctx, a, "IT", s.intent);
                    detail::Numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(Rect)), s.rect);
                    detail::Numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(C)), s.color);
                    detail::Numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(QuadPoints)), s.quads);
                    s.popup = pdf_to_num(ctx, pdf_dict_get(ctx, a, PDF_NAME(Popup)));
                    // "AP/N" is a path lookup into the nested appearance dictionary, so this is
                    // the normal appearance stream's object number.
                    s.appearance = pdf_to_num(ctx, pdf_dict_getp(ctx, a, "AP/N"));
                }
            }
        }
        // The document is dropped on both success and failure. The catch then rethrows so TryGuard
        // sees the error and reports false.
        fz_always(ctx) { pdf_drop_document(ctx, doc); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    EXPECT_TRUE(ok) << "cannot read back " << file;
    return work.annots;
}

// Keeps the order of the input, so page order and /Annots order survive.
inline std::vector<SavedAnnot> OfSubtype(const std::vector<SavedAnnot>& all, const std::string& subtype) {
    std::vector<SavedAnnot> out;
    for (const SavedAnnot& a : all)
        if (a.subtype == subtype) out.push_back(a);
    return out;
}

// A copy of a fixture in the scratch folder.
inline std::filesystem::path CopyFixture(const ScratchDir& dir, const std::string& name) {
    const std::filesystem::path target = dir / name;
    // Overwriting lets one scratch folder take a fresh copy each time; the search tests call
    // Highlight several times in one folder, and each call starts from the untouched fixture.
    std::filesystem::copy_file(FixturePath(name), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Runs the host with a private data folder in the scratch folder.
inline HostRun Host(const ScratchDir& dir, std::vector<std::string> args, const std::string& input = {}) {
    // The data folder goes first and into the scratch folder, so runs never share settings with
    // each other or with the user. Arguments are taken by value, so the caller's list is left
    // unchanged.
    args.insert(args.begin(), {"--data-dir", (dir / "data").string()});
    return RunHost(args, input);
}

}  // namespace scribova::test
