// The search-term highlighting engine: finds every occurrence of a list of
// terms in a range of pages, in one pass per page through a keyword
// automaton, and covers each with Highlight annotations, one per text line
// the occurrence spans.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "plugin/highlighting/search_terms.h"
#include "sdk/types.h"

namespace scribova {
class CAcrobatDoc;
class CAcrobatPage;
}  // namespace scribova

namespace scribova::highlighting {

using FixedQuad = std::array<ASFixedPoint, 4>;

// One unit of a page's searchable text: the host word and byte position of
// its character, or a null word for a separator the engine inserted.
struct CWordCharIndex {
    PDWord word = nullptr;
    ASInt32 position = 0;
    char16_t ch = 0;
};

struct MatchExtent {
    ASInt32 start = 0;
    ASInt32 length = 0;
    std::vector<CWordCharIndex> records;
    std::vector<FixedQuad> quads;   // one per character the host has a quad for
};

struct MatchCounter {
    ASInt32 count = 0;
    bool matchedTextAsContents = false;
};

// Page bounds are inclusive, in either order; a negative bound searches
// nothing. False without a document or without terms; true otherwise, also
// when the user cancelled. count receives the annotations added; perTerm,
// when given, each distinct term with the annotations it added, the terms
// that added none first, in the order they were listed.
bool HighlightSearchTerms(CAcrobatDoc& doc, const std::vector<CHighlightText>& terms, ASInt32 firstPage,
                          ASInt32 lastPage, bool matchCase, bool wholeWords, bool matchedTextAsContents,
                          ASInt32& count, bool userNameAsAuthor,
                          std::vector<std::pair<std::u16string, ASInt32>>* perTerm = nullptr);

// Adds the annotations of one accepted occurrence and counts them.
bool OnSearchMatch(CAcrobatPage& page, const MatchExtent& extent, const std::u16string& matchedText,
                   const std::u16string& termSpec, MatchCounter* counter, const std::u16string& defaultAuthor);

// Whether T[start..end] stands as a whole word: not inside a number such as
// 3.14 or 10-20, and not touching a word character.
bool IsWholeWord(const std::u16string& text, ASInt32 start, ASInt32 end);

// The line rectangles of a match's quads: neighbours whose left and right
// edges, or whose top and bottom edges, differ by less than 2 units merge.
std::vector<ASFixedRect> LineRectangles(const std::vector<FixedQuad>& quads);

// The logon name of the user, for the default author.
std::u16string LogonUserName();

}  // namespace scribova::highlighting
