// Appearance streams for the annotations the host or a plug-in wrote.
//
// A plain highlight (one axis-aligned quad covering its /Rect) shares one
// appearance per colour and opacity: a unit square filled with the colour.
// Every viewer maps an appearance's bounding box onto the annotation's /Rect,
// so the square fills exactly the highlighted area. Searching a long document
// can make hundreds of thousands of highlights; drawing each its own stream
// made saving them take minutes. Everything else is drawn by MuPDF, one page
// load for all the annotations of a page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostapp/pdf/history.h"
#include "hostapp/pdf/model.h"

namespace hostapp::pdf {
namespace {

constexpr float kCornerTolerance = 0.01f;

// Pop-ups and links are drawn by the viewer (or not at all): they never need one.
bool LacksAppearance(fz_context* ctx, pdf_obj* dict) {
    if (pdf_is_dict(ctx, pdf_dict_get(ctx, dict, PDF_NAME(AP)))) return false;
    pdf_obj* subtype = pdf_dict_get(ctx, dict, PDF_NAME(Subtype));
    return !pdf_name_eq(ctx, subtype, PDF_NAME(Popup)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Link));
}

bool Near(float a, float b) { return std::fabs(a - b) <= kCornerTolerance; }

// Inside a guard: whether the highlight's quad is its /Rect's four corners.
bool QuadFillsRect(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* quad = pdf_dict_get(ctx, dict, PDF_NAME(QuadPoints));
    if (pdf_array_len(ctx, quad) != 8) return false;
    const fz_rect r = pdf_to_rect(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Rect)));
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        pdf_obj* xo = pdf_array_get(ctx, quad, 2 * i);
        pdf_obj* yo = pdf_array_get(ctx, quad, 2 * i + 1);
        if (!pdf_is_number(ctx, xo) || !pdf_is_number(ctx, yo)) return false;
        const float x = pdf_to_real(ctx, xo), y = pdf_to_real(ctx, yo);
        const int xs = Near(x, r.x0) ? 0 : Near(x, r.x1) ? 1 : -1;
        const int ys = Near(y, r.y0) ? 0 : Near(y, r.y1) ? 1 : -1;
        if (xs < 0 || ys < 0) return false;
        corners |= 1 << (xs * 2 + ys);
    }
    return corners == 0xF;
}

// A highlight as read from its dictionary (plain values: read inside a guard).
struct PlainHighlight {
    bool plain = false;       // a Highlight whose one quad is its /Rect
    int components = 0;       // of /C: 1, 3 or 4 numbers, else 0
    float colour[4] = {0, 0, 0, 0};
    float opacity = 1.0f;

    bool SameLook(const PlainHighlight& o) const {
        return components == o.components && opacity == o.opacity && colour[0] == o.colour[0] &&
               colour[1] == o.colour[1] && colour[2] == o.colour[2] && colour[3] == o.colour[3];
    }
};

// The last appearance handed out: a search run gives thousands of highlights
// the same look in a row.
struct LastAppearance {
    PlainHighlight look;
    int num = 0;
};

// Inside a guard.
PlainHighlight ReadHighlight(fz_context* ctx, pdf_obj* dict) {
    PlainHighlight h;
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Highlight))) return h;
    if (!QuadFillsRect(ctx, dict)) return h;
    pdf_obj* c = pdf_dict_get(ctx, dict, PDF_NAME(C));
    const int n = pdf_array_len(ctx, c);
    if (n != 1 && n != 3 && n != 4) return h;
    for (int i = 0; i < n; ++i) {
        pdf_obj* v = pdf_array_get(ctx, c, i);
        if (!pdf_is_number(ctx, v)) return h;
        h.colour[i] = std::clamp(pdf_to_real(ctx, v), 0.0f, 1.0f);
    }
    pdf_obj* ca = pdf_dict_get(ctx, dict, PDF_NAME(CA));
    h.opacity = pdf_is_number(ctx, ca) ? std::clamp(pdf_to_real(ctx, ca), 0.0f, 1.0f) : 1.0f;
    h.components = n;
    h.plain = true;
    return h;
}

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// "/H gs r g b rg 0 0 1 1 re f": the unit square in the highlight's colour.
std::string HighlightContent(const PlainHighlight& h) {
    std::string fill;
    for (int i = 0; i < h.components; ++i) fill += Number(h.colour[i]) + " ";
    fill += h.components == 1 ? "g" : h.components == 3 ? "rg" : "k";
    return "/H gs " + fill + " 0 0 1 1 re f\n";
}

int NewHighlightAppearance(PDDocRec_& doc, const std::string& content, float opacity) {
    const char* bytes = content.data();
    const size_t size = content.size();
    pdf_document* pdoc = doc.doc;
    int num = 0;
    Guard([&](fz_context* ctx) {
        pdf_obj* res = pdf_new_dict(ctx, pdoc, 1);
        fz_buffer* buf = nullptr;
        pdf_obj* form = nullptr;
        fz_var(buf);
        fz_var(form);
        fz_try(ctx) {
            pdf_obj* states = pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1);
            pdf_obj* gs = pdf_dict_put_dict(ctx, states, PDF_NAME(H), 4);
            pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put(ctx, gs, PDF_NAME(BM), PDF_NAME(Multiply));
            pdf_dict_put_real(ctx, gs, PDF_NAME(CA), opacity);
            pdf_dict_put_real(ctx, gs, PDF_NAME(ca), opacity);
            buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes), size);
            form = pdf_new_xobject(ctx, pdoc, fz_unit_rect, fz_identity, res, buf);
            num = pdf_to_num(ctx, form);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, form);
            fz_drop_buffer(ctx, buf);
            pdf_drop_obj(ctx, res);
        }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    return num;
}

bool IsStreamObject(PDDocRec_& doc, int num) {
    bool stream = false;
    pdf_document* pdoc = doc.doc;
    TryGuard([&](fz_context* ctx) {
        if (num <= 0 || num >= pdf_xref_len(ctx, pdoc)) return;
        pdf_obj* ref = pdf_new_indirect(ctx, pdoc, num, 0);
        stream = pdf_is_stream(ctx, ref);
        pdf_drop_obj(ctx, ref);
    });
    return stream;
}

// The stream shared by highlights of this colour and opacity, made once per document.
int SharedHighlightAppearance(PDDocRec_& doc, const PlainHighlight& h) {
    const std::string content = HighlightContent(h);
    const std::string key = content + Number(h.opacity);
    auto it = doc.sharedAppearances.find(key);
    if (it != doc.sharedAppearances.end() && IsStreamObject(doc, it->second)) return it->second;
    const int num = NewHighlightAppearance(doc, content, h.opacity);
    doc.sharedAppearances[key] = num;
    return num;
}

// Gives a plain highlight the shared appearance; false when the annotation
// is anything else and MuPDF has to draw it.
bool UseSharedAppearance(PDDocRec_& doc, pdf_obj* dict, LastAppearance& last) {
    PlainHighlight h;
    if (!TryGuard([&](fz_context* ctx) { h = ReadHighlight(ctx, dict); }) || !h.plain) return false;
    if (last.num <= 0 || !last.look.SameLook(h)) {
        DURING
            last.num = SharedHighlightAppearance(doc, h);
            last.look = h;
        HANDLER
            last.num = 0;
            return false;
        END_HANDLER
    }
    const int num = last.num;
    pdf_document* pdoc = doc.doc;
    return TryGuard([&](fz_context* ctx) {
        pdf_obj* ap = pdf_dict_put_dict(ctx, dict, PDF_NAME(AP), 1);
        pdf_dict_put_drop(ctx, ap, PDF_NAME(N), pdf_new_indirect(ctx, pdoc, num, 0));
    });
}

// The page index of each wanted annotation (by object number) that a page
// lists in its /Annots. Pages are looked at from firstPage on (where the
// caller expects them), around to the one before it, and no further once all
// are found: a long document is not walked for an annotation just written.
std::map<int, int> AnnotPages(PDDocRec_& doc, const std::set<int>& wanted, int firstPage) {
    std::map<int, int> pages;
    pdf_document* pdoc = doc.doc;
    std::vector<int> nums;
    const int n = PageCount(doc);
    if (firstPage < 0 || firstPage >= n) firstPage = 0;
    for (int k = 0; k < n && pages.size() < wanted.size(); ++k) {
        const int i = (firstPage + k) % n;
        int count = 0;
        if (!TryGuard([&](fz_context* ctx) {
                count = pdf_array_len(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, pdoc, i), PDF_NAME(Annots)));
            }))
            continue;
        nums.assign(static_cast<size_t>(count), 0);
        int* out = nums.data();
        TryGuard([&](fz_context* ctx) {
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, pdoc, i), PDF_NAME(Annots));
            for (int j = 0; j < count && j < pdf_array_len(ctx, annots); ++j)
                out[j] = pdf_to_num(ctx, pdf_array_get(ctx, annots, j));
        });
        for (int num : nums)
            if (num > 0 && wanted.count(num) != 0) pages.emplace(num, i);
    }
    return pages;
}

// How an annotation's /Rect is settled once MuPDF has drawn it. Viewers fit
// the appearance's bounding box into /Rect, so the two must agree or the
// drawing is squeezed or stretched.
enum class RectRule {
    Keep,    // the /Rect it had (MuPDF may move it while drawing)
    Ink,     // what its strokes cover: the points' box grown by half the line width
    Quads,   // text markup: the box of the quads still there
};

// Inside a guard.
RectRule RuleFor(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* subtype = pdf_dict_get(ctx, dict, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Ink))) return RectRule::Ink;
    const bool markup = pdf_name_eq(ctx, subtype, PDF_NAME(Highlight)) ||
                        pdf_name_eq(ctx, subtype, PDF_NAME(Underline)) ||
                        pdf_name_eq(ctx, subtype, PDF_NAME(StrikeOut)) ||
                        pdf_name_eq(ctx, subtype, PDF_NAME(Squiggly));
    return markup && pdf_array_len(ctx, pdf_dict_get(ctx, dict, PDF_NAME(QuadPoints))) >= 8 ? RectRule::Quads
                                                                                              : RectRule::Keep;
}

// Inside a guard: grows box by the x, y pairs of a number array.
void IncludePairs(fz_context* ctx, pdf_obj* values, fz_rect& box, bool& any) {
    for (int i = 0, n = pdf_array_len(ctx, values); i + 1 < n; i += 2) {
        const float x = pdf_array_get_real(ctx, values, i), y = pdf_array_get_real(ctx, values, i + 1);
        box = any ? fz_rect{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)}
                  : fz_rect{x, y, x, y};
        any = true;
    }
}

// Inside a guard: the box (user space) of the points an annotation is drawn
// through, grown by margin on every side; false without points. (MuPDF's
// rectangle helpers take a straight stroke's box, which has no height, for
// empty.)
bool ContentBox(fz_context* ctx, pdf_obj* dict, RectRule rule, float margin, fz_rect& box) {
    bool any = false;
    if (rule == RectRule::Ink) {
        pdf_obj* strokes = pdf_dict_get(ctx, dict, PDF_NAME(InkList));
        for (int s = 0, n = pdf_array_len(ctx, strokes); s < n; ++s)
            IncludePairs(ctx, pdf_array_get(ctx, strokes, s), box, any);
    } else {
        IncludePairs(ctx, pdf_dict_get(ctx, dict, PDF_NAME(QuadPoints)), box, any);
    }
    if (any) box = fz_rect{box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
    return any;
}

// Inside a guard: gives the normal appearance the bounding box that lands
// exactly on rect, so that viewers draw it unscaled.
void FitAppearanceTo(fz_context* ctx, pdf_obj* dict, fz_rect rect) {
    pdf_obj* normal = pdf_dict_getp(ctx, dict, "AP/N");
    if (!pdf_is_stream(ctx, normal)) return;
    const fz_matrix m = pdf_dict_get_matrix(ctx, normal, PDF_NAME(Matrix));
    pdf_dict_put_rect(ctx, normal, PDF_NAME(BBox), fz_transform_rect(rect, fz_invert_matrix(m)));
}

// Inside a guard: settles /Rect and the appearance's box after drawing.
void SettleRect(fz_context* ctx, pdf_annot* annot, fz_rect before) {
    pdf_obj* dict = pdf_annot_obj(ctx, annot);
    fz_rect rect = before;
    const RectRule rule = RuleFor(ctx, dict);
    // Round caps and joins reach half the line width beyond an ink stroke's
    // points; a highlight's rounded ends beyond its quads are left out.
    const float margin = rule == RectRule::Ink ? std::max(pdf_annot_border(ctx, annot), 1.0f) / 2 : 0.0f;
    if (rule != RectRule::Keep && ContentBox(ctx, dict, rule, margin, rect)) FitAppearanceTo(ctx, dict, rect);
    pdf_dict_put_rect(ctx, dict, PDF_NAME(Rect), rect);
}

// One annotation (or widget) of a loaded page that is to be drawn anew.
struct Redraw {
    pdf_annot* annot = nullptr;
    fz_rect before{};
};

// MuPDF draws the listed annotations (or widgets) of one page anew. All are
// asked for first and drawn in one pass: each update walks every annotation
// of the open pages, so updating them one by one took time growing with the
// square of their number.
void SynthesizeOnPage(pdf_document* pdoc, int number, const std::set<int>& nums) {
    // Loading the page draws those without any appearance; only the others
    // (an appearance that no longer fits their dictionary) are asked for.
    std::vector<int> lacking(nums.size(), 0);
    int* lackingNums = lacking.data();
    TryGuard([&](fz_context* ctx) {
        pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, pdoc, number), PDF_NAME(Annots));
        size_t at = 0;
        for (int i = 0, n = pdf_array_len(ctx, annots); i < n && at < nums.size(); ++i) {
            pdf_obj* a = pdf_array_get(ctx, annots, i);
            if (nums.count(pdf_to_num(ctx, a)) != 0 && !pdf_is_dict(ctx, pdf_dict_get(ctx, a, PDF_NAME(AP))))
                lackingNums[at++] = pdf_to_num(ctx, a);
        }
    });
    const std::set<int> drawnOnLoad(lacking.begin(), lacking.end());

    pdf_page* page = nullptr;
    if (!TryGuard([&](fz_context* ctx) { page = pdf_load_page(ctx, pdoc, number); })) return;
    std::vector<Redraw> redraws(nums.size());
    Redraw* slots = redraws.data();
    const size_t capacity = redraws.size();
    size_t count = 0;
    TryGuard([&](fz_context* ctx) {
        bool requested = false;
        for (int widgets = 0; widgets < 2; ++widgets) {
            for (pdf_annot* a = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page);
                 a != nullptr && count < capacity; a = widgets ? pdf_next_widget(ctx, a) : pdf_next_annot(ctx, a)) {
                pdf_obj* obj = pdf_annot_obj(ctx, a);
                const int num = pdf_to_num(ctx, obj);
                if (nums.count(num) == 0) continue;
                slots[count].annot = a;
                slots[count].before = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
                ++count;
                if (drawnOnLoad.count(num) != 0 && pdf_is_stream(ctx, pdf_dict_getp(ctx, obj, "AP/N"))) continue;
                pdf_annot_request_resynthesis(ctx, a);
                requested = true;
            }
        }
        if (requested) pdf_update_annot(ctx, slots[0].annot);
    });
    for (size_t i = 0; i < count; ++i) {
        const Redraw& r = slots[i];
        TryGuard([&](fz_context* ctx) { SettleRect(ctx, r.annot, r.before); });
    }
    TryGuard([&](fz_context* ctx) { fz_drop_page(ctx, &page->super); });
}

}  // namespace

// Annotations are matched by object number: MuPDF may hand out other copies
// of the same dictionary.
void SynthesizeAnnot(PDDocRec_& doc, pdf_obj* dict) {
    pdf_document* pdoc = doc.doc;
    int num = 0, number = -1;
    TryGuard([&](fz_context* ctx) {
        num = IndirectNumber(ctx, pdoc, dict);
        pdf_obj* pageRef = pdf_dict_get(ctx, dict, PDF_NAME(P));
        if (num <= 0 || !pdf_is_dict(ctx, pageRef)) return;
        // /P is only a hint: the page must list the annotation.
        pdf_obj* annots = pdf_dict_get(ctx, pageRef, PDF_NAME(Annots));
        for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i)
            if (pdf_to_num(ctx, pdf_array_get(ctx, annots, i)) == num) {
                number = LookupPageNumber(ctx, pdoc, pageRef);
                break;
            }
    });
    if (num <= 0) return;
    if (number < 0) {
        const std::map<int, int> pages = AnnotPages(doc, {num}, 0);
        auto it = pages.find(num);
        if (it == pages.end()) return;
        number = it->second;
    }
    SynthesizeOnPage(pdoc, number, std::set<int>{num});
}

namespace {

// Objects numbered from here on were made since the document opened.
int FirstNewObject(const PDDocRec_& doc) { return doc.history != nullptr ? doc.history->firstNewObject : 0; }

// The page the annotation's /P names, or 0.
int PageNamedBy(PDDocRec_& doc, pdf_obj* dict) {
    int number = -1;
    pdf_document* pdoc = doc.doc;
    TryGuard([&](fz_context* ctx) {
        pdf_obj* page = pdf_dict_get(ctx, dict, PDF_NAME(P));
        if (pdf_is_dict(ctx, page)) number = LookupPageNumber(ctx, pdoc, page);
    });
    return number < 0 ? 0 : number;
}

}  // namespace

void SynthesizeAppearances(PDDocRec_& doc, int likelyPage, AppearanceScope scope) {
    // The annotations to look at: those marked, or every one handed out.
    std::vector<PDAnnotRec_*> candidates;
    candidates.swap(doc.appearanceQueue);
    const int firstNew = FirstNewObject(doc);
    if (scope == AppearanceScope::QueuedAndNew) {
        candidates.clear();
        for (auto& [key, annot] : doc.annots)
            if (annot->needsAppearance || key >= firstNew) candidates.push_back(annot.get());
    }
    if (likelyPage < 0) likelyPage = candidates.empty() ? 0 : PageNamedBy(doc, candidates.front()->obj);
    std::set<int> drawnByMuPdf;
    LastAppearance last;
    for (PDAnnotRec_* annot : candidates) {
        pdf_obj* dict = annot->obj;
        bool needs = annot->needsAppearance;
        annot->needsAppearance = false;
        if (!needs && scope == AppearanceScope::Queued) continue;   // (new ones only when saving)
        int num = 0;
        pdf_document* pdoc = doc.doc;
        TryGuard([&](fz_context* ctx) {
            needs = needs || LacksAppearance(ctx, dict);
            if (needs) num = IndirectNumber(ctx, pdoc, dict);
        });
        if (!needs || num <= 0) continue;
        if (!UseSharedAppearance(doc, dict, last)) drawnByMuPdf.insert(num);
        NoteChange(doc);   // a search's highlights are many: the history cuts its entry
    }
    if (drawnByMuPdf.empty()) return;

    std::map<int, std::set<int>> byPage;
    for (const auto& [num, page] : AnnotPages(doc, drawnByMuPdf, likelyPage)) byPage[page].insert(num);
    for (const auto& [page, nums] : byPage) {
        SynthesizeOnPage(doc.doc, page, nums);
        NotePageLeft(doc);   // loading the page parsed its annotations and links
    }
}

}  // namespace hostapp::pdf
