/*
 * Answers questions about a PDF file on disk without keeping it open: the annotations of one page
 * or of all pages, as text lines or a JSON array; the page count; PNG renderings of chosen pages;
 * and a listing of one page's content elements. Each entry point opens the file through
 * OpenedFile, which closes it when the call returns or raises. MuPDF calls run inside Guard
 * lambdas. ReadFacts copies an annotation's values into an AnnotFacts, and FactsJson or FactsLine
 * then writes those facts in either form.
 */
#include "hostapp/pdf/inspect.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hostapp/pdf/content.h"
#include "hostapp/pdf/model.h"
#include "hostapp/core/atoms.h"
#include "platform/ui/json.h"

namespace hostapp::pdf {
namespace {

// Closes the document when the inspection ends, whatever happens.
struct OpenedFile {
    // The document opens in the initializer, so if OpenDocument raises there is no object and the
    // destructor never runs.
    OpenedFile(const std::filesystem::path& file, const std::string& password) : doc(OpenDocument(file, password)) {}
    // Errors from CloseDocument are swallowed, because a destructor that throws while unwinding
    // from another error would end the program.
    ~OpenedFile() {
        try {
            CloseDocument(doc);
        } catch (...) {
        }
    }
    // Copying is deleted so that each opened document is closed exactly once.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    PDDoc doc;
};

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// What one annotation dictionary says, gathered inside a guard into plain
// buffers and turned into text outside it.
struct AnnotFacts {
    std::string subtype, title, contents, intent;
    std::vector<double> rect, color, quads, ca;
    std::vector<std::vector<double>> ink;
    long flags = 0;
    double width = -1;   // the border's (or ink's) line width; -1: none given
    // hasUndoTag tells a tag of 0 apart from no tag, since undoTag alone is 0 in both cases.
    long undoTag = 0;
    bool hasUndoTag = false;
    // The object number of an indirect Popup entry; 0 when the entry is missing or direct.
    int popup = 0;
    int objnum = 0;
    // False when the entry does not resolve to a dictionary; every other field then keeps its
    // default.
    bool valid = false;
};

// Anything that is not an array, null included, counts as length 0, so callers may pass entries
// the dictionary lacks.
int ArrayLength(pdf_obj* array) {
    int n = 0;
    Guard([&](fz_context* ctx) { n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0; });
    return n;
}

// Each item is fetched in its own guard, so ReadFacts can walk an InkList's paths after its main
// guard has ended.
pdf_obj* ArrayItem(pdf_obj* array, int i) {
    pdf_obj* item = nullptr;
    Guard([&](fz_context* ctx) { item = pdf_array_get(ctx, array, i); });
    return item;
}

// A missing or non-array entry gives an empty vector, through ArrayLength.
std::vector<double> Numbers(pdf_obj* array) {
    std::vector<double> out;
    for (int i = 0, n = ArrayLength(array); i < n; ++i) {
        double v = 0;
        Guard([&](fz_context* ctx) { v = pdf_array_get_real(ctx, array, i); });
        out.push_back(v);
    }
    return out;
}

// entry may be an indirect reference or the dictionary itself; it is resolved first, and the
// object number is taken from entry as given.
AnnotFacts ReadFacts(PDDocRec_& doc, pdf_obj* entry) {
    // MuPDF calls below may throw; gather text in C buffers first.
    AnnotFacts f;
    pdf_obj* dict = nullptr;
    const char *subtype = nullptr, *title = nullptr, *contents = nullptr, *intent = nullptr;
    pdf_obj *rect = nullptr, *color = nullptr, *quads = nullptr, *ink = nullptr, *ca = nullptr, *undo = nullptr;
    pdf_obj* popup = nullptr;
    Guard([&](fz_context* ctx) {
        dict = pdf_resolve_indirect(ctx, entry);
        if (!pdf_is_dict(ctx, dict)) return;
        f.valid = true;
        f.objnum = IndirectNumber(ctx, doc.doc, entry);
        subtype = pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)));
        title = pdf_dict_get_text_string(ctx, dict, PDF_NAME(T));
        contents = pdf_dict_get_text_string(ctx, dict, PDF_NAME(Contents));
        pdf_obj* it = pdf_dict_gets(ctx, dict, "IT");
        // IT may be a name or a string; either way its text ends up in intent.
        intent = pdf_is_name(ctx, it) ? pdf_to_name(ctx, it) : pdf_to_text_string(ctx, it);
        rect = pdf_dict_get(ctx, dict, PDF_NAME(Rect));
        color = pdf_dict_get(ctx, dict, PDF_NAME(C));
        quads = pdf_dict_get(ctx, dict, PDF_NAME(QuadPoints));
        ink = pdf_dict_get(ctx, dict, PDF_NAME(InkList));
        ca = pdf_dict_get(ctx, dict, PDF_NAME(CA));
        undo = pdf_dict_gets(ctx, dict, "UndoTag");
        popup = pdf_dict_get(ctx, dict, PDF_NAME(Popup));
        f.flags = pdf_dict_get_int(ctx, dict, PDF_NAME(F));
        pdf_obj* bs = pdf_dict_get(ctx, dict, PDF_NAME(BS));
        pdf_obj* border = pdf_dict_get(ctx, dict, PDF_NAME(Border));
        // The width comes from BS's W when that is a number, else from the third element of a
        // Border array (for [0 0 2], 2); with neither, it stays -1.
        if (pdf_is_number(ctx, pdf_dict_get(ctx, bs, PDF_NAME(W)))) f.width = pdf_dict_get_real(ctx, bs, PDF_NAME(W));
        else if (pdf_array_len(ctx, border) >= 3) f.width = pdf_array_get_real(ctx, border, 2);
        f.popup = pdf_is_indirect(ctx, popup) ? pdf_to_num(ctx, popup) : 0;
        f.hasUndoTag = pdf_is_number(ctx, undo);
        f.undoTag = pdf_to_int(ctx, undo);
    });
    // An invalid entry returns before the strings are assigned: its text pointers are still null,
    // and building a std::string from a null pointer is undefined.
    if (!f.valid) return f;
    f.subtype = subtype;
    f.title = title;
    f.contents = contents;
    f.intent = intent;
    f.rect = Numbers(rect);
    f.color = Numbers(color);
    f.quads = Numbers(quads);
    // CA is read in a guard of its own. hasCa tells an explicit 0 apart from no CA, so ca ends up
    // holding either one value or none.
    bool hasCa = false;
    double caValue = 0;
    Guard([&](fz_context* ctx) {
        hasCa = pdf_is_number(ctx, ca);
        caValue = pdf_to_real(ctx, ca);
    });
    if (hasCa) f.ca.push_back(caValue);
    // Each InkList item becomes one path of numbers; an InkList that is not an array gives no
    // paths.
    for (int i = 0, n = ArrayLength(ink); i < n; ++i) f.ink.push_back(Numbers(ArrayItem(ink, i)));
    return f;
}

// Writes numbers as Number formats them, comma-separated with no spaces, for example
// [0,0,612,792].
std::string NumberList(const std::vector<double>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + Number(v[i]);
    return out + "]";
}

// A number as the listing writes it, to six significant digits; a whole
// number without a fraction.
ui::Json NumberJson(double v) {
    // Rounding through Number's text makes the JSON match the text listing: 612.0000001 becomes
    // the integer 612, and 0.1234567 becomes 0.123457. The 1e15 bound keeps the cast inside int64
    // and inside the range where a double holds whole numbers exactly.
    const double rounded = std::strtod(Number(v).c_str(), nullptr);
    if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15)
        return static_cast<std::int64_t>(rounded);
    return rounded;
}

ui::Json NumbersJson(const std::vector<double>& v) {
    ui::Json out = ui::Json::array();
    for (const double n : v) out.push_back(NumberJson(n));
    return out;
}

// page is one-based and index zero-based within Annots. Optional fields that are absent become
// null rather than being left out, so every valid record carries the same keys.
ui::Json FactsJson(int page, int index, const AnnotFacts& f) {
    ui::Json out = {{"page", page}, {"index", index}};
    if (!f.valid) {
        out["valid"] = false;
        return out;
    }
    ui::Json ink;
    if (!f.ink.empty()) {
        ink = ui::Json::array();
        for (const std::vector<double>& path : f.ink) ink.push_back(NumbersJson(path));
    }
    // The value is built before orNull is called, so NumbersJson runs even for an absent field;
    // only the choice of what to emit depends on present.
    const auto orNull = [](bool present, ui::Json value) { return present ? std::move(value) : ui::Json(nullptr); };
    out.update({{"object", f.objnum},
                {"subtype", f.subtype},
                {"rect", NumbersJson(f.rect)},
                {"color", orNull(!f.color.empty(), NumbersJson(f.color))},
                {"flags", f.flags},
                {"title", f.title},
                {"contents", f.contents},
                {"intent", orNull(!f.intent.empty(), f.intent)},
                {"quadPoints", orNull(!f.quads.empty(), NumbersJson(f.quads))},
                {"inkList", std::move(ink)},
                {"UndoTag", orNull(f.hasUndoTag, f.undoTag)},
                {"CA", f.ca.empty() ? ui::Json(nullptr) : NumberJson(f.ca[0])},
                {"width", orNull(f.width >= 0, NumberJson(f.width))},
                {"popup", orNull(f.popup > 0, f.popup)}});
    return out;
}

// Produces the same record as a single text line. Empty or absent fields are left out, width is
// not shown, and ink gives only its path count.
std::string FactsLine(int page, int index, const AnnotFacts& f) {
    std::string out = "page " + std::to_string(page) + " annot " + std::to_string(index);
    if (!f.valid) return out + " invalid\n";
    out += " " + f.subtype + " object=" + std::to_string(f.objnum) + " rect=" + NumberList(f.rect);
    if (!f.color.empty()) out += " color=" + NumberList(f.color);
    out += " flags=" + std::to_string(f.flags);
    // Title and contents are quoted through JsonString, so spaces or newlines inside them cannot
    // break the line.
    if (!f.title.empty()) out += " title=" + ui::JsonString(f.title);
    if (!f.contents.empty()) out += " contents=" + ui::JsonString(f.contents);
    if (!f.intent.empty()) out += " intent=" + f.intent;
    if (!f.quads.empty()) out += " quadPoints=" + NumberList(f.quads);
    if (!f.ink.empty()) out += " inkPaths=" + std::to_string(f.ink.size());
    if (f.hasUndoTag) out += " UndoTag=" + std::to_string(f.undoTag);
    if (!f.ca.empty()) out += " CA=" + Number(f.ca[0]);
    if (f.popup > 0) out += " popup=" + std::to_string(f.popup);
    return out + "\n";
}

}  // namespace

// page is zero-based, with -1 meaning all pages; a value below -1, or at or past the page count,
// raises pdErrBadPageNumber before anything is listed.
std::string DescribeAnnotations(const std::filesystem::path& file, int page, bool json, const std::string& password) {
    OpenedFile opened(file, password);
    PDDocRec_& doc = *opened.doc;
    const int count = PageCount(doc);
    if (page >= count || page < -1) ASRaise(pdErrBadPageNumber);
    std::string out = json ? "[" : "";
    bool first = true;
    // With page -1 the loop runs over 0 to count-1, otherwise over that page alone; for example,
    // page 2 runs only p=2 and prints it as page 3.
    for (int p = page < 0 ? 0 : page; p < (page < 0 ? count : page + 1); ++p) {
        pdf_obj* pageObj = PageObject(doc, p);
        pdf_obj* annots = nullptr;
        int n = 0;
        Guard([&](fz_context* ctx) {
            annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
            // A page without an Annots array lists nothing.
            n = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
        });
        for (int i = 0; i < n; ++i) {
            pdf_obj* entry = ArrayItem(annots, i);
            const AnnotFacts facts = ReadFacts(doc, entry);
            if (json) {
                // Each record goes on its own line after the opening bracket, with a leading comma
                // for every record after the first.
                out += (first ? "\n" : ",\n") + ui::JsonText(FactsJson(p + 1, i, facts));
                first = false;
            } else {
                out += FactsLine(p + 1, i, facts);
            }
        }
    }
    // When no annotation is found, the result is "[]" followed by a newline.
    if (json) out += first ? "]\n" : "\n]\n";
    return out;
}

namespace {

// dpi/72 converts from PDF points: at 150 dpi, a 612x792 page bounds to a 1275x1650 box. When
// PictureTooLarge rejects the box, pix stays null, and that is reported with the box and a hint to
// lower --dpi.
void RenderPage(PDDocRec_& doc, int page, double dpi, const std::filesystem::path& out) {
    const std::string outText = out.string();
    const char* outFile = outText.c_str();
    pdf_document* pdoc = doc.doc;
    fz_pixmap* pix = nullptr;
    fz_irect box{};
    // Drawing and writing fail apart: a page that cannot be drawn is the
    // document's fault, a PNG that cannot be written the output path's.
    Guard([&](fz_context* ctx) {
        fz_page* fzpage = nullptr;
        fz_var(fzpage);
        fz_try(ctx) {
            fzpage = fz_load_page(ctx, &pdoc->super, page);
            const fz_matrix scale = fz_scale(static_cast<float>(dpi / 72.0), static_cast<float>(dpi / 72.0));
            box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, fzpage), scale));
            if (!PictureTooLarge(box)) pix = DrawPage(ctx, fzpage, scale, box);
        }
        // fz_always drops the page whether or not drawing succeeded, and fz_catch rethrows so that
        // the Guard raises pdErrBadDoc.
        fz_always(ctx) { fz_drop_page(ctx, fzpage); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, pdErrBadDoc);
    if (!pix) {
        SetErrorDetail(PictureTooLargeText(page, box, "at this dpi", "choose a lower --dpi"));
        ASRaise(genErrBadParm);
    }
    Guard([&](fz_context* ctx) {
        fz_try(ctx) { fz_save_pixmap_as_png(ctx, pix, outFile); }
        // The pixmap is dropped whether or not the PNG write succeeds; a failed write is raised as
        // fileErrWrite.
        fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, fileErrWrite);
}

}  // namespace

// Opens the file only to count its pages, then closes it.
int CountPages(const std::filesystem::path& file, const std::string& password) {
    OpenedFile opened(file, password);
    return PageCount(*opened.doc);
}

void RenderPagesToPng(const std::filesystem::path& file, const std::vector<PageImage>& images, double dpi,
                      const std::string& password) {
    OpenedFile opened(file, password);
    PDDocRec_& doc = *opened.doc;
    // Every page number and the dpi are checked before any page is drawn, so a bad request writes
    // no files.
    for (const PageImage& image : images)
        if (image.page < 0 || image.page >= PageCount(doc)) ASRaise(pdErrBadPageNumber);
    // Written as a negated test so that a NaN dpi is also rejected.
    if (!(dpi > 0 && dpi <= 2400)) ASRaise(genErrBadParm);
    for (const PageImage& image : images) RenderPage(doc, image.page, dpi, image.out);
}

// page is zero-based; the error message prints it one-based.
std::string DescribeContent(const std::filesystem::path& file, int page, const std::string& password) {
    OpenedFile opened(file, password);
    PDDocRec_& doc = *opened.doc;
    PDPage handle = WrapPage(doc, PageObject(doc, page));
    PDEContent content = AcquirePageContent(*handle);
    // Our reference goes when we are done; the document drops its own at close.
    const std::unique_ptr<PDEContentRec_, void (*)(PDEContentRec_*)> held(content, [](PDEContentRec_* c) { Release(c); });
    if (!content->unreadable.empty()) {
        SetErrorDetail("page " + std::to_string(page + 1) + " of " + file.string() + ": its content cannot be listed: " +
                       content->unreadable);
        ASRaise(pdErrBadContent);
    }
    std::string out;
    // e.kind indexes this table directly, so the table's order has to follow the numbering of the
    // element kinds.
    static const char* kKinds[] = {"unknown", "text", "path", "image", "form", "container", "inline-image", "opaque"};
    for (size_t i = 0; i < content->elements.size(); ++i) {
        const PDEElementRec_& e = *content->elements[i];
        out += std::to_string(i) + " " + kKinds[e.kind];
        if (e.kind == kPDEContainer) {
            const char* tag = hostapp::AtomString(e.tag);
            out += " tag=" + std::string(tag != nullptr ? tag : "");
            // The container's own property list: its pen id, its marked-content id.
            for (const char* key : {"Tag", "MCID"}) {
                long value = 0;
                bool has = false;
                pdf_obj* props = e.props;
                // A key that is missing or holds no number prints nothing, since has stays false.
                TryGuard([&](fz_context* ctx) {
                    pdf_obj* v = pdf_dict_gets(ctx, props, key);
                    has = pdf_is_number(ctx, v);
                    value = pdf_to_int(ctx, v);
                });
                if (has) out += " " + std::string(key) + "=" + std::to_string(value);
            }
        }
        const fz_rect b = ElementBounds(e);
        // Elements whose bounds are not a valid rectangle print no bounds field.
        if (fz_is_valid_rect(b))
            out += " bounds=[" + Number(b.x0) + "," + Number(b.y0) + "," + Number(b.x1) + "," + Number(b.y1) + "]";
        out += "\n";
    }
    return out;
}

}  // namespace hostapp::pdf
