#include "hostapp/pdf/document_repair.h"

#include <cstring>

#include "hostapp/pdf/page_tree.h"

namespace hostapp::pdf {
namespace {

// Whether text starts with "NUM GEN obj" for this object.
bool HeadsObject(const char* text, int num) {
    const char* p = text;
    auto skipSpace = [&p] {
        while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t' || *p == '\f') ++p;
    };
    auto number = [&p](long& out) {
        if (*p < '0' || *p > '9') return false;
        out = 0;
        while (*p >= '0' && *p <= '9' && out < 100000000) out = out * 10 + (*p++ - '0');
        return true;
    };
    long n = 0, gen = 0;
    skipSpace();
    if (!number(n) || n != num) return false;
    skipSpace();
    if (!number(gen)) return false;
    skipSpace();
    return std::strncmp(p, "obj", 3) == 0;
}

}  // namespace

// Inside a guard: the first object that the cross-reference table does not
// lead to (an offset where the object is not, or an object stream that is
// not one), or 0. Reads a few bytes per object; parses nothing.
int FirstMisplacedObject(fz_context* ctx, pdf_document* doc) {
    const int len = pdf_xref_len(ctx, doc);
    char head[48];
    for (int num = 1; num < len; ++num) {
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
        if (e == nullptr || e->obj != nullptr) continue;   // unset, or read already
        if (e->type == 'o') {
            pdf_xref_entry* holder = e->ofs > 0 && e->ofs < len ? pdf_get_xref_entry(ctx, doc, static_cast<int>(e->ofs)) : nullptr;
            if (holder == nullptr || holder->type != 'n') return num;
            continue;
        }
        if (e->type != 'n' || e->ofs <= 0) continue;
        if (e->ofs >= doc->file_size) return num;
        fz_seek(ctx, doc->file, e->ofs, SEEK_SET);
        const size_t n = fz_read(ctx, doc->file, reinterpret_cast<unsigned char*>(head), sizeof head - 1);
        head[n] = '\0';
        if (!HeadsObject(head, num)) return num;
    }
    return 0;
}

namespace {

// Inside a guard: where "endstream" starts in the file, searching from from
// up to limit; -1 when it is not there.
int64_t FindEndstream(fz_context* ctx, pdf_document* doc, int64_t from, int64_t limit) {
    char chunk[4096 + 9];
    for (int64_t at = from; at < limit; at += 4096) {
        fz_seek(ctx, doc->file, at, SEEK_SET);
        const size_t n = fz_read(ctx, doc->file, reinterpret_cast<unsigned char*>(chunk), sizeof chunk - 1);
        if (n == 0) break;
        chunk[n] = '\0';
        for (size_t i = 0; i + 9 <= n; ++i)
            if (std::memcmp(chunk + i, "endstream", 9) == 0) return at + static_cast<int64_t>(i);
    }
    return -1;
}

// Inside a guard.
void SetStreamLength(fz_context* ctx, pdf_document* doc, int num, int64_t length) {
    pdf_obj* obj = pdf_load_object(ctx, doc, num);
    fz_try(ctx) { pdf_dict_put_int(ctx, obj, PDF_NAME(Length), length); }
    fz_always(ctx) { pdf_drop_obj(ctx, obj); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

// Inside a guard: streams whose direct /Length does not reach their
// "endstream". MuPDF reads such a stream as its /Length says, repairing
// nothing, and would write the wrong bytes back; each gets the length its
// data has. Reads the head of each object; answers how many were mended.
int MendStreamLengths(fz_context* ctx, pdf_document* doc) {
    const int len = pdf_xref_len(ctx, doc);
    constexpr size_t kHead = 1024;
    char head[kHead + 1];
    int mended = 0;
    for (int num = 1; num < len; ++num) {
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
        if (e == nullptr || e->type != 'n' || e->obj != nullptr || e->ofs <= 0 || e->ofs >= doc->file_size) continue;
        fz_seek(ctx, doc->file, e->ofs, SEEK_SET);
        const size_t n = fz_read(ctx, doc->file, reinterpret_cast<unsigned char*>(head), kHead);
        head[n] = '\0';
        const char* keyword = std::strstr(head, ">>");
        if (keyword == nullptr) continue;
        const char* streamAt = std::strstr(keyword, "stream");
        if (streamAt == nullptr) continue;
        // Only "<< ... >> stream", with nothing but white space between.
        const char* between = keyword + 2;
        while (between < streamAt && (*between == ' ' || *between == '\r' || *between == '\n' || *between == '\t')) ++between;
        if (between != streamAt) continue;
        const char* length = std::strstr(head, "/Length");
        if (length == nullptr || length > streamAt) continue;
        const char* p = length + 7;
        if (*p != ' ' && *p != '\r' && *p != '\n' && *p != '\t') continue;   // /Length1 and the like
        char* numberEnd = nullptr;
        const long long declared = std::strtoll(p, &numberEnd, 10);
        const char* q = numberEnd;
        while (*q == ' ' || *q == '\r' || *q == '\n' || *q == '\t') ++q;
        if (numberEnd == p || declared < 0 || (*q >= '0' && *q <= '9')) continue;   // not a direct number
        int64_t data = e->ofs + (streamAt - head) + 6;
        const char* eol = streamAt + 6;
        if (*eol == '\r') ++eol, ++data;
        if (*eol == '\n') ++data;
        const int64_t stated = data + declared;
        if (stated < doc->file_size) {
            char tail[24];
            fz_seek(ctx, doc->file, stated, SEEK_SET);
            const size_t t = fz_read(ctx, doc->file, reinterpret_cast<unsigned char*>(tail), sizeof tail - 1);
            tail[t] = '\0';
            const char* r = tail;
            while (*r == ' ' || *r == '\r' || *r == '\n' || *r == '\t') ++r;
            if (std::strncmp(r, "endstream", 9) == 0) continue;
        }
        const int64_t end = FindEndstream(ctx, doc, data, doc->file_size);
        if (end < 0) continue;
        int64_t actual = end - data;
        // The line break before "endstream" is not part of the data.
        char before[2] = {};
        if (actual >= 2) {
            fz_seek(ctx, doc->file, end - 2, SEEK_SET);
            fz_read(ctx, doc->file, reinterpret_cast<unsigned char*>(before), 2);
            if (before[1] == '\n') actual -= before[0] == '\r' ? 2 : 1;
            else if (before[1] == '\r') actual -= 1;
        }
        SetStreamLength(ctx, doc, num, actual);
        ++mended;
    }
    return mended;
}

// Loads a misplaced object, so that MuPDF rebuilds the table now rather
// than at some later first read, after the user's changes.
void RepairNow(pdf_document* doc, int num) {
    TryGuard([&](fz_context* ctx) { pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num)); });
}

namespace {

// Inside a guard: cheap signs of a broken page tree, so that the walk, which
// reads every page object of the file, is spent only on trees that need it:
// more pages claimed than the file has objects, or a first or last page that
// cannot be found (a count that lies, a loop).
bool PageTreeLooksBroken(fz_context* ctx, pdf_document* doc) {
    const int count = pdf_count_pages(ctx, doc);
    if (count <= 0 || count >= pdf_xref_len(ctx, doc)) return true;
    volatile bool broken = false;
    fz_try(ctx) {
        broken = pdf_lookup_page_obj(ctx, doc, 0) == nullptr || pdf_lookup_page_obj(ctx, doc, count - 1) == nullptr;
    }
    fz_catch(ctx) { broken = true; }
    return broken;
}

}  // namespace

// A page tree whose counts lie or that loops makes MuPDF count pages that
// are not there (a two-page file claiming two billion) or walk in circles.
// Such a tree is rebuilt as one node holding the pages found, each keeping
// what it inherited. Answers whether it was rebuilt.
bool RebuildBrokenPageTree(pdf_document* doc) {
    bool rebuilt = false;
    TryGuard([&](fz_context* ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        if (!pdf_is_dict(ctx, root) || !PageTreeLooksBroken(ctx, doc) || WalkPageTree(ctx, doc, root, nullptr, false))
            return;
        pdf_obj* leaves = pdf_new_array(ctx, doc, 16);
        fz_try(ctx) {
            WalkPageTree(ctx, doc, root, leaves, true);
            const int n = pdf_array_len(ctx, leaves);
            for (int i = 0; i < n; ++i) pdf_dict_put(ctx, pdf_array_get(ctx, leaves, i), PDF_NAME(Parent), root);
            pdf_dict_put(ctx, root, PDF_NAME(Kids), leaves);
            pdf_dict_put_int(ctx, root, PDF_NAME(Count), n);
            rebuilt = true;
        }
        fz_always(ctx) { pdf_drop_obj(ctx, leaves); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    return rebuilt;
}

// A damaged file can hold objects that no reader can parse (a dictionary
// cut off in the middle): MuPDF gives up on them only when it first reads
// one, and a full save, which reads every object, would then fail and keep
// the user's work from being saved at all. Each is read once now and, when
// it cannot be, becomes null, as other readers take it. Answers how many.
int DropUnreadableObjects(pdf_document* doc) {
    int len = 0;
    TryGuard([&](fz_context* ctx) { len = pdf_xref_len(ctx, doc); });
    int dropped = 0;
    for (int num = 1; num < len; ++num) {
        bool present = false;
        TryGuard([&](fz_context* ctx) {
            pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
            present = e != nullptr && (e->type == 'n' || e->type == 'o');
        });
        if (!present || TryGuard([&](fz_context* ctx) { pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num)); })) continue;
        if (TryGuard([&](fz_context* ctx) { pdf_update_object(ctx, doc, num, PDF_NULL); })) ++dropped;
    }
    return dropped;
}

}  // namespace hostapp::pdf
