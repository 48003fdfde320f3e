// Search terms: the records a caller hands to the search engine, the inline
// options a term may carry (",{color:RRGGBB}", ",{note:...}", ",{author:...}",
// ",{subject:...}"), and the term map they are prepared into. Each distinct
// term key maps to its TermSpec, "colour,pages,note,author,subject", with the
// ',' and '"' of free text stored as numeric character references so that
// the fields always split back as written.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/types.h"

namespace scribova::highlighting {

struct CHighlightText {
    std::u16string text;     // the words to find, optionally followed by options
    ASUns32 color = 0;       // 0x00BBGGRR
    ASInt32 page = -1;       // the only page to highlight on, or -1 for all
    std::u16string note;     // default contents of the term's annotations
};

using TermMap = std::unordered_map<std::u16string, std::u16string>;
using TermEntry = TermMap::value_type;

// Reads a colour option's value: six characters RRGGBB, or seven of which
// the first is ignored; anything else is black. Each pair is read as hex up
// to its first non-hex character.
ASUns32 ParseOptionColor(const std::u16string& value);

// Strips the options from each term and fills the map (1021 buckets). A term
// whose text is only options is skipped; a key seen again adds its page to
// the stored page list and keeps the first listing's colour and options.
TermMap PrepareTermMap(const std::vector<CHighlightText>& terms);

// Fields of a TermSpec: split at ',', '"' quoting, "" inside quotes for '"',
// a final ',' starting no empty field.
std::vector<std::u16string> SplitTermSpec(const std::u16string& spec);

// "&#N;" references back to the UTF-16 unit N (mod 65536), repeated until no
// reference is left.
std::u16string DecodeCharacterReferences(std::u16string text);
// The free-text form stored in a TermSpec: ',' and '"' as references.
std::u16string EncodeFieldText(const std::u16string& text);

std::u16string TrimWhiteSpace(const std::u16string& text);
// One space for every run of two or more spaces.
std::u16string CollapseSpaces(const std::u16string& text);

// Whether the TermSpec's page list admits page pageNum (any negative entry
// admits every page).
bool PageListAdmits(const std::u16string& pageList, ASInt32 pageNum);

}  // namespace scribova::highlighting
