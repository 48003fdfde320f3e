/*
 * Highlights every occurrence of a term list over a page range. Each page's words are flattened
 * into one UTF-16 string, with a parallel record per unit that ties it back to its host word and
 * byte position. A keyword automaton finds all matches in one pass, and each accepted match
 * becomes one Highlight annotation per text line. HighlightSearchTerms owns the run: it builds the
 * term map and automaton, holds the word finder, and calls SearchPageGuarded for each page, which
 * clears the shared TermSearchContext afterwards. Matches are handled longest first, so the
 * per-page HighlightCoverage, seeded with the page's existing highlights, skips lines already
 * covered. Each term's style is parsed from its spec once per run and cached by its term-map
 * entry, beside a per-term annotation count for the optional report.
 */
#include "plugin/highlighting/search_engine.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/utf.h"
#include "platform/win/system.h"
#include "platform/win/window.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/color_value.h"
#include "plugin/document/progress.h"
#include "plugin/highlighting/keyword_automaton.h"
#include "plugin/host/calls.h"
#include "sdk/text.h"

namespace scribova::highlighting {

namespace {

// Records reserved at a time for the per-page index, so a long page grows it in steps of this size
// rather than by the vector's own doubling.
constexpr size_t kIndexGrowth = 10240;
// Caps the messages handled between two pages, so a steady stream of input cannot hold up the
// search.
constexpr int kMaxDispatchedMessages = 1000;
// In page units: edges closer than this count as equal for LineRectangles.
constexpr double kSameLineTolerance = 2.0;
// The share of the shorter glyph's height that a glyph must have in common
// with a line to belong to it.
constexpr double kSameLineShare = 0.5;

// ---- Characters --------------------------------------------------------------

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ASCII letters, digits and underscore are tested directly, and every surrogate unit counts, so a
// character outside the BMP always joins the word next to it. Other units go to iswalnum_l in a
// C.UTF-8 locale created once; if that locale cannot be created, no non-ASCII BMP character is a
// word character.
bool IsWordChar(char16_t c) {
    if (c < 0x80) return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    if (c >= 0xD800 && c <= 0xDFFF) return true;   // a letter of another plane
    // Letters and digits of every script count, accented Latin included.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8 != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

bool IsNumberJoint(char16_t c) { return c == u'.' || c == u'-'; }

// ---- Host resources ------------------------------------------------------------

class WordFinder {
public:
    // Owns the document's word finder for the whole run, in reading order so word numbers follow
    // the text flow; the destructor swallows any host error from destroying it, so none escapes
    // the destructor.
    explicit WordFinder(PDDoc doc) : finder_(PDDocCreateWordFinderUCS(doc, 0, WXE_READING_ORDER)) {}
    ~WordFinder() {
        DURING
            PDWordFinderDestroy(finder_);
        HANDLER
        END_HANDLER
    }
    WordFinder(const WordFinder&) = delete;
    WordFinder& operator=(const WordFinder&) = delete;
    PDWordFinder get() const { return finder_; }

private:
    PDWordFinder finder_;
};

class WordList {
public:
    // Holds the finder's word list for one page while its words are read, with size being the
    // count the acquire call returned; PDWordFinderGetNthWord is only called while one is alive,
    // and the destructor releases the list with host errors swallowed.
    WordList(PDWordFinder finder, ASInt32 page)
        : finder_(finder), page_(page), count_(PDWordFinderAcquireWordList(finder, page)) {}
    ~WordList() {
        DURING
            PDWordFinderReleaseWordList(finder_, page_);
        HANDLER
        END_HANDLER
    }
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;
    ASInt32 size() const { return count_; }

private:
    PDWordFinder finder_;
    ASInt32 page_;
    ASInt32 count_;
};

// Keeps the host window responsive between pages. Messages whose hwnd is not a live window, thread
// messages with a null handle among them, are removed without being dispatched.
void DispatchPendingMessages() {
    win::MSG msg;
    for (int i = 0; i < kMaxDispatchedMessages && win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE); ++i)
        if (win::IsWindow(msg.hwnd)) win::DispatchMessage(&msg);
}

// ---- One run -------------------------------------------------------------------

// What a term's spec asks of its highlights ("colour,pages,note,author,
// subject"), read once per run rather than once per occurrence.
struct TermStyle {
    ColorValue colour;
    bool hasPageList = false;
    std::u16string pageList;
    bool hasNote = false;
    std::wstring note;
    // The annotation title: the term's own author, or the run's default author when it has none.
    std::wstring title;
    std::wstring subject;
    ASInt32 checkedPage = -1;   // the page admitted was last asked for
    // The PageListAdmits result cached for checkedPage.
    bool admitted = false;
};

TermStyle ReadTermStyle(const std::u16string& termSpec, const std::u16string& defaultAuthor);

// A term's style by its entry in the term map.
using TermStyles = std::unordered_map<const TermEntry*, TermStyle>;

// State shared by one run: the term map, automaton and options fixed at the start, plus per-page
// buffers that SearchPage refills. text and index stay parallel, index[i] describing text[i].
// styles and perTerm are keyed by pointers into terms, which stay valid because the map is not
// changed after it is built.
struct TermSearchContext {
    bool matchCase = false;
    bool wholeWords = false;
    bool lineBreaks = false;   // a line end reads as a space
    // Borrowed from the WordFinder that HighlightSearchTerms owns for the run.
    PDWordFinder finder = nullptr;
    TermMap terms;
    CKeywordAutomaton automaton;
    CAcrobatPage page;
    std::u16string text;
    std::vector<CWordCharIndex> index;
    // Scratch buffer for one word's Unicode text, reused from word to word.
    std::vector<ASUns16> wordText;
    std::u16string defaultAuthor;
    TermStyles styles;
    std::unordered_map<const TermEntry*, ASInt32> perTerm;   // annotations added, by term
    // Pages searched, by handle: a page tree may list one page object many
    // times, and its text and highlights are the same each time.
    std::unordered_set<PDPage> searched;
};

// The rectangles of the page's Highlight annotations, read once per page and
// kept up to date as the engine adds its own: the same duplicate test as the
// annotation builder's, without walking every annotation again for each new
// line. A rectangle that contains another contains its centre, so rectangles
// are filed under the bands of height kBand they cross and a new one is only
// compared with those filed under its centre's band: a page with thousands of
// highlights stays linear.
class HighlightCoverage {
public:
    // Loads the page's existing highlights on first use, then reports whether any stored rectangle
    // contains the normalized rect. The tall list is always checked; banded rectangles are checked
    // only under the band of rect's vertical centre. The centre sum is taken in 64 bits so two
    // large fixed values cannot overflow.
    bool Covers(CAcrobatPage& page, const ASFixedRect& rect) {
        if (!loaded_) Load(page);
        const ASFixedRect r = NormalizedRect(rect);
        const ASInt32 centre = static_cast<ASInt32>((static_cast<std::int64_t>(r.bottom) + r.top) / 2);
        auto covers = [&](const std::vector<ASFixedRect>& list) {
            for (const ASFixedRect& existing : list)
                if (RectContains(existing, r)) return true;
            return false;
        };
        auto it = bands_.find(Band(centre));
        return covers(tall_) || (it != bands_.end() && covers(it->second));
    }
    // A rectangle spanning 64 or more band steps goes to the tall list, checked every time, rather
    // than being filed under every band. A rectangle from y=0 to y=40 units crosses bands 0 to 2
    // and is filed under each of them.
    void Add(const ASFixedRect& rect) {
        const ASFixedRect r = NormalizedRect(rect);
        const ASInt32 low = Band(r.bottom), high = Band(r.top);
        if (high - low >= kMaxBands) {
            tall_.push_back(r);
            return;
        }
        for (ASInt32 b = low; b <= high; ++b) bands_[b].push_back(r);
    }

private:
    static constexpr ASFixed kBand = 16 << 16;   // 16 units
    static constexpr ASInt32 kMaxBands = 64;
    // Floor division by kBand, also below zero: y = -1 in fixed units gives band -1, not 0, so no
    // band straddles zero.
    static ASInt32 Band(ASFixed y) { return y >= 0 ? y / kBand : -((-static_cast<std::int64_t>(y) + kBand - 1) / kBand); }
    // Runs once per coverage object, which SearchPage creates once per page, and files only
    // annotations of subtype Highlight.
    void Load(CAcrobatPage& page) {
        loaded_ = true;
        const ASAtom highlight = ASAtomFromString("Highlight");
        const ASInt32 count = page.GetAnnotCount();
        for (ASInt32 i = 0; i < count; ++i) {
            PDAnnot annot = page.GetAnnot(i);
            if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != highlight) continue;
            ASFixedRect r;
            PDAnnotGetRect(annot, &r);
            Add(r);
        }
    }
    std::unordered_map<ASInt32, std::vector<ASFixedRect>> bands_;
    std::vector<ASFixedRect> tall_;
    bool loaded_ = false;
};


bool HandleSearchMatch(CAcrobatPage& page, ASInt32 pageNum, const MatchExtent& extent,
                       const std::u16string& matchedText, TermStyle& style, MatchCounter* counter,
                       HighlightCoverage* coverage);

// Adds one unit to text and its record to index together, keeping the two the same length.
// Separators pass a null word and get ch 0. When the index is full it grows by kIndexGrowth
// records.
void Append(TermSearchContext& ctx, char16_t unit, PDWord word, ASInt32 position) {
    if (ctx.index.size() == ctx.index.capacity()) ctx.index.reserve(ctx.index.size() + kIndexGrowth);
    ctx.text.push_back(unit);
    ctx.index.push_back(CWordCharIndex{word, position, word != nullptr ? unit : u'\0'});
}

// Walks the word's bytes with PDWordGetCharAt, mapping each character to units of the word's
// Unicode text: t counts the units consumed, b is the byte position each unit records. A character
// with no text consumes one unit but appends nothing. A multi-unit character appends length / 2
// units, all under the same byte position, and any other appends one. Bytes the host cannot read
// as a character are skipped one at a time, and units past the text's length are dropped.
void AppendWord(TermSearchContext& ctx, PDWord word) {
    const ASUns16 attrs = PDWordGetAttr(word);
    const ASInt32 units = PDWordGetUnicodeText(word, nullptr, 0);
    // The first call, with a null buffer, only returns the length; a negative length is treated as
    // empty.
    ctx.wordText.resize(static_cast<size_t>(std::max(units, 0)));
    if (units > 0) PDWordGetUnicodeText(word, ctx.wordText.data(), units);
    const ASInt32 bytes = PDWordGetByteCount(word);
    ASInt32 t = 0;
    for (ASInt32 b = 0; b < bytes;) {
        ASInt32 length = 1;
        if (!PDWordGetCharAt(word, b, &length)) {
            ++b;
            continue;
        }
        length = std::max(length, 1);
        const ASUns16 flags = PDWordGetCharEncFlags(word, b);
        if (flags & WXE_CHAR_NO_TEXT) {
            t += 1;
        } else if (flags & WXE_CHAR_MULTI_UNIT) {
            for (ASInt32 k = 0; k < length / 2; ++k)
                if (t + k < units) Append(ctx, static_cast<char16_t>(ctx.wordText[static_cast<size_t>(t + k)]), word, b);
            t += length / 2;
        } else {
            if (t < units) Append(ctx, static_cast<char16_t>(ctx.wordText[static_cast<size_t>(t)]), word, b);
            t += 1;
        }
        b += length;
    }
    // A trailing space adds a space; a line end adds a newline only when line ends are kept,
    // otherwise a space that is not doubled. A word with both flags therefore gets one space, so a
    // term with one space can match across the line break.
    bool spaceJustAdded = false;
    if (attrs & WXE_HAS_TRAILING_SPACE) {
        Append(ctx, u' ', nullptr, 0);
        spaceJustAdded = true;
    }
    if (attrs & WXE_LAST_WORD_ON_LINE) {
        if (ctx.lineBreaks) Append(ctx, u'\n', nullptr, 0);
        else if (!spaceJustAdded) Append(ctx, u' ', nullptr, 0);
    }
}

// Maps text positions start..end back to glyphs. Every real glyph counts towards the extent, but
// only glyphs the host gives a quad for add a quad and a record. A separator counts only when it
// directly follows a counted position, so leading separators are dropped. A match at 9..11 where 9
// is a separator gives start 10 and length 2. False when no real glyph lies in the range.
bool BuildExtent(const TermSearchContext& ctx, ASInt32 start, ASInt32 end, MatchExtent& extent) {
    std::vector<ASInt32> positions;
    for (ASInt32 i = start; i <= end; ++i) {
        const CWordCharIndex& record = ctx.index[static_cast<size_t>(i)];
        if (record.word != nullptr) {
            FixedQuad quad{};
            if (PDWordGetCharQuad(record.word, record.position, quad.data())) {
                extent.quads.push_back(quad);
                extent.records.push_back(record);
            }
            positions.push_back(i);
        } else if (!positions.empty() && positions.back() == i - 1) {
            positions.push_back(i);
            extent.records.push_back(CWordCharIndex{});
        }
    }
    if (positions.empty()) return false;
    extent.start = positions.front();
    extent.length = positions.back() - positions.front() + 1;
    return true;
}

// Flattens the page's words into ctx.text and runs the automaton on it, lower-cased unless case
// matters. A page that cannot be acquired, or whose handle was already searched in this run, adds
// nothing. The matched text is cut from the original-case text, and a term's style is read on its
// first match and reused for the rest of the run.
void SearchPage(TermSearchContext& ctx, CAcrobatDoc& doc, ASInt32 pageNum, MatchCounter& counter) {
    ctx.text.clear();
    ctx.index.clear();
    if (!doc.AcquirePage(ctx.page, pageNum)) return;
    if (!ctx.searched.insert(ctx.page.GetPDPage()).second) return;
    WordList words(ctx.finder, pageNum);
    for (ASInt32 n = 0; n < words.size(); ++n)
        if (PDWord word = PDWordFinderGetNthWord(ctx.finder, n)) AppendWord(ctx, word);
    if (ctx.text.empty()) return;
    const std::u16string search = ctx.matchCase ? ctx.text : LowerInvariant(ctx.text);

    std::vector<CSearchMatch> matches;
    ctx.automaton.Run(search, matches);
    HighlightCoverage coverage;
    // Longest matches first, ties by end position. A longer term's lines are added before any
    // shorter term inside it is tested, so coverage skips the shorter one instead of stacking
    // highlights. stable_sort keeps the automaton's order among equal keys.
    std::stable_sort(matches.begin(), matches.end(), [](const CSearchMatch& a, const CSearchMatch& b) {
        return a.length != b.length ? a.length > b.length : a.end < b.end;
    });
    for (const CSearchMatch& match : matches) {
        const ASInt32 start = match.end - match.length + 1;
        if (ctx.wholeWords && !IsWholeWord(ctx.text, start, match.end)) continue;
        MatchExtent extent;
        if (!BuildExtent(ctx, start, match.end, extent)) continue;
        const std::u16string matched = ctx.text.substr(static_cast<size_t>(extent.start), static_cast<size_t>(extent.length));
        auto style = ctx.styles.find(match.entry);
        if (style == ctx.styles.end())
            style = ctx.styles.emplace(match.entry, ReadTermStyle(match.entry->second, ctx.defaultAuthor)).first;
        // The count is read before and after, so only the annotations this match added go to its
        // term's total.
        const ASInt32 before = counter.count;
        HandleSearchMatch(ctx.page, pageNum, extent, matched, style->second, &counter, &coverage);
        if (counter.count != before) ctx.perTerm[match.entry] += counter.count - before;
    }
}

// A host error on one page ends that page only; the run goes on.
void SearchPageGuarded(TermSearchContext& ctx, CAcrobatDoc& doc, ASInt32 pageNum, MatchCounter& counter) {
    DURING
        SearchPage(ctx, doc, pageNum, counter);
    HANDLER
    END_HANDLER
    ctx.text.clear();
    ctx.index.clear();
    ctx.page.Attach(nullptr);
}

std::wstring Wide(const std::u16string& text) {
    // Annotation text travels as wide strings; surrogate pairs become one
    // character so that nothing is lost on the way.
    std::wstring out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) out.push_back(static_cast<wchar_t>(utf::NextFromUtf16(text, at)));
    return out;
}

// Trims before decoding, so spaces written as character references at a field's edges are kept.
std::u16string FieldText(const std::u16string& field) { return DecodeCharacterReferences(TrimWhiteSpace(field)); }

}  // namespace

// False for an out-of-range or reversed span. Each side fails if its neighbour is a word
// character, or if the span starts or ends with a digit that a '.' or '-' joins to another digit.
// In "3.14", "14" at 2..3 fails because at(1) is '.' and at(0) is '3'.
bool IsWholeWord(const std::u16string& t, ASInt32 start, ASInt32 end) {
    const ASInt32 n = static_cast<ASInt32>(t.size());
    if (start < 0 || end >= n || start > end) return false;
    auto at = [&](ASInt32 i) { return t[static_cast<size_t>(i)]; };
    if (start > 0) {
        const char16_t c = at(start - 1);
        if (IsDigit(at(start)) && start >= 2 && IsNumberJoint(c) && IsDigit(at(start - 2))) return false;
        if (IsWordChar(c)) return false;
    }
    if (end < n - 1) {
        const char16_t d = at(end + 1);
        if (IsDigit(at(end)) && end < n - 2 && IsNumberJoint(d) && IsDigit(at(end + 2))) return false;
        if (IsWordChar(d)) return false;
    }
    return true;
}

// Each quad becomes its bounding box in floating point. Consecutive boxes merge into the current
// line while they share a column or a row; a box that shares neither closes the line and starts
// the next. A line at 100..112 and a glyph at 103..114 share 9 units of the shorter height 11, at
// least half, so they merge. A glyph at 86..98 shares none and its top is 14 units off, so it
// starts a new line.
std::vector<ASFixedRect> LineRectangles(const std::vector<FixedQuad>& quads) {
    struct R { double left, top, right, bottom; };
    auto toRect = [](const FixedQuad& q) {
        R r{FixedToFloat(q[0].h), FixedToFloat(q[0].v), FixedToFloat(q[0].h), FixedToFloat(q[0].v)};
        for (const ASFixedPoint& p : q) {
            r.left = std::min(r.left, FixedToFloat(p.h));
            r.right = std::max(r.right, FixedToFloat(p.h));
            r.bottom = std::min(r.bottom, FixedToFloat(p.v));
            r.top = std::max(r.top, FixedToFloat(p.v));
        }
        return r;
    };
    auto toFixed = [](const R& r) {
        return ASFixedRect{FloatToFixed(r.left), FloatToFixed(r.top), FloatToFixed(r.right), FloatToFixed(r.bottom)};
    };
    std::vector<ASFixedRect> lines;
    if (quads.empty()) return lines;
    R line = toRect(quads.front());
    for (size_t i = 1; i < quads.size(); ++i) {
        const R r = toRect(quads[i]);
        // Nearly equal left and right edges also merge, which joins glyphs stacked one above
        // another.
        const bool sameColumn = std::fabs(r.left - line.left) < kSameLineTolerance &&
                                std::fabs(r.right - line.right) < kSameLineTolerance;
        // Glyphs of one line share most of their height whatever their
        // fonts (a ligature or a bracket from another font sits a little
        // higher or lower); glyphs of two lines share little or none of it.
        const double shared = std::min(r.top, line.top) - std::max(r.bottom, line.bottom);
        const double shorter = std::min(r.top - r.bottom, line.top - line.bottom);
        const bool sameRow = (shared > 0 && shared >= kSameLineShare * shorter) ||
                             (std::fabs(r.top - line.top) < kSameLineTolerance &&
                              std::fabs(r.bottom - line.bottom) < kSameLineTolerance);
        if (sameColumn || sameRow) {
            line = R{std::min(line.left, r.left), std::max(line.top, r.top), std::max(line.right, r.right),
                     std::min(line.bottom, r.bottom)};
        } else {
            lines.push_back(toFixed(line));
            line = r;
        }
    }
    lines.push_back(toFixed(line));
    return lines;
}

// Parses the spec on every call and passes no coverage, so the choice is left to AddTextMarkup
// with its last argument true. The page number comes from the page itself. False only without a
// counter.
bool OnSearchMatch(CAcrobatPage& page, const MatchExtent& extent, const std::u16string& matchedText,
                   const std::u16string& termSpec, MatchCounter* counter, const std::u16string& defaultAuthor) {
    if (counter == nullptr) return false;
    TermStyle style = ReadTermStyle(termSpec, defaultAuthor);
    return HandleSearchMatch(page, page.GetNumber(), extent, matchedText, style, counter, nullptr);
}

namespace {

// Fields follow the layout colour, pages, note, author, subject. The colour is stored as a signed
// decimal and cast back, so 4294967295, written as -1, returns to the same 32 bits; an absent
// colour is 0. Any second field, even an empty one, turns the page list on.
TermStyle ReadTermStyle(const std::u16string& termSpec, const std::u16string& defaultAuthor) {
    TermStyle style;
    const std::vector<std::u16string> fields = SplitTermSpec(termSpec);
    const ASUns32 colour = fields.empty() ? 0 : static_cast<ASUns32>(std::strtol(utf::Utf16ToUtf8(fields[0]).c_str(), nullptr, 10));
    style.colour = ColorValueFromWindowsColor(colour);
    style.hasPageList = fields.size() >= 2;
    if (style.hasPageList) style.pageList = fields[1];
    style.hasNote = fields.size() >= 3 && !fields[2].empty();
    if (style.hasNote) style.note = Wide(FieldText(fields[2]));
    const std::u16string author = fields.size() >= 4 ? FieldText(fields[3]) : std::u16string();
    style.title = Wide(author.empty() ? defaultAuthor : author);
    if (fields.size() >= 5) style.subject = Wide(FieldText(fields[4]));
    return style;
}

// Without a page list every page is admitted. Otherwise the answer is cached for the last page
// asked, since one term may match many times on a page; a negative page is always recomputed.
bool Admits(TermStyle& style, ASInt32 pageNum) {
    if (!style.hasPageList) return true;
    if (style.checkedPage != pageNum || pageNum < 0) {
        style.checkedPage = pageNum;
        style.admitted = PageListAdmits(style.pageList, pageNum);
    }
    return style.admitted;
}

// Adds one line's highlight unless an existing one covers it.
bool AddLineHighlight(CAcrobatPage& page, HighlightCoverage* coverage, ASAtom highlight, const TermStyle& style,
                      const std::wstring& contents, const ASFixedRect& rect) {
    // Without coverage, AddTextMarkup decides, with its last argument true. With coverage, the
    // engine's own test replaces that, and only a rectangle actually added is recorded.
    if (coverage == nullptr)
        return page.AddTextMarkup(highlight, style.title, style.subject, contents, style.colour, 0.0, rect, true);
    if (coverage->Covers(page, rect)) return false;
    if (!page.AddTextMarkup(highlight, style.title, style.subject, contents, style.colour, 0.0, rect, false))
        return false;
    coverage->Add(rect);
    return true;
}

// Returns true also when the term's page list excludes the page, adding nothing. A note in the
// spec wins over the matched text as contents; without either, contents are empty. Each line
// rectangle that gets an annotation adds one, so a match across two lines counts twice.
bool HandleSearchMatch(CAcrobatPage& page, ASInt32 pageNum, const MatchExtent& extent,
                       const std::u16string& matchedText, TermStyle& style, MatchCounter* counter,
                       HighlightCoverage* coverage) {
    if (counter == nullptr) return false;
    if (!Admits(style, pageNum)) return true;
    const std::wstring contents = style.hasNote                       ? style.note
                                  : counter->matchedTextAsContents ? Wide(matchedText)
                                                                   : std::wstring();
    static const ASAtom highlight = ASAtomFromString("Highlight");
    for (const ASFixedRect& rect : LineRectangles(extent.quads))
        if (AddLineHighlight(page, coverage, highlight, style, contents, rect)) ++counter->count;
    return true;
}

// Each distinct term once, in the order of the list, with its count; the
// terms that added nothing first.
void ReportPerTerm(const TermSearchContext& ctx, const std::vector<CHighlightText>& terms,
                   std::vector<std::pair<std::u16string, ASInt32>>& out) {
    // Each listed term is run alone through PrepareTermMap to get the key it was filed under.
    // Terms that differ only in options or spacing map to one entry, which is reported once under
    // the key's text.
    out.clear();
    std::vector<std::pair<std::u16string, ASInt32>> matched;
    std::unordered_set<const TermEntry*> seen;
    for (const CHighlightText& term : terms) {
        const TermMap single = PrepareTermMap({term});
        if (single.empty()) continue;
        const auto entry = ctx.terms.find(single.begin()->first);
        if (entry == ctx.terms.end() || !seen.insert(&*entry).second) continue;
        const auto count = ctx.perTerm.find(&*entry);
        const ASInt32 n = count == ctx.perTerm.end() ? 0 : count->second;
        (n == 0 ? out : matched).emplace_back(entry->first, n);
    }
    out.insert(out.end(), matched.begin(), matched.end());
}

}  // namespace

// Empty when the name cannot be read; it is read into a 256-byte buffer and converted from UTF-8.
std::u16string LogonUserName() {
    char name[256];
    win::DWORD size = sizeof name;
    if (!win::GetUserName(name, &size)) return {};
    return win::ToUtf16(name, win::CP_UTF8);
}

// Bounds are swapped into order first. If either is still negative the loop never runs, but
// progress ends and the report is still filled. For each page, progress is updated, cancellation
// checked and pending messages dispatched, then the page is searched with a fresh counter whose
// total joins count.
bool HighlightSearchTerms(CAcrobatDoc& doc, const std::vector<CHighlightText>& terms, ASInt32 firstPage,
                          ASInt32 lastPage, bool matchCase, bool wholeWords, bool matchedTextAsContents,
                          ASInt32& count, bool userNameAsAuthor,
                          std::vector<std::pair<std::u16string, ASInt32>>* perTerm) {
    count = 0;
    if (!doc.IsValid() || terms.empty()) return false;
    if (firstPage > lastPage) std::swap(firstPage, lastPage);
    const bool anyPage = firstPage >= 0 && lastPage >= 0;

    TermSearchContext ctx;
    ctx.matchCase = matchCase;
    ctx.wholeWords = wholeWords;
    if (userNameAsAuthor) ctx.defaultAuthor = LogonUserName();
    ctx.terms = PrepareTermMap(terms);
    // The automaton is built from the same map the styles are keyed by; its matches carry entry
    // pointers into that map.
    ctx.automaton.Build(ctx.terms, matchCase);
    ctx.index.reserve(kIndexGrowth);

    WordFinder finder(doc.GetPDDoc());
    ctx.finder = finder.get();
    Progress progress(doc);
    if (anyPage) progress.Begin(lastPage - firstPage + 1, "Searching document...");
    for (ASInt32 p = firstPage; anyPage && p <= lastPage; ++p) {
        progress.SetValue(p - firstPage);
        if (CancelRequested()) break;
        DispatchPendingMessages();
        MatchCounter counter;
        counter.matchedTextAsContents = matchedTextAsContents;
        SearchPageGuarded(ctx, doc, p, counter);
        count += counter.count;
    }
    progress.End();
    ctx.automaton.Clear();
    if (perTerm != nullptr) ReportPerTerm(ctx, terms, *perTerm);
    return true;
}

}  // namespace scribova::highlighting
