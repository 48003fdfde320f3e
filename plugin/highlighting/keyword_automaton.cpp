/*
 * Builds and runs an Aho–Corasick matcher over UTF-16 units. Build resets the object and creates
 * the root. It gathers the keywords into keywords_, lower-casing them when case is ignored,
 * inserts each into the trie with AddKeyword, and then sets the failure links with LinkFailures.
 * Run walks a text once and reports every keyword ending at each position. Nodes live in a deque,
 * so the Node pointers in children, fail and outputs stay valid as nodes are added. Run does not
 * lower-case the text it is given.
 */
#include "plugin/highlighting/keyword_automaton.h"

#include "platform/win/system.h"

namespace scribova::highlighting {

// LCMapString returns the number of units written. Any other count than the input's length falls
// back to plain ASCII: 'A' (0x41) plus 32 gives 'a' (0x61).
std::u16string LowerInvariant(const std::u16string& text) {
    std::u16string out(text.size(), u'\0');
    if (text.empty()) return out;
    const int n = win::LCMapString(win::LOCALE_INVARIANT, win::LCMAP_LOWERCASE, text.data(),
                                   static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
    if (n != static_cast<int>(text.size())) {
        // The mapping keeps lengths; should it ever fail, fall back to ASCII.
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = (text[i] >= u'A' && text[i] <= u'Z') ? static_cast<char16_t>(text[i] + 32) : text[i];
    }
    return out;
}

void CKeywordAutomaton::Clear() {
    nodes_.clear();
    keywords_.clear();
}

void CKeywordAutomaton::Build(const TermMap& terms, bool matchCase) {
    Clear();
    nodes_.emplace_back();
    // The root fails to itself, so a walk along failure links always reaches a node and never
    // null.
    Root()->fail = Root();
    for (const TermEntry& entry : terms)
        keywords_[matchCase ? entry.first : LowerInvariant(entry.first)] = &entry;
    for (const auto& [keyword, entry] : keywords_) AddKeyword(keyword, entry);
    LinkFailures();
}

void CKeywordAutomaton::AddKeyword(const std::u16string& keyword, const TermEntry* entry) {
    if (keyword.empty()) return;
    Node* node = Root();
    for (char16_t c : keyword) {
        Node* next = node->Child(c);
        if (next == nullptr) {
            nodes_.emplace_back();
            next = &nodes_.back();
            next->ch = c;
            node->children.emplace(c, next);
        }
        node = next;
    }
    node->entry = entry;
    // keywords_ owns the keyword text for the automaton's life.
    node->outputs.emplace_back(&keywords_.find(keyword)->first, entry);
}

// Breadth-first order handles each node after every shallower node. Its failure target is always
// shallower, so the target's outputs are complete before they are copied.
void CKeywordAutomaton::LinkFailures() {
    std::deque<Node*> queue;
    for (auto& [c, child] : Root()->children) {
        child->fail = Root();
        queue.push_back(child);
    }
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        for (auto& [c, child] : node->children) {
            queue.push_back(child);
            Node* f = node->fail;
            while (f != Root() && f->Child(c) == nullptr) f = f->fail;
            Node* target = f->Child(c);
            child->fail = (target != nullptr && target != child) ? target : Root();
            // Inherits the failure node's outputs. With the keywords "she" and "he", the node for
            // "she" fails to "he" and so reports both.
            const auto& inherited = child->fail->outputs;
            child->outputs.insert(child->outputs.end(), inherited.begin(), inherited.end());
        }
    }
}

// For each unit, Run follows failure links until a child for the unit exists, or falls back to the
// root. Example with "she" and "he" on "ushe": at i = 3 the "she" node yields end 3 with length 3
// and with length 2, so the matches start at 1 and at 2.
void CKeywordAutomaton::Run(const std::u16string& text, std::vector<CSearchMatch>& matches) const {
    // Before any Build there is no root to start from.
    if (nodes_.empty()) return;
    const Node* node = Root();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const Node* next = node->Child(c);
        while (next == nullptr && node != Root()) {
            node = node->fail;
            next = node->Child(c);
        }
        if (next == nullptr) {
            node = Root();
            continue;
        }
        node = next;
        for (const auto& [keyword, entry] : node->outputs)
            matches.push_back(CSearchMatch{static_cast<ASInt32>(i), static_cast<ASInt32>(keyword->size()), keyword, entry});
    }
}

}  // namespace scribova::highlighting
