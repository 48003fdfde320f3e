/*
 * Turns a page's words into one searchable string: blanks become single spaces, a word hyphenated
 * at a line end is joined, and the text is lower-cased in the invariant locale. charOf maps each
 * unit back to the character's reading-order index, with -1 for inserted spaces. CountOnPage
 * searches cached text that is reset when the document's page-wide change count or page count
 * moves. FindOnPage reloads the page and turns each match into the line quads of its characters.
 * Phrases need FindablePhrase first so they are folded the same way.
 */
#include "hostapp/text/find_text.h"

#include <algorithm>

#include "hostapp/pdf/engine.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"
#include "platform/win/system.h"

namespace hostapp::text {
namespace {

bool IsHyphen(char16_t c) { return c == u'-' || c == 0x00AD || c == 0x2010; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

std::u16string Folded(std::u16string text) {
    if (text.empty()) return text;
    std::u16string out(text.size(), u'\0');
    const int n = win::LCMapString(win::LOCALE_INVARIANT, win::LCMAP_LOWERCASE, reinterpret_cast<const win::WCHAR*>(text.data()),
                                   static_cast<int>(text.size()), reinterpret_cast<win::WCHAR*>(out.data()),
                                   static_cast<int>(out.size()));
    // If the mapped text has a different length, the unfolded text is returned, so it always keeps
    // one unit per input unit and charOf stays aligned.
    return n == static_cast<int>(text.size()) ? out : text;
}

// Non-overlapping occurrences of phrase in text, by their first unit.
std::vector<size_t> Occurrences(const std::u16string& text, const std::u16string& phrase) {
    std::vector<size_t> at;
    if (phrase.empty()) return at;
    // The next search starts past the whole match, so matches never overlap; "aa" in "aaaa" is
    // found at 0 and 2, and "aaa" only at 0.
    for (size_t i = text.find(phrase); i != std::u16string::npos; i = text.find(phrase, i + phrase.size())) at.push_back(i);
    return at;
}

// The folded text of every page of one document, while its page content
// (the count of changes that rewrote a page's content or moved pages) is
// the same; a page is known by its object too, should pages have moved.
struct DocTexts {
    unsigned pageWideChanges = 0;
    int pageCount = 0;
    std::map<ASInt32, std::pair<int, std::u16string>> pages;   // page -> (object number, text)
};

std::map<PDDoc, DocTexts>& Cache() {
    static std::map<PDDoc, DocTexts> cache;
    return cache;
}

const std::u16string& CachedText(PDDoc doc, ASInt32 page) {
    PDDocRec_& rec = pdf::CheckDoc(doc);
    const int count = pdf::PageCount(rec);
    if (page < 0 || page >= count) ASRaise(pdErrBadPageNumber);
    auto& cache = Cache();
    // Documents closed since are dropped (a handle may be reused).
    for (auto it = cache.begin(); it != cache.end();) it = pdf::IsOpenDocument(it->first) ? std::next(it) : cache.erase(it);
    DocTexts& texts = cache[doc];
    // A different page-wide change count or page count discards all of the document's cached
    // pages.
    if (texts.pageWideChanges != rec.pageWideChanges || texts.pageCount != count) {
        texts = DocTexts{rec.pageWideChanges, count, {}};
    }
    pdf_obj* pageObj = pdf::PageObject(rec, page);
    fz_context* ctx = pdf::Ctx();
    const int object = pdf_is_indirect(ctx, pageObj) ? pdf_to_num(ctx, pageObj) : pdf_obj_parent_num(ctx, pageObj);
    auto it = texts.pages.find(page);
    // A page is reloaded when its index holds a different object than when it was cached, as after
    // inserting a page earlier in the document.
    if (it == texts.pages.end() || it->second.first != object) {
        it = texts.pages.insert_or_assign(page, std::make_pair(object, MakeFindable(LoadPageText(doc, page)).text)).first;
    }
    return it->second.second;
}

}  // namespace

// Leading and trailing blanks are dropped and runs collapse to one space, so "  Foo\t bar "
// becomes "foo bar".
std::u16string FindablePhrase(const std::u16string& phrase) {
    std::u16string out;
    for (char16_t c : phrase) {
        if (!IsBlank(c)) out.push_back(c);
        else if (!out.empty() && out.back() != u' ') out.push_back(u' ');
    }
    while (!out.empty() && out.back() == u' ') out.pop_back();
    return Folded(std::move(out));
}

FindableText MakeFindable(const PageText& page) {
    FindableText out;
    std::int32_t index = 0;
    auto separate = [&] {
        if (!out.text.empty() && out.text.back() != u' ') {
            out.text.push_back(u' ');
            out.charOf.push_back(-1);
        }
    };
    for (const TextWord& word : page.words) {
        size_t unit = 0;
        for (const TextChar& ch : word.chars) {
            // Each character takes byteLength / 2 units, and at least one. So 2 bytes give 1 unit
            // and 4 bytes give a surrogate pair. Units also stop at the end of the word's text.
            const size_t units = static_cast<size_t>(std::max(1, ch.byteLength / 2));
            for (size_t k = 0; k < units && unit < word.text.size(); ++k, ++unit) {
                const char16_t c = word.text[unit];
                out.text.push_back(IsBlank(c) ? u' ' : c);
                out.charOf.push_back(index);
            }
            // index advances for every character, even one that received no units, so it matches
            // the order FindOnPage flattens characters in.
            ++index;
        }
        // A word broken over a line end with a hyphen reads whole.
        const bool lineEnd = (word.attrs & kWordLastOnLine) != 0;
        if (lineEnd && !out.text.empty() && IsHyphen(out.text.back())) {
            // The hyphen and its charOf entry are removed and no space is added, so the next word
            // continues this one.
            out.text.pop_back();
            out.charOf.pop_back();
            continue;
        }
        if (word.attrs & (kWordHasSpaceAfter | kWordLastOnLine)) separate();
    }
    // The text always ends in a space when it has any text.
    separate();
    out.text = Folded(std::move(out.text));
    return out;
}

int CountOnPage(PDDoc doc, ASInt32 page, const std::u16string& phrase) {
    return static_cast<int>(Occurrences(CachedText(doc, page), phrase).size());
}

std::vector<std::vector<Quad>> FindOnPage(PDDoc doc, ASInt32 page, const std::u16string& phrase) {
    const PageText text = LoadPageText(doc, page);
    const FindableText findable = MakeFindable(text);
    // The page's characters in reading order, with their words.
    std::vector<std::pair<const TextWord*, const TextChar*>> chars;
    for (const TextWord& word : text.words)
        for (const TextChar& ch : word.chars) chars.emplace_back(&word, &ch);
    std::vector<std::vector<Quad>> found;
    for (size_t at : Occurrences(findable.text, phrase)) {
        std::vector<Quad> quads;
        std::int32_t last = -1;
        // Separators (-1) and repeated indexes, as the two units of a surrogate pair, add no quad;
        // a match made only of spaces yields none and is skipped.
        for (size_t i = at; i < at + phrase.size(); ++i) {
            const std::int32_t c = findable.charOf[i];
            if (c < 0 || c == last) continue;
            last = c;
            quads.push_back(chars[static_cast<size_t>(c)].first->LineQuad(*chars[static_cast<size_t>(c)].second));
        }
        if (!quads.empty()) found.push_back(std::move(quads));
    }
    return found;
}

}  // namespace hostapp::text
