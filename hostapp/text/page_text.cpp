// Word extraction over MuPDF structured text.
#include "hostapp/text/page_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/text/utf.h"
#include "sdk/except.h"

namespace hostapp::text {

const TextChar* TextWord::CharAt(ASInt32 b) const {
    // Characters are few per word; a linear scan beats any index here.
    for (const TextChar& c : chars)
        if (c.byteOffset == b) return &c;
    return nullptr;
}

namespace {

// MuPDF work in one place: fz_try is setjmp-based, so nothing with a
// destructor lives in here and no C++ exception crosses it. The page's
// contents run straight from its dictionary: loading the page as a whole
// would also resolve every link's destination, which the text never needs
// and which cost more than a tenth of the extraction on a linked manual.
fz_stext_page* LoadStructuredText(fz_context* ctx, pdf_document* doc, pdf_obj* pageObj, fz_matrix* pageFromUser,
                                  bool* ok) {
    fz_stext_page* stext = nullptr;
    fz_device* dev = nullptr;
    pdf_processor* proc = nullptr;
    *ok = false;
    *pageFromUser = fz_identity;
    fz_var(stext);
    fz_var(dev);
    fz_var(proc);
    fz_try(ctx) {
        fz_rect box;
        pdf_page_obj_transform(ctx, pageObj, &box, pageFromUser);
        fz_stext_options options = {};
        options.flags = FZ_STEXT_MEDIABOX_CLIP;
        stext = fz_new_stext_page(ctx, fz_transform_rect(box, *pageFromUser));
        dev = fz_new_stext_device(ctx, stext, &options);
        proc = pdf_new_run_processor(ctx, dev, *pageFromUser, "View", nullptr, nullptr, nullptr);
        pdf_process_contents(ctx, proc, doc, pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources)),
                             pdf_dict_get(ctx, pageObj, PDF_NAME(Contents)), nullptr);
        pdf_close_processor(ctx, proc);
        fz_close_device(ctx, dev);
        *ok = true;
    }
    fz_always(ctx) {
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, stext);
        stext = nullptr;
    }
    return stext;
}

struct StextPageDeleter {
    fz_context* ctx;
    void operator()(fz_stext_page* p) const { fz_drop_stext_page(ctx, p); }
};

bool IsSeparator(int c) {
    return c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0x2028 ||
           c == 0x2029;
}

fz_matrix MatrixOf(const WordGeometry& g) {
    return fz_matrix{g.userFromPage[0], g.userFromPage[1], g.userFromPage[2],
                     g.userFromPage[3], g.userFromPage[4], g.userFromPage[5]};
}

ASFixedPoint ToUser(fz_point p, const fz_matrix& userFromPage) {
    const fz_point u = fz_transform_point(p, userFromPage);
    return ASFixedPoint{FloatToFixed(u.x), FloatToFixed(u.y)};
}

Quad QuadToUser(const fz_quad& q, const fz_matrix& userFromPage) {
    return Quad{ToUser(q.ul, userFromPage), ToUser(q.ur, userFromPage), ToUser(q.ll, userFromPage),
                ToUser(q.lr, userFromPage)};
}

fz_quad ToQuad(const PageQuad& b) {
    return fz_quad{{b.x[0], b.y[0]}, {b.x[1], b.y[1]}, {b.x[2], b.y[2]}, {b.x[3], b.y[3]}};
}

PageQuad FromQuad(const fz_quad& q) {
    return PageQuad{{q.ul.x, q.ur.x, q.ll.x, q.lr.x}, {q.ul.y, q.ur.y, q.ll.y, q.lr.y}};
}

float Dot(fz_point a, fz_point b) { return a.x * b.x + a.y * b.y; }

// A line's frame: the direction of its baseline and the extent of all its
// glyphs across that direction.
WordGeometry FrameOf(const fz_stext_line* line, const fz_matrix& userFromPage) {
    WordGeometry g;
    g.userFromPage[0] = userFromPage.a;
    g.userFromPage[1] = userFromPage.b;
    g.userFromPage[2] = userFromPage.c;
    g.userFromPage[3] = userFromPage.d;
    g.userFromPage[4] = userFromPage.e;
    g.userFromPage[5] = userFromPage.f;
    fz_point along{1, 0};
    const float len = std::hypot(line->dir.x, line->dir.y);
    if (len > 0) along = fz_point{line->dir.x / len, line->dir.y / len};
    // Snap near-axis directions so that the line frame is exact for the
    // common upright and quarter-turned cases.
    if (std::fabs(along.y) < 1e-4f) along = fz_point{along.x < 0 ? -1.0f : 1.0f, 0};
    if (std::fabs(along.x) < 1e-4f) along = fz_point{0, along.y < 0 ? -1.0f : 1.0f};
    g.along[0] = along.x;
    g.along[1] = along.y;
    const fz_point across{-along.y, along.x};
    bool first = true;
    for (const fz_stext_char* ch = line->first_char; ch != nullptr; ch = ch->next) {
        for (fz_point p : {ch->quad.ul, ch->quad.ur, ch->quad.ll, ch->quad.lr}) {
            const float c = Dot(p, across);
            if (first || c < g.low) g.low = c;
            if (first || c > g.high) g.high = c;
            first = false;
        }
    }
    return g;
}

void AppendChar(TextWord& word, const fz_stext_char* ch) {
    TextChar tc;
    tc.byteOffset = word.byteCount;
    const size_t before = word.text.size();
    utf::AppendUtf16(word.text, static_cast<char32_t>(ch->c));   // no character: U+FFFD
    if (word.text.size() - before == 2) {
        tc.byteLength = 4;
        tc.encFlags = kCharMultiUnit;
    } else {
        tc.byteLength = 2;
        if (word.text.back() == utf::kReplacement) tc.encFlags = kCharNoText;
    }
    tc.box = FromQuad(ch->quad);
    word.byteCount += tc.byteLength;
    word.chars.push_back(tc);
}

// The words SplitLine will make of the page: counted first, so that the list
// is made once at its size instead of moving every word as it grows.
size_t CountWords(const fz_stext_page* stext) {
    size_t words = 0;
    for (const fz_stext_block* block = stext->first_block; block != nullptr; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next) {
            bool inWord = false;
            for (const fz_stext_char* ch = line->first_char; ch != nullptr; ch = ch->next) {
                const bool separator = IsSeparator(ch->c);
                if (!separator && !inWord) ++words;
                inWord = !separator;
            }
        }
    }
    return words;
}

void SplitLine(const fz_stext_line* line, const fz_matrix& userFromPage, std::vector<TextWord>& out) {
    const WordGeometry geometry = FrameOf(line, userFromPage);
    const size_t lineStart = out.size();
    const fz_stext_char* ch = line->first_char;
    for (;;) {
        while (ch != nullptr && IsSeparator(ch->c)) ch = ch->next;
        if (ch == nullptr) break;
        // Measure the word first: its characters are then stored without regrowing.
        size_t count = 0;
        const fz_stext_char* end = ch;
        for (; end != nullptr && !IsSeparator(end->c); end = end->next) ++count;
        TextWord& word = out.emplace_back();
        word.geometry = geometry;
        word.chars.reserve(count);
        word.text.reserve(count);
        for (; ch != end; ch = ch->next) AppendChar(word, ch);
        if (end != nullptr) word.attrs |= kWordHasSpaceAfter;
    }
    if (out.size() > lineStart) out.back().attrs |= kWordLastOnLine;
}

}  // namespace

Quad TextWord::UserQuad(const TextChar& c) const { return QuadToUser(ToQuad(c.box), MatrixOf(geometry)); }

Quad TextWord::LineQuad(const TextChar& c) const {
    const fz_quad q = ToQuad(c.box);
    const fz_point along{geometry.along[0], geometry.along[1]};
    const fz_point across{-along.y, along.x};
    float a0 = Dot(q.ul, along), a1 = a0;
    for (fz_point p : {q.ur, q.ll, q.lr}) {
        a0 = std::min(a0, Dot(p, along));
        a1 = std::max(a1, Dot(p, along));
    }
    auto at = [&](float a, float c) { return fz_point{a * along.x + c * across.x, a * along.y + c * across.y}; };
    const fz_quad line{at(a0, geometry.low), at(a1, geometry.low), at(a0, geometry.high), at(a1, geometry.high)};
    return QuadToUser(line, MatrixOf(geometry));
}

PageText ExtractPageText(fz_context* ctx, pdf_document* doc, pdf_obj* pageObj) {
    fz_matrix pageFromUser;
    bool ok = false;
    std::unique_ptr<fz_stext_page, StextPageDeleter> stext(LoadStructuredText(ctx, doc, pageObj, &pageFromUser, &ok),
                                                           StextPageDeleter{ctx});
    if (!ok || !stext) ASRaise(pdErrBadContent);
    const fz_matrix userFromPage = fz_invert_matrix(pageFromUser);
    PageText text;
    text.words.reserve(CountWords(stext.get()));
    for (const fz_stext_block* block = stext->first_block; block != nullptr; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next)
            SplitLine(line, userFromPage, text.words);
    }
    return text;
}

}  // namespace hostapp::text
