#include "hostapp/pdf/model.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "hostapp/pdf/content.h"

PDDocRec_::~PDDocRec_() {
    fz_context* ctx = hostapp::pdf::Ctx();
    for (auto& [page, content] : contents) hostapp::pdf::Release(content);
    // Dropping references cannot fail.
    for (CosObjRec_& rec : objectStore) pdf_drop_obj(ctx, rec.obj);
    for (auto& [obj, rec] : pages) pdf_drop_obj(ctx, rec->obj);
    for (auto& [obj, rec] : annots) pdf_drop_obj(ctx, rec->obj);
    pdf_drop_document(ctx, doc);
}

namespace hostapp::pdf {
namespace {

std::vector<std::unique_ptr<PDDocRec_>>& OpenDocs() {
    static std::vector<std::unique_ptr<PDDocRec_>> docs;
    return docs;
}

bool LooksLikePdf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[1024] = {};
    in.read(head, sizeof head);
    const std::string text(head, static_cast<size_t>(in.gcount()));
    return text.find("%PDF-") != std::string::npos;
}

int NormalisedRotation(int rotate) {
    rotate %= 360;
    if (rotate < 0) rotate += 360;
    return (rotate / 90) * 90;   // anything not a multiple of 90 rounds down
}

}  // namespace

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

PDDoc OpenDocument(const std::filesystem::path& path, const std::string& password) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) ASRaise(fileErrNotFound);
    if (!LooksLikePdf(path)) ASRaise(pdErrBadDoc);

    const std::string pathText = path.string();
    const char* file = pathText.c_str();
    const char* pw = password.c_str();
    TakeWarnings();
    pdf_document* doc = nullptr;
    if (!TryGuard([&](fz_context* ctx) { doc = pdf_open_document(ctx, file); })) ASRaise(pdErrBadDoc);

    auto rec = std::make_unique<PDDocRec_>();
    rec->doc = doc;
    rec->path = path;
    rec->cos.doc = rec.get();

    bool locked = false;
    int pages = 0;
    bool repaired = false;
    const bool ok = TryGuard([&](fz_context* ctx) {
        if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, pw)) {
            locked = true;
            return;
        }
        pages = pdf_count_pages(ctx, doc);
        repaired = pdf_was_repaired(ctx, doc) != 0;
    });
    if (locked) ASRaise(pdErrNeedPassword);   // rec frees the document
    // A broken object-stream file can "open" with no pages: that is damage too.
    if (!ok || pages <= 0) ASRaise(pdErrBadDoc);
    rec->repaired = repaired;
    rec->openWarnings = TakeWarnings();
    OpenDocs().push_back(std::move(rec));
    return OpenDocs().back().get();
}

bool IsOpenDocument(PDDoc doc) {
    if (doc == nullptr) return false;
    for (auto& d : OpenDocs())
        if (d.get() == doc) return true;
    return false;
}

void CloseDocument(PDDoc doc) {
    auto& docs = OpenDocs();
    auto it = std::find_if(docs.begin(), docs.end(), [&](auto& d) { return d.get() == doc; });
    if (it == docs.end()) ASRaise(genErrBadParm);
    docs.erase(it);
}

PDDocRec_& CheckDoc(PDDoc doc) {
    if (!IsOpenDocument(doc)) ASRaise(genErrBadParm);
    return *doc;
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
    return &doc.objectStore.emplace_back(CosObjRec_{&doc, pdf_keep_obj(Ctx(), obj)});
}

CosObj WrapObj(PDDocRec_& doc, pdf_obj* obj) {
    if (obj == nullptr) return nullptr;
    auto [it, added] = doc.objects.try_emplace(obj, nullptr);
    if (added) it->second = WrapNewObj(doc, obj);
    return it->second;
}

pdf_obj* Unwrap(CosObj obj) { return obj == nullptr ? nullptr : obj->obj; }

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

int PageCount(PDDocRec_& doc) {
    int n = 0;
    Guard([&](fz_context* ctx) { n = pdf_count_pages(ctx, doc.doc); });
    return n;
}

pdf_obj* PageObject(PDDocRec_& doc, int number) {
    if (number < 0 || number >= PageCount(doc)) ASRaise(pdErrBadPageNumber);
    pdf_obj* obj = nullptr;
    Guard([&](fz_context* ctx) { obj = pdf_lookup_page_obj(ctx, doc.doc, number); }, pdErrBadPageNumber);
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

void MarkChanged(PDDocRec_& doc) {
    doc.needsSave = true;
    ++doc.generation;
}

void MarkNeedsAppearance(PDAnnotRec_& annot) {
    annot.needsAppearance = true;
    MarkChanged(*annot.doc);
}

namespace {

std::filesystem::path TempBeside(const std::filesystem::path& target) {
    const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (int i = 0;; ++i) {
        auto candidate = dir / ("." + target.filename().string() + ".saving-" + std::to_string(i));
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

bool CanSaveIncrementally(PDDocRec_& doc) {
    if (doc.repaired || doc.savedOnce) return false;
    bool can = false;
    TryGuard([&](fz_context* ctx) { can = pdf_can_be_saved_incrementally(ctx, doc.doc) != 0; });
    return can;
}

}  // namespace

void SaveDocument(PDDoc handle, const std::filesystem::path& requested) {
    PDDocRec_& doc = CheckDoc(handle);
    const std::filesystem::path target = requested.empty() ? doc.path : requested;
    SynthesizeAppearances(doc);

    const std::filesystem::path temp = TempBeside(target);
    std::error_code ec;
    // An incremental save writes the file MuPDF read, then the changes; MuPDF
    // copies the file itself (copying it first made MuPDF compare the two,
    // which took longer than the copy).
    const bool incremental = CanSaveIncrementally(doc);

    const std::string tempText = temp.string();
    const char* tempFile = tempText.c_str();
    pdf_document* pdoc = doc.doc;
    const bool written = TryGuard([&](fz_context* ctx) {
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = incremental ? 1 : 0;
        pdf_save_document(ctx, pdoc, tempFile, &opts);
    });
    if (!written) {
        std::filesystem::remove(temp, ec);
        ASRaise(pdErrSaveFailed);
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        ASRaise(pdErrSaveFailed);
    }
    // MuPDF's incremental state now describes the file just written: later
    // saves are full ones.
    if (incremental) doc.savedOnce = true;
    std::error_code same;
    if (requested.empty() || std::filesystem::equivalent(target, doc.path, same)) {
        doc.needsSave = false;
        doc.savedOnce = true;
    }
}

}  // namespace hostapp::pdf
