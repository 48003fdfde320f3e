// Finding a phrase in a document's text, as a viewer's find box does: letter
// case is ignored, the end of a word, a line or a page reads as one space, a
// word broken over a line end with a hyphen reads whole, and a run of blanks
// in the phrase as one. Counting over a whole document
// is the slow part (every page's text is extracted), so the folded text of
// each page is kept while the document's page content is unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostapp/text/page_text.h"
#include "sdk/types.h"

namespace hostapp::text {

// The phrase as it is looked for: folded to lower case, blanks at its ends
// dropped and runs of them made one space. Empty: nothing to find.
std::u16string FindablePhrase(const std::u16string& phrase);

// How often a (findable) phrase occurs in a page's text, without overlaps.
int CountOnPage(PDDoc doc, ASInt32 page, const std::u16string& phrase);

// Each occurrence on a page, in reading order: the quads of its characters
// (user space, stretched to their line's height).
std::vector<std::vector<Quad>> FindOnPage(PDDoc doc, ASInt32 page, const std::u16string& phrase);

// The folded text of a page (as CountOnPage reads it) and, for each of its
// units, the index of its character among the page's characters in reading
// order (-1 for the spaces between words).
struct FindableText {
    std::u16string text;
    std::vector<std::int32_t> charOf;
};
FindableText MakeFindable(const PageText& page);

}  // namespace hostapp::text
