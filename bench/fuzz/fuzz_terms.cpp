// A term file from outside, read as "Highlight by Search" reads it: lines
// loaded and trimmed, terms made with their inline options ({color:...},
// {note:...}, ...) stripped into the term map, each stored spec split and
// decoded again, and the keyword automaton built and run over the term text
// itself (so that every term is found at least once).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "plugin/highlighting/keyword_automaton.h"
#include "plugin/highlighting/search_command.h"
#include "plugin/highlighting/search_terms.h"

using namespace scribova::highlighting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the options, as the dialog's check boxes would.
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const std::filesystem::path file = scribova::fuzz::WriteInput("terms.txt", data, size);
    std::u16string text;
    if (!LoadTermFile(file, text)) return 0;

    SearchOptions options;
    options.matchCase = flags & 1;
    options.wholeWords = flags & 2;
    options.sameColorForAll = !(flags & 4);
    const std::vector<CHighlightText> terms = TermsFromText(text, options);
    const TermMap map = PrepareTermMap(terms);
    for (const TermEntry& entry : map) {
        for (const std::u16string& field : SplitTermSpec(entry.second)) {
            DecodeCharacterReferences(field);
            ParseOptionColor(field);
            PageListAdmits(field, 3);
        }
        CollapseSpaces(TrimWhiteSpace(entry.first));
    }
    CKeywordAutomaton automaton;
    automaton.Build(map, options.matchCase);
    std::vector<CSearchMatch> matches;
    automaton.Run(text, matches);
    return 0;
}
