// The English word list the reader weighs its readings against: every word
// of the system's American and British dictionaries, marked as common when
// the shorter "small" dictionaries hold it too, and the commonest words of
// English by rank. Words are kept in lower case; lookups take lower case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win::ink {

enum class WordTier { Unknown = 0, Known = 1, Common = 2 };

class Lexicon {
public:
    // Reads the word file the build makes ("word<TAB>tier" lines sorted by
    // byte). False, with why, when it cannot be read.
    bool Load(const std::string& path, std::string& why);
    // Words given directly ("word<TAB>tier" lines, any order), for tests.
    void LoadText(std::string text);

    WordTier Tier(std::string_view lower) const;
    // Whether some word of the list begins with prefix.
    bool IsPrefix(std::string_view lower) const;
    size_t Size() const { return words_.size(); }

private:
    void Index();
    std::string text_;
    std::vector<std::pair<std::string_view, WordTier>> words_;  // sorted by word
};

// text with its ASCII letters in lower case, as the list keeps words.
std::string LowerCase(std::string_view text);

// The rank of a word among the commonest of English (0 the commonest), or
// -1; and how many are ranked.
int CommonWordRank(std::string_view lower);
int CommonWordCount();

}  // namespace win::ink
