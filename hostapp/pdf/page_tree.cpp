#include "hostapp/pdf/page_tree.h"

namespace hostapp::pdf {
namespace {

int NormalisedRotation(int rotate) {
    rotate %= 360;
    if (rotate < 0) rotate += 360;
    return (rotate / 90) * 90;   // anything not a multiple of 90 rounds down
}

// Keys a page inherits from the page tree nodes above it.
pdf_obj* const kInheritable[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};

// One page tree node on the walk: the node, the next kid to visit and the
// pages found before it.
struct TreeStep {
    pdf_obj* node;
    int nextKid;
    int pagesBefore;
};

}  // namespace

// Inside a guard: walks the page tree depth first, as MuPDF finds pages,
// without entering a node twice (a tree that loops). Pages go to leaves when
// it is not null; with fix, each page is taken once and takes the inheritable
// values of the nodes above it. Answers whether every node's /Count matches the pages
// below it and no node was met twice.
bool WalkPageTree(fz_context* ctx, pdf_document* doc, pdf_obj* root, pdf_obj* leaves, bool fix) {
    const int len = pdf_xref_len(ctx, doc);
    unsigned char* entered = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(len) + 1, 1));
    int capacity = 64, depth = 0, pages = 0;
    TreeStep* stack = nullptr;
    bool sound = true;
    fz_try(ctx) {
        stack = static_cast<TreeStep*>(fz_malloc(ctx, sizeof(TreeStep) * static_cast<size_t>(capacity)));
        stack[depth++] = TreeStep{root, 0, 0};
        if (pdf_is_indirect(ctx, root) && pdf_to_num(ctx, root) < len) entered[pdf_to_num(ctx, root)] = 1;
        while (depth > 0) {
            TreeStep& top = stack[depth - 1];
            pdf_obj* kids = pdf_dict_get(ctx, top.node, PDF_NAME(Kids));
            if (top.nextKid >= pdf_array_len(ctx, kids)) {
                if (pdf_dict_get_int(ctx, top.node, PDF_NAME(Count)) != pages - top.pagesBefore) sound = false;
                --depth;
                continue;
            }
            pdf_obj* kid = pdf_array_get(ctx, kids, top.nextKid++);
            if (!pdf_is_dict(ctx, kid)) {
                sound = false;
                continue;
            }
            if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))) {
                const int num = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
                if (num > 0 && num < len && entered[num]) {
                    sound = false;   // the tree loops here
                    continue;
                }
                if (num > 0 && num < len) entered[num] = 1;
                if (depth == capacity) {
                    capacity *= 2;
                    stack = static_cast<TreeStep*>(fz_realloc(ctx, stack, sizeof(TreeStep) * static_cast<size_t>(capacity)));
                }
                stack[depth++] = TreeStep{kid, 0, pages};
                continue;
            }
            if (fix) {
                // A page met twice (through the loop) is kept once.
                const int num = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
                if (num > 0 && num < len && entered[num]) continue;
                if (num > 0 && num < len) entered[num] = 1;
            }
            ++pages;
            if (leaves != nullptr) pdf_array_push(ctx, leaves, kid);
            if (fix) {
                for (pdf_obj* key : kInheritable) {
                    if (pdf_dict_get(ctx, kid, key) != nullptr) continue;
                    for (int up = depth - 1; up >= 0; --up) {
                        pdf_obj* value = pdf_dict_get(ctx, stack[up].node, key);
                        if (value == nullptr) continue;
                        pdf_dict_put(ctx, kid, key, value);
                        break;
                    }
                }
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, stack);
        fz_free(ctx, entered);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return sound;
}

int LookupPageNumber(fz_context* ctx, pdf_document* doc, pdf_obj* pageObj) {
    pdf_obj* dict = pdf_resolve_indirect(ctx, pageObj);
    if (dict == nullptr) return -1;
    const int num = pdf_is_indirect(ctx, pageObj) ? pdf_to_num(ctx, pageObj) : pdf_obj_parent_num(ctx, dict);
    if (num > 0) {
        pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
        volatile int n = -1;
        fz_try(ctx) { n = pdf_lookup_page_number(ctx, doc, ref); }
        fz_always(ctx) { pdf_drop_obj(ctx, ref); }
        fz_catch(ctx) { n = -1; }
        if (n >= 0 && pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc, n)) == dict) return n;
    }
    const int count = pdf_count_pages(ctx, doc);
    for (int i = 0; i < count; ++i)
        if (pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc, i)) == dict) return i;
    return -1;
}

int PageCount(PDDocRec_& doc) {
    int n = 0;
    Guard([&](fz_context* ctx) { n = pdf_count_pages(ctx, doc.doc); });
    return n;
}

namespace {

// MuPDF finds page n by walking the page tree, which costs as many steps as
// there are kids before it in a node: visiting every page of a file whose
// root lists 20 000 pages took 200 million steps. Past a few pages the
// tree's entries are listed once, in page order, so finding a page by number
// is direct until something may change the tree (ForgetPageTreeMap). The
// list holds the same entries MuPDF's walk returns; a tree whose counts do
// not add up is left to MuPDF's walk.
constexpr int kPagesWorthAMap = 64;

void MapPageTree(PDDocRec_& doc, int pageCount) {
    if (doc.pageMap != nullptr || pageCount < kPagesWorthAMap) return;
    pdf_document* pdoc = doc.doc;
    pdf_obj* map = nullptr;
    TryGuard([&](fz_context* ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/Pages");
        pdf_obj* entries = pdf_new_array(ctx, pdoc, pageCount);
        fz_try(ctx) {
            if (WalkPageTree(ctx, pdoc, root, entries, false) && pdf_array_len(ctx, entries) == pageCount)
                map = pdf_keep_obj(ctx, entries);
        }
        fz_always(ctx) { pdf_drop_obj(ctx, entries); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    doc.pageMap = map;
}

}  // namespace

void ForgetPageTreeMap(PDDocRec_& doc) {
    pdf_drop_obj(Ctx(), doc.pageMap);   // cannot fail
    doc.pageMap = nullptr;
    ++doc.pageShapeChanges;
}

pdf_obj* PageObject(PDDocRec_& doc, int number) {
    const int count = PageCount(doc);
    if (number < 0 || number >= count) ASRaise(pdErrBadPageNumber);
    MapPageTree(doc, count);
    pdf_obj* obj = nullptr;
    Guard([&](fz_context* ctx) {
        obj = doc.pageMap != nullptr ? pdf_array_get(ctx, doc.pageMap, number) : pdf_lookup_page_obj(ctx, doc.doc, number);
    }, pdErrBadPageNumber);
    if (obj == nullptr) ASRaise(pdErrBadPageNumber);
    return obj;
}

// A page keeps where it was last found; the page tree is asked whether it is
// still there (cheap) before the slow search through the whole tree.
int PageNumber(const PDPageRec_& page) {
    int n = -1;
    const int last = page.lastNumber;
    pdf_document* pdoc = page.doc->doc;
    pdf_obj* obj = page.obj;
    Guard([&](fz_context* ctx) {
        if (last >= 0 && last < pdf_count_pages(ctx, pdoc) &&
            pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, pdoc, last)) == pdf_resolve_indirect(ctx, obj)) {
            n = last;
            return;
        }
        n = LookupPageNumber(ctx, pdoc, obj);
    });
    page.lastNumber = n;
    return n;
}

fz_rect PageMediaBox(const PDPageRec_& page) {
    fz_rect box = fz_empty_rect;
    Guard([&](fz_context* ctx) {
        box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page.obj, PDF_NAME(MediaBox)));
        if (fz_is_empty_rect(box)) box = fz_make_rect(0, 0, 612, 792);   // the PDF default
    });
    return box;
}

fz_rect PageCropBox(const PDPageRec_& page) {
    const fz_rect media = PageMediaBox(page);
    fz_rect crop = media;
    Guard([&](fz_context* ctx) {
        pdf_obj* box = pdf_dict_get_inheritable(ctx, page.obj, PDF_NAME(CropBox));
        if (pdf_is_array(ctx, box)) crop = fz_intersect_rect(pdf_to_rect(ctx, box), media);
    });
    return fz_is_empty_rect(crop) ? media : crop;
}

int PageRotation(const PDPageRec_& page) {
    int rotate = 0;
    Guard([&](fz_context* ctx) {
        rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page.obj, PDF_NAME(Rotate)));
    });
    return NormalisedRotation(rotate);
}

}  // namespace hostapp::pdf
