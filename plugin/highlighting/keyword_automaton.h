// The keyword automaton (Aho–Corasick) that matches every search term in one
// pass over a page's text, however many terms there are.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "plugin/highlighting/search_terms.h"

namespace scribova::highlighting {

struct CSearchMatch {
    ASInt32 end = 0;                 // index of the last matched unit
    ASInt32 length = 0;              // the keyword's length
    const std::u16string* keyword = nullptr;
    const TermEntry* entry = nullptr;
};

class CKeywordAutomaton {
public:
    // Builds from the term map; keywords are the keys, lower-cased when case
    // is ignored (two keys that then coincide keep the later one's entry).
    void Build(const TermMap& terms, bool matchCase);
    void Clear();
    // Every keyword occurrence in text, in text order.
    void Run(const std::u16string& text, std::vector<CSearchMatch>& matches) const;
    bool Empty() const { return nodes_.size() <= 1; }

private:
    struct Node {
        Node* fail = nullptr;
        char16_t ch = 0;
        std::map<char16_t, Node*> children;
        std::vector<std::pair<const std::u16string*, const TermEntry*>> outputs;
        const TermEntry* entry = nullptr;
        Node* Child(char16_t c) const {
            auto it = children.find(c);
            return it == children.end() ? nullptr : it->second;
        }
    };
    Node* Root() { return &nodes_.front(); }
    const Node* Root() const { return &nodes_.front(); }
    void AddKeyword(const std::u16string& keyword, const TermEntry* entry);
    void LinkFailures();

    std::deque<Node> nodes_;                        // stable addresses; front is the root
    std::map<std::u16string, const TermEntry*> keywords_;
};

// Lower-cases one UTF-16 unit at a time with the invariant simple case
// mapping, so positions in the result match those of the input.
std::u16string LowerInvariant(const std::u16string& text);

}  // namespace scribova::highlighting
