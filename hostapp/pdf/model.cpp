#include "hostapp/pdf/model.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "hostapp/core/alerts.h"
#include "hostapp/core/safe_write.h"
#include "hostapp/pdf/content.h"
#include "hostapp/pdf/history.h"

PDDocRec_::~PDDocRec_() {
    fz_context* ctx = hostapp::pdf::Ctx();
    for (auto& [page, content] : contents) hostapp::pdf::Release(content);
    // Dropping references cannot fail.
    for (CosObjRec_& rec : objectStore) pdf_drop_obj(ctx, rec.obj);
    for (auto& [obj, rec] : pages) pdf_drop_obj(ctx, rec->obj);
    for (auto& [obj, rec] : annots) pdf_drop_obj(ctx, rec->obj);
    hostapp::pdf::ForgetPageTreeMap(*this);
    pdf_drop_document(ctx, doc);
}

namespace hostapp::pdf {
using hostapp::ReplacementFile;
using hostapp::ResolveWriteTarget;
using hostapp::SaveErrorText;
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

// Keys a page inherits from the page tree nodes above it.
pdf_obj* const kInheritable[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};

// One page tree node on the walk: the node, the next kid to visit and the
// pages found before it.
struct TreeStep {
    pdf_obj* node;
    int nextKid;
    int pagesBefore;
};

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

    // Taken before MuPDF reads the file: a change made meanwhile is then
    // taken for a change since opening, never the other way round.
    const hostapp::FileIdentity onDisk = hostapp::IdentifyFile(path);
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
    int misplaced = 0;
    bool owner = false;
    const bool givenPassword = !password.empty();
    bool ok = TryGuard([&](fz_context* ctx) {
        // A password is checked even where none is needed: the owner
        // password of a file with an empty user password grants every
        // permission. Authentication answers 4 for the owner password.
        int granted = 1;
        if (pdf_needs_password(ctx, doc) || (givenPassword && doc->crypt != nullptr)) {
            granted = pdf_authenticate_password(ctx, doc, pw);
            // A failed try must not leave the key of a file that opens
            // without a password spoiled.
            if (granted == 0 && !pdf_needs_password(ctx, doc)) pdf_authenticate_password(ctx, doc, "");
        }
        if (granted == 0) {
            locked = true;
            return;
        }
        owner = (granted & 4) != 0;
        misplaced = pdf_was_repaired(ctx, doc) ? 0 : FirstMisplacedObject(ctx, doc);
    });
    if (locked) ASRaise(pdErrNeedPassword);   // rec frees the document
    rec->ownerUnlocked = owner;
    if (ok && misplaced > 0) RepairNow(doc, misplaced);
    // Writers put the document information last, where an interrupted write
    // cuts a file off: read it now, as other readers do, so that damage there
    // shows when the file opens.
    const bool infoRead = !ok || TryGuard([&](fz_context* ctx) {
        pdf_resolve_indirect(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info)));
    });
    int mendedStreams = 0;
    if (ok && misplaced == 0)
        TryGuard([&](fz_context* ctx) { mendedStreams = pdf_was_repaired(ctx, doc) ? 0 : MendStreamLengths(ctx, doc); });
    const bool treeRebuilt = ok && RebuildBrokenPageTree(doc);
    ok = ok && TryGuard([&](fz_context* ctx) {
        pages = pdf_count_pages(ctx, doc);
        repaired = pdf_was_repaired(ctx, doc) != 0;
    });
    // A broken object-stream file can "open" with no pages: that is damage too.
    if (!ok || pages <= 0) ASRaise(pdErrBadDoc);
    rec->openWarnings = TakeWarnings();
    // Whatever MuPDF had to say while opening is about damage (an object
    // without its end, a table that had to be rebuilt); a rebuilt page tree
    // or a mended stream is damage mended in memory. The next save writes
    // the whole file, never appends to the damaged one.
    if (!infoRead) rec->openWarnings.push_back("the document information cannot be read (" + LastError() + ")");
    rec->repaired = repaired || treeRebuilt || mendedStreams > 0 || !rec->openWarnings.empty();
    if (rec->repaired) rec->unreadableObjects = DropUnreadableObjects(doc);
    TakeWarnings();   // those of objects read whole just now
    rec->password = password;
    rec->onDisk = onDisk;
    if (treeRebuilt) rec->openWarnings.push_back("the page tree was damaged and has been rebuilt");
    if (mendedStreams > 0)
        rec->openWarnings.push_back(std::to_string(mendedStreams) + " stream(s) with a wrong /Length were mended");
    if (rec->unreadableObjects > 0)
        rec->openWarnings.push_back(std::to_string(rec->unreadableObjects) +
                                    " damaged object(s) could not be read and are left out");
    StartHistory(*rec);   // nothing before this point can be undone
    OpenDocs().push_back(std::move(rec));
    return OpenDocs().back().get();
}

std::string DamageNotice(const PDDocRec_& doc) {
    if (!doc.repaired) return {};
    std::string text = doc.path.string() + " was damaged and has been repaired";
    if (!doc.openWarnings.empty()) {
        text += " (";
        for (size_t i = 0; i < doc.openWarnings.size() && i < 3; ++i) text += (i > 0 ? "; " : "") + doc.openWarnings[i];
        if (doc.openWarnings.size() > 3) text += "; ...";
        text += ")";
    }
    return text + ". Saving writes the whole document anew.";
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
    if (CosObj number = WrapNumber(doc, obj)) return number;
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

void MarkChanged(PDDocRec_& doc) {
    doc.needsSave = true;
    ++doc.generation;
    NoteChange(doc);
}

void QueueAppearance(PDAnnotRec_& annot) {
    if (!annot.needsAppearance) annot.doc->appearanceQueue.push_back(&annot);
    annot.needsAppearance = true;
}

void MarkNeedsAppearance(PDAnnotRec_& annot) {
    QueueAppearance(annot);
    MarkChanged(*annot.doc);
}

namespace {

std::string& Detail() {
    static std::string text;
    return text;
}

[[noreturn]] void FailSave(const std::string& text) {
    Detail() = text;
    ASRaise(pdErrSaveFailed);
}

bool CanSaveIncrementally(PDDocRec_& doc) {
    if (doc.repaired || doc.savedOnce) return false;
    bool can = false;
    TryGuard([&](fz_context* ctx) {
        can = pdf_can_be_saved_incrementally(ctx, doc.doc) != 0;
    });
    return can;
}

// Inside a guard: the number of annotations of each of the pages numbered.
void CountAnnots(fz_context* ctx, pdf_document* doc, const int* numbers, int* counts, int n) {
    for (int i = 0; i < n; ++i)
        counts[i] = pdf_array_len(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, numbers[i]), PDF_NAME(Annots)));
}

// The pages a caller has held (where changes can have been made), by number.
std::vector<int> HeldPages(PDDocRec_& doc) {
    std::vector<int> numbers;
    for (auto& [key, page] : doc.pages) {
        const int n = PageNumber(*page);
        if (n >= 0) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Reads the file just written back as a reader would, and checks that it
// holds what the document holds: a file that needs no repair, with the same
// number of pages, and on each page that was worked on the same number of
// annotations (checking only those keeps a save of a big file quick).
// Answers what is wrong, or nothing.
std::string CheckWritten(PDDocRec_& doc, const std::string& file) {
    int pages = 0;
    if (!TryGuard([&](fz_context* ctx) { pages = pdf_count_pages(ctx, doc.doc); })) return "its pages cannot be counted";
    const std::vector<int> numbers = HeldPages(doc);
    const int held = static_cast<int>(numbers.size());
    std::vector<int> expected(numbers.size()), found(numbers.size());
    const int* which = numbers.data();
    int* want = expected.data();
    int* got = found.data();
    pdf_document* pdoc = doc.doc;
    if (!TryGuard([&](fz_context* ctx) { CountAnnots(ctx, pdoc, which, want, held); }))
        return "its annotations cannot be counted";

    const char* path = file.c_str();
    const char* password = doc.password.c_str();
    int writtenPages = -1;
    bool repaired = false, locked = false;
    const bool read = TryGuard([&](fz_context* ctx) {
        pdf_document* back = pdf_open_document(ctx, path);
        fz_try(ctx) {
            if (pdf_needs_password(ctx, back) && !pdf_authenticate_password(ctx, back, password)) {
                locked = true;
            } else {
                writtenPages = pdf_count_pages(ctx, back);
                if (writtenPages == pages) CountAnnots(ctx, back, which, got, held);
                repaired = pdf_was_repaired(ctx, back) != 0;
            }
        }
        fz_always(ctx) { pdf_drop_document(ctx, back); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    TakeWarnings();
    if (!read) return "it cannot be read back (" + LastError() + ")";
    if (locked) return "it cannot be decrypted again";
    if (repaired) return "it reads back only after repair";
    if (writtenPages != pages)
        return "it reads back with " + std::to_string(writtenPages) + " pages instead of " + std::to_string(pages);
    for (size_t i = 0; i < numbers.size(); ++i)
        if (expected[i] != found[i])
            return "page " + std::to_string(numbers[i] + 1) + " reads back with " + std::to_string(found[i]) +
                   " annotations instead of " + std::to_string(expected[i]);
    return {};
}

// MuPDF rebuilds a damaged file's cross-reference table when it first meets
// an object it cannot find; done after the user's changes, the rebuild can
// drop them. Documents are checked when they open so that this happens
// before any change; should it happen later, the save refuses.
bool RepairedSinceOpen(PDDocRec_& doc) {
    bool repaired = false;
    TryGuard([&](fz_context* ctx) { repaired = pdf_was_repaired(ctx, doc.doc) != 0; });
    return repaired && !doc.repaired;
}

// Objects of the document that cannot be parsed become null before a full
// save (damage that opening did not meet), and the user is told.
void LeaveOutUnreadableObjects(PDDocRec_& doc) {
    const int dropped = DropUnreadableObjects(doc.doc);
    TakeWarnings();
    if (dropped == 0) return;
    doc.unreadableObjects += dropped;
    hostapp::AlertNote(doc.path.string() + ": " + std::to_string(dropped) +
                       " damaged object(s) could not be read and are left out of the saved file");
}

// Whether target names the document's own file (by name, or through a link).
bool IsOwnFile(const PDDocRec_& doc, const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::absolute(ResolveWriteTarget(target), ec) == std::filesystem::absolute(ResolveWriteTarget(doc.path), ec))
        return true;
    return std::filesystem::equivalent(target, doc.path, ec);
}

const char* const kUseSaveAs = "use Save As to save the document under another name";

// Refuses to write over a file the user may not change.
void RefuseReadOnly(const std::filesystem::path& target) {
    if (hostapp::IsReadOnlyFile(target)) FailSave(target.string() + " is read-only; " + kUseSaveAs);
}

// Refuses to write over what another program (or another window) saved in
// the document's file since it was opened or last saved here. A file that is
// gone loses nothing when it is written again.
void RefuseChangedOnDisk(const PDDocRec_& doc, const std::filesystem::path& target) {
    const hostapp::FileIdentity now = hostapp::IdentifyFile(target);
    if (!doc.onDisk.exists || !now.exists || hostapp::SameFileAndContent(now, doc.onDisk)) return;
    FailSave(target.string() + " was changed on disk since it was opened or last saved here; saving would overwrite "
                               "those changes, so " + kUseSaveAs);
}

}  // namespace

const std::string& ErrorDetail() { return Detail(); }
void SetErrorDetail(const std::string& text) { Detail() = text; }

void SaveDocument(PDDoc handle, const std::filesystem::path& requested) {
    PDDocRec_& doc = CheckDoc(handle);
    Detail().clear();
    ForgetPageTreeMap(doc);   // a full save may renumber the objects it maps
    const std::filesystem::path target = requested.empty() ? doc.path : requested;
    const bool ownFile = IsOwnFile(doc, target);
    RefuseReadOnly(target);
    if (ownFile) RefuseChangedOnDisk(doc, target);
    if (!doc.unwritten.empty()) FailSave(SaveErrorText(target, doc.unwritten));
    if (RepairedSinceOpen(doc))
        FailSave(SaveErrorText(target, "the document turned out to be damaged after it was opened, and changes made "
                                       "before the repair may be missing"));
    CloseStepForSave(doc);

    ReplacementFile out;
    std::string error;
    if (!out.Begin(target, error)) FailSave(error);
    // An incremental save writes the file MuPDF read, then the changes; MuPDF
    // copies the file itself into the empty temporary.
    const bool incremental = CanSaveIncrementally(doc);
    // Neither what the save leaves out nor what MuPDF adds while it writes
    // can be undone.
    const JournalPause notUndoable(doc);
    // A full save reads every object (each is read once: MuPDF keeps what it
    // read); one that no reader can parse would fail the whole save.
    if (!incremental) LeaveOutUnreadableObjects(doc);
    const std::string tempText = out.Temp().string();
    const char* tempFile = tempText.c_str();
    pdf_document* pdoc = doc.doc;
    const bool written = TryGuard([&](fz_context* ctx) {
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = incremental ? 1 : 0;
        pdf_save_document(ctx, pdoc, tempFile, &opts);
    });
    if (!written) FailSave(SaveErrorText(target, LastError()));
    if (RepairedSinceOpen(doc))
        FailSave(SaveErrorText(target, "the document turned out to be damaged while it was written"));
    const std::string problem = CheckWritten(doc, tempText);
    if (!problem.empty()) FailSave(SaveErrorText(target, "the file written is not sound: " + problem));
    // Once more just before the rename: writing took a while.
    RefuseReadOnly(target);
    if (ownFile) RefuseChangedOnDisk(doc, target);
    if (!out.Commit(error)) FailSave(error);

    // MuPDF's incremental state now describes the file just written: later
    // saves are full ones.
    if (incremental) doc.savedOnce = true;
    if (ownFile) {
        doc.needsSave = false;
        doc.savedOnce = true;
        doc.onDisk = out.Written();
        NoteSaved(doc);
    }
}

}  // namespace hostapp::pdf
