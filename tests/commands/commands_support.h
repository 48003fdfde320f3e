// Helpers of the page-command tests: scripts run in the real host on copies
// of fixtures, and the saved file read back through MuPDF.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapp/pdf/engine.h"
#include "run_host.h"

namespace scribova::test {

// Runs a script (one action a line) in the host with a fresh data folder.
inline HostRun RunScript(const ScratchDir& dir, const std::string& script) {
    // The data folder is dir/data, so two scripts run on the same ScratchDir share one data
    // folder.
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

// The /F flags of every annotation of a saved file, by object number.
inline std::map<int, int> ReadAnnotFlags(const std::filesystem::path& file) {
    // Results go into work, which lives outside the lambda, and are read after TryGuard returns.
    struct Work {
        std::string path;
        std::map<int, int> flags;
    } work{file.string(), {}};
    hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        // Opened before fz_try, so a failed open leaves no document for fz_always to drop.
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_try(ctx) {
            for (int p = 0, pages = pdf_count_pages(ctx, doc); p < pages; ++p) {
                // A page without /Annots gives a null array, whose length MuPDF reports as 0, so
                // it adds nothing.
                pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, p), PDF_NAME(Annots));
                for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
                    pdf_obj* ref = pdf_array_get(ctx, annots, i);
                    // An annotation without /F is stored as 0.
                    work.flags[pdf_to_num(ctx, ref)] = pdf_dict_get_int(ctx, pdf_resolve_indirect(ctx, ref), PDF_NAME(F));
                }
            }
        }
        // The document is dropped on success and on failure; fz_catch then passes the error on
        // instead of swallowing it.
        fz_always(ctx) pdf_drop_document(ctx, doc);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return work.flags;
}

inline int PageCount(const std::filesystem::path& file) {
    struct Work {
        std::string path;
        // -1 marks a count that was never stored.
        int pages = -1;
    } work{file.string(), -1};
    hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_try(ctx) work.pages = pdf_count_pages(ctx, doc);
        fz_always(ctx) pdf_drop_document(ctx, doc);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return work.pages;
}

// The media and crop boxes of a page (zero-based), as [x0 y0 x1 y1].
struct PageBoxes {
    // Four numbers each, in the order x0 y0 x1 y1.
    std::vector<double> media, crop;
};

inline PageBoxes ReadPageBoxes(const std::filesystem::path& file, int page) {
    struct Work {
        std::string path;
        int page;
        PageBoxes boxes;
    } work{file.string(), page, {}};
    hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_try(ctx) {
            pdf_obj* obj = pdf_lookup_page_obj(ctx, doc, work.page);
            auto read = [&](pdf_obj* key, std::vector<double>& out) {
                // The inheritable lookup follows /Parent, so a box set on the page tree counts for
                // the page.
                const fz_rect r = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, obj, key));
                out = {r.x0, r.y0, r.x1, r.y1};
            };
            read(PDF_NAME(MediaBox), work.boxes.media);
            // Presence is tested first because pdf_to_rect cannot tell an absent box from an empty
            // one.
            if (pdf_dict_get_inheritable(ctx, obj, PDF_NAME(CropBox)) != nullptr)
                read(PDF_NAME(CropBox), work.boxes.crop);
            else
                work.boxes.crop = work.boxes.media;   // an absent crop box is the media box
        }
        fz_always(ctx) pdf_drop_document(ctx, doc);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return work.boxes;
}

// The decoded content stream(s) of a page (zero-based), as one text.
inline std::string PageContentStream(const std::filesystem::path& file, int page) {
    struct Work {
        std::string path;
        int page;
        std::string text;
    } work{file.string(), page, {}};
    hostapp::pdf::TryGuard([&work](fz_context* ctx) {
        pdf_document* doc = pdf_open_document(ctx, work.path.c_str());
        fz_buffer* buffer = nullptr;
        // buffer changes inside fz_try, and fz_var keeps its value right in fz_always after MuPDF
        // jumps out on an error.
        fz_var(buffer);
        fz_try(ctx) {
            pdf_obj* contents = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, work.page), PDF_NAME(Contents));
            // /Contents may be one stream or an array of them; a single stream counts as one part.
            const int n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
            for (int i = 0; i < n; ++i) {
                pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
                buffer = pdf_load_stream(ctx, part);
                unsigned char* data = nullptr;
                const size_t size = fz_buffer_storage(ctx, buffer, &data);
                work.text.append(reinterpret_cast<const char*>(data), size);
                // The newline keeps the last operator of one part from running into the first of
                // the next.
                work.text += '\n';
                fz_drop_buffer(ctx, buffer);
                // Cleared so fz_always does not drop the same buffer a second time; dropping null
                // does nothing.
                buffer = nullptr;
            }
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, buffer);
            pdf_drop_document(ctx, doc);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return work.text;
}

// Runs qpdf --check on the file; any non-zero exit status, warnings included, fails with qpdf's
// output as the message.
inline ::testing::AssertionResult QpdfChecks(const std::filesystem::path& file) {
    const std::string log = file.string() + ".qpdf.txt";
    if (std::system(("qpdf --check '" + file.string() + "' > '" + log + "' 2>&1").c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ReadFile(log);
}

}  // namespace scribova::test
