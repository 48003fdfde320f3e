#include "hostapp/pdf/model.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "hostapp/core/safe_write.h"
#include "hostapp/pdf/content.h"
#include "hostapp/pdf/document_repair.h"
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

}  // namespace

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

}  // namespace hostapp::pdf
