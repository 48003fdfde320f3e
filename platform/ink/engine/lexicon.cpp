/*
 * Keeps the word file's text in one string and indexes it as a sorted vector of views into that
 * string, one per distinct word with its highest tier; Tier and IsPrefix binary-search that
 * vector. The views point into text_, so text_ may change only together with a fresh Index(). A
 * fixed ranked list of common English words sits beside it, searched linearly.
 */
#include "platform/ink/engine/lexicon.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace win::ink {

bool Lexicon::Load(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the handwriting reader's word list " + path;
        return false;
    }
    text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Index();
    // A file that reads but yields no entries still fails, with words_ left empty.
    if (words_.empty()) {
        why = "the handwriting reader's word list " + path + " holds no words";
        return false;
    }
    return true;
}

void Lexicon::LoadText(std::string text) {
    text_ = std::move(text);
    Index();
}

void Lexicon::Index() {
    words_.clear();
    std::string_view all(text_);
    while (!all.empty()) {
        // On a last line without a newline, find gives npos, which min clamps to the line's end;
        // the clamped end + 1 below then empties the view.
        const size_t end = std::min(all.find('\n'), all.size());
        std::string_view line = all.substr(0, end);
        all.remove_prefix(std::min(end + 1, all.size()));
        const size_t tab = line.find('\t');
        // Lines without a tab, or with an empty word, are skipped; a tier field other than exactly
        // "2" (say "1" or "2\r") counts as Known.
        if (tab == 0 || tab == std::string_view::npos) continue;
        const WordTier tier = line.substr(tab + 1) == "2" ? WordTier::Common : WordTier::Known;
        words_.push_back({line.substr(0, tab), tier});
    }
    // Sorting by word, then tier, puts the entries of a repeated word next to each other.
    std::sort(words_.begin(), words_.end());
    // One entry per word, its highest tier.
    std::vector<std::pair<std::string_view, WordTier>> unique;
    for (const auto& w : words_) {
        // For example, "a\t1" and "a\t2" leave one entry for "a", marked Common.
        if (!unique.empty() && unique.back().first == w.first) unique.back().second = std::max(unique.back().second, w.second);
        else unique.push_back(w);
    }
    words_ = std::move(unique);
}

WordTier Lexicon::Tier(std::string_view lower) const {
    const auto found = std::lower_bound(words_.begin(), words_.end(), lower,
                                        [](const auto& entry, std::string_view w) { return entry.first < w; });
    return found != words_.end() && found->first == lower ? found->second : WordTier::Unknown;
}

bool Lexicon::IsPrefix(std::string_view lower) const {
    const auto found = std::lower_bound(words_.begin(), words_.end(), lower,
                                        [](const auto& entry, std::string_view w) { return entry.first < w; });
    // Any word beginning with the prefix sorts at or after it and before every word that does not,
    // so the first candidate decides: "ca" lands on "cab". An empty prefix matches whenever the
    // list holds any word.
    return found != words_.end() && found->first.starts_with(lower);
}

namespace {

// The commonest words of English, most frequent first.
constexpr std::string_view kCommon[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
    "he", "i", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you",
    "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will",
    "would", "who", "so", "no", "she", "other", "its", "into", "than", "do", "time", "only", "them", "some",
    "could", "new", "these", "two", "up", "out", "my", "about", "what", "said", "like", "then", "year", "over",
    "also", "after", "any", "did", "our", "how", "just", "me", "day", "way", "him", "now", "well", "see", "use",
    "get", "your", "know", "make", "come", "does", "here", "us", "go", "am"};

}  // namespace

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Exact match only, so callers pass lower case: "The" gives -1, "the" gives 0.
int CommonWordRank(std::string_view lower) {
    for (size_t k = 0; k < std::size(kCommon); ++k)
        if (lower == kCommon[k]) return int(k);
    return -1;
}

int CommonWordCount() { return int(std::size(kCommon)); }

}  // namespace win::ink
