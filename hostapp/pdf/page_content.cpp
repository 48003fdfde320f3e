// A page's content: read from its streams (within limits), parsed once and
// kept with its document, and written back as a new stream when it changed.
#include "hostapp/pdf/content.h"
#include "hostapp/pdf/content_writer.h"

namespace hostapp::pdf {
namespace {

// Inside a guard: appends a content stream's decoded bytes to joined, reading
// no more than limit bytes in all. Answers false when there were more.
bool AppendBounded(fz_context* ctx, fz_buffer* joined, pdf_obj* stream, size_t limit) {
    fz_stream* stm = pdf_open_stream(ctx, stream);
    bool whole = true;
    fz_try(ctx) {
        unsigned char chunk[65536];
        for (;;) {
            const size_t n = fz_read(ctx, stm, chunk, sizeof chunk);
            if (n == 0) break;
            if (joined->len + n > limit) {
                whole = false;
                break;
            }
            fz_append_data(ctx, joined, chunk, n);
        }
    }
    fz_always(ctx) { fz_drop_stream(ctx, stm); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return whole;
}

// The page's content bytes (all its streams, joined by a line break), its
// /Contents object and resources. Raises pdErrBadContent when they cannot be
// read; whole is false (and the bytes incomplete) past kMaxContentBytes.
std::string ReadPageContents(PDPageRec_& page, pdf_obj*& contentsObj, pdf_obj*& resources, bool& whole) {
    fz_buffer* joined = nullptr;
    pdf_obj* pageObj = page.obj;
    bool complete = true;
    Guard([&](fz_context* ctx) {
        contentsObj = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
        resources = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
        joined = fz_new_buffer(ctx, 1024);
        fz_try(ctx) {
            if (pdf_is_array(ctx, contentsObj)) {
                for (int i = 0, n = pdf_array_len(ctx, contentsObj); i < n && complete; ++i) {
                    pdf_obj* s = pdf_array_get(ctx, contentsObj, i);
                    if (!pdf_is_stream(ctx, s)) continue;
                    if (i > 0) fz_append_byte(ctx, joined, '\n');
                    complete = AppendBounded(ctx, joined, s, kMaxContentBytes);
                }
            } else if (pdf_is_stream(ctx, contentsObj)) {
                complete = AppendBounded(ctx, joined, contentsObj, kMaxContentBytes);
            }
        }
        fz_catch(ctx) {
            fz_drop_buffer(ctx, joined);
            joined = nullptr;
            fz_rethrow(ctx);
        }
    }, pdErrBadContent);
    whole = complete;
    if (!complete) {
        fz_drop_buffer(Ctx(), joined);
        return {};
    }
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(Ctx(), joined, &data);
    std::string bytes(reinterpret_cast<const char*>(data), len);
    fz_drop_buffer(Ctx(), joined);
    return bytes;
}

// Why changed content cannot be written back (empty when it can): content
// that could not be read, at any level that changed.
std::string UnwritableReason(PDEContentRec_& content) {
    if (!content.unreadable.empty()) return content.unreadable;
    for (PDEElement e : content.elements) {
        if (e->kind != kPDEContainer || e->inner == nullptr || e->innerPending || !ElementChanged(*e)) continue;
        std::string why = UnwritableReason(*e->inner);
        if (!why.empty()) return why;
    }
    return {};
}

// Lets go of the oldest idle contents past the few that are kept. A page
// whose content was acquired again, changed, or already let go is skipped.
void TrimIdleContents(PDDocRec_& doc) {
    while (doc.idleContents.size() > kIdleContentsKept) {
        pdf_obj* pageObj = doc.idleContents.front();
        doc.idleContents.pop_front();
        auto it = doc.contents.find(pageObj);
        if (it == doc.contents.end() || it->second->refs > 1 || ContentChanged(*it->second)) continue;
        Release(it->second);
        doc.contents.erase(it);
    }
}

}  // namespace

void ReleasePageContent(PDPageRec_& page) {
    PDDocRec_& doc = *page.doc;
    auto it = doc.contents.find(page.obj);
    // The document keeps its own reference, so the same content comes back
    // while anyone holds it, and a change not yet written is never lost.
    if (it == doc.contents.end() || it->second->refs <= 1) return;
    Release(it->second);
    if (it->second->refs > 1 || ContentChanged(*it->second)) return;
    std::erase(doc.idleContents, page.obj);
    doc.idleContents.push_back(page.obj);
    TrimIdleContents(doc);
}

PDEContent AcquirePageContent(PDPageRec_& page) {
    PDDocRec_& doc = *page.doc;
    pdf_obj* contentsObj = nullptr;
    pdf_obj* resources = nullptr;
    auto it = doc.contents.find(page.obj);
    if (it != doc.contents.end()) {
        // Hand back the same content while the page's stream is the one it came from.
        bool same = false;
        pdf_obj* cached = it->second->contentsObj;
        TryGuard([&](fz_context* ctx) {
            pdf_obj* current = pdf_dict_get(ctx, page.obj, PDF_NAME(Contents));
            same = pdf_is_indirect(ctx, current) && pdf_is_indirect(ctx, cached)
                       ? pdf_to_num(ctx, current) == pdf_to_num(ctx, cached)
                       : current == cached || pdf_objcmp(ctx, current, cached) == 0;
        });
        if (same) {
            Retain(it->second);
            return it->second;
        }
        Release(it->second);
        doc.contents.erase(it);
    }
    bool whole = true;
    const std::string bytes = ReadPageContents(page, contentsObj, resources, whole);
    auto* content = new PDEContentRec_();
    Track(content);
    content->doc = &doc;
    fz_context* ctx = Ctx();
    content->page = pdf_keep_obj(ctx, page.obj);
    content->contentsObj = pdf_keep_obj(ctx, contentsObj);
    content->resources = pdf_keep_obj(ctx, resources);
    if (whole) ParseContent(*content, bytes, resources);
    else content->unreadable = "the content is larger than " + std::to_string(kMaxContentBytes >> 20) + " MB";
    doc.contents[page.obj] = content;   // the document's reference
    Retain(content);                    // the caller's
    return content;
}

void WritePageContent(PDPageRec_& page, PDEContentRec_& content) {
    if (!ContentChanged(content)) return;
    PDDocRec_& doc = *page.doc;
    // Written after content its readers cannot get through, a change would
    // never show: refuse it, and have the next save say so.
    const std::string why = UnwritableReason(content);
    if (!why.empty()) {
        const int number = PageNumber(page);
        doc.unwritten = "a change to page " + std::to_string(number + 1) +
                        " could not be written, as its content cannot be read (" + why + ")";
        ASRaise(pdErrBadContent);
    }
    pdf_obj* pageObj = page.obj;
    pdf_obj* resources = nullptr;
    // The page gets resources of its own (a copy of inherited ones) to add to.
    Guard([&](fz_context* ctx) {
        resources = pdf_dict_get(ctx, pageObj, PDF_NAME(Resources));
        if (!pdf_is_dict(ctx, resources)) {
            pdf_obj* inherited = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
            pdf_obj* own = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc.doc, 4);
            pdf_dict_put_drop(ctx, pageObj, PDF_NAME(Resources), own);
            resources = pdf_dict_get(ctx, pageObj, PDF_NAME(Resources));
        }
    }, pdErrBadContent);
    const std::string bytes = SerializeContent(doc, content, resources, true);
    pdf_document* pdoc = doc.doc;
    const char* data = bytes.data();
    const size_t size = bytes.size();
    pdf_obj* streamRef = nullptr;
    Guard([&](fz_context* ctx) {
        fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), size);
        fz_try(ctx) {
            streamRef = pdf_add_stream(ctx, pdoc, buf, nullptr, 0);
            pdf_dict_put(ctx, pageObj, PDF_NAME(Contents), streamRef);
        }
        fz_always(ctx) { fz_drop_buffer(ctx, buf); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, pdErrBadContent);
    fz_context* ctx = Ctx();
    pdf_drop_obj(ctx, content.contentsObj);
    content.contentsObj = streamRef;   // takes the reference
    pdf_drop_obj(ctx, content.resources);
    content.resources = pdf_keep_obj(ctx, resources);
    MarkChanged(doc);
    ++doc.pageWideChanges;
}

}  // namespace hostapp::pdf
