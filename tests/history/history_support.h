// Helpers of the undo tests: scripts run in the real host, saved files
// compared as a reader sees them (pages rendered by poppler, pixel for
// pixel; annotations listed through MuPDF).
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapp/pdf/engine.h"
#include "rendered_page.h"
#include "qpdf_check.h"
#include "run_host.h"

namespace scribova::test {

// The host keeps its data under dir/data, so settings a script changes, such as UseInkPooling,
// stay inside the test's scratch directory.
inline HostRun RunScriptIn(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

inline std::filesystem::path SamplePdf() { return std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf"; }

// The copy keeps the file name and replaces any earlier copy in dir.
inline std::filesystem::path CopyInto(const ScratchDir& dir, const std::filesystem::path& from) {
    const auto to = dir / from.filename().string();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

namespace detail {

// Two decimals, and magnitudes below 0.005 print as 0.00; for example -0.001 gives "0.00", not
// "-0.00", so listings compare equal.
inline std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return text;
}

// For example [1 0.5 0] gives "[1.00 0.50 0.00]", and an empty array gives "[]".
inline std::string Numbers(fz_context* ctx, pdf_obj* array) {
    std::string out = "[";
    for (int i = 0, n = pdf_array_len(ctx, array); i < n; ++i) out += (i ? " " : "") + Number(pdf_array_get_real(ctx, array, i));
    return out + "]";
}

// An absent key gives "-", a name gives its name text, and any other value gives its text string.
inline std::string Text(fz_context* ctx, pdf_obj* dict, pdf_obj* key) {
    pdf_obj* value = pdf_dict_get(ctx, dict, key);
    if (value == nullptr) return "-";
    return pdf_is_name(ctx, value) ? pdf_to_name(ctx, value) : pdf_to_text_string(ctx, value);
}

}  // namespace detail

// The pages of a file and every annotation on them as one line each: the
// page, subtype, rectangle, colour, flags, opacity, title, contents, the
// number of ink points and of quad points, and whether it has an appearance.
inline std::vector<std::string> AnnotListing(const std::filesystem::path& file, const char* password = nullptr) {
    // The path and password are kept as strings in one struct that the lambda captures by
    // reference, and it fills lines as it goes.
    struct Work {
        std::string path;
        std::string password;
        std::vector<std::string> lines;
    } work{file.string(), password != nullptr ? password : "", {}};
    // TryGuard returns false when the lambda throws; the partial listing is then replaced by a
    // single "unreadable:" line.
    const bool read = hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_try(ctx) {
            // A wrong password throws, so the whole file lists as unreadable rather than as zero
            // pages.
            if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, work.password.c_str()))
                fz_throw(ctx, FZ_ERROR_GENERIC, "wrong password");
            const int pages = pdf_count_pages(ctx, doc);
            // The first line is always "pages N" on success, which is what PdfPages parses.
            work.lines.push_back("pages " + std::to_string(pages));
            for (int p = 0; p < pages; ++p) {
                pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, p), PDF_NAME(Annots));
                for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
                    pdf_obj* a = pdf_array_get(ctx, annots, i);
                    int inkPoints = 0;
                    pdf_obj* ink = pdf_dict_get(ctx, a, PDF_NAME(InkList));
                    // Each InkList stroke is a flat array of x,y numbers, so half its length is
                    // its point count; for example strokes of 6 and 4 numbers give 5 points.
                    for (int s = 0, k = pdf_array_len(ctx, ink); s < k; ++s) inkPoints += pdf_array_len(ctx, pdf_array_get(ctx, ink, s)) / 2;
                    using detail::Text;
                    work.lines.push_back(
                        "p" + std::to_string(p + 1) + " " + Text(ctx, a, PDF_NAME(Subtype)) +
                        " rect=" + detail::Numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(Rect))) +
                        " C=" + detail::Numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(C))) +
                        " F=" + std::to_string(pdf_dict_get_int(ctx, a, PDF_NAME(F))) + " CA=" + Text(ctx, a, PDF_NAME(CA)) +
                        " T=" + Text(ctx, a, PDF_NAME(T)) + " contents=" + Text(ctx, a, PDF_NAME(Contents)) +
                        " ink=" + std::to_string(inkPoints) +
                        " quads=" + std::to_string(pdf_array_len(ctx, pdf_dict_get(ctx, a, PDF_NAME(QuadPoints)))) +
                        " ap=" + (pdf_dict_get(ctx, a, PDF_NAME(AP)) != nullptr ? "yes" : "no"));
                }
            }
        }
        // The document is dropped whether the listing succeeds or throws, and the error is
        // rethrown so that TryGuard sees the failure.
        fz_always(ctx) pdf_drop_document(ctx, doc);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    if (!read) work.lines.assign(1, "unreadable: " + hostapp::pdf::LastError());
    return work.lines;
}

// Returns -1 when the first line is not "pages N", for example for an unreadable file.
inline int PdfPages(const std::filesystem::path& file, const char* password = nullptr) {
    const std::vector<std::string> listing = AnnotListing(file, password);
    int pages = -1;
    if (!listing.empty()) std::sscanf(listing.front().c_str(), "pages %d", &pages);
    return pages;
}

// Whether two saved files show the same: as many pages, each rendered by
// poppler at dpi identical pixel for pixel, and the same annotations. What
// differs is told.
inline ::testing::AssertionResult LookTheSame(const std::filesystem::path& a, const std::filesystem::path& b,
                                              const std::filesystem::path& scratch, int dpi = 50,
                                              const char* password = nullptr) {
    // Both listings are taken first but compared only after the pixel check passes.
    const std::vector<std::string> la = AnnotListing(a, password), lb = AnnotListing(b, password);
    const int pages = PdfPages(a, password);
    // A file with no pages, or an unreadable one, fails here even if both files match.
    if (pages <= 0 || pages != PdfPages(b, password))
        return ::testing::AssertionFailure() << a.filename() << " has " << pages << " page(s), " << b.filename() << " "
                                             << PdfPages(b, password);
    for (int page = 1; page <= pages; ++page) {
        const PageImage ia = RenderWithPdftoppm(a, page, dpi, scratch, password),
                        ib = RenderWithPdftoppm(b, page, dpi, scratch, password);
        if (!ia.Loaded() || !ib.Loaded())
            return ::testing::AssertionFailure() << "page " << page << " could not be rendered";
        // A tolerance of 0 means any single differing pixel fails.
        const int differing = DifferingPixels(ia, ib, 0);
        if (differing != 0)
            return ::testing::AssertionFailure() << "page " << page << ": " << differing << " pixel(s) differ between "
                                                 << a.filename() << " and " << b.filename();
    }
    // The whole listings are compared line for line, the pages line included, so the same
    // annotations in another order also count as a difference.
    if (la != lb) {
        std::ostringstream out;
        out << "the annotations differ:\n" << a.filename() << ":\n";
        for (const std::string& l : la) out << "  " << l << "\n";
        out << b.filename() << ":\n";
        for (const std::string& l : lb) out << "  " << l << "\n";
        return ::testing::AssertionFailure() << out.str();
    }
    return ::testing::AssertionSuccess();
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace scribova::test
