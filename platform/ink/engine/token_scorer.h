// How much the reader likes a token (the text between two spaces) for its
// own sake, before the ink is looked at: a common English word more than a
// rare one, a dictionary word more than a string of letters that is none, a
// number in a usual form, punctuation where a hand puts it. The recogniser's
// restriction narrows what may be read: the characters allowed, forms a
// token must take (numbers, dates...), the user's own words.
//
// Weights are natural logs, added to the line recogniser's own
// log-probabilities.
#pragma once

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ink/engine/lexicon.h"
#include "platform/ink/recognition_engine.h"

namespace win::ink {

struct TokenWeights {
    double common = 1.0;          // a word of the small dictionaries
    double commonRank = 2.0;      // more for the commonest words, falling with the log of the rank
    double known = 0.0;           // a word of the large dictionaries only
    double userWord = 2.0;        // a word of the user's list
    double unknownWord = -4.0;    // letters that make no word
    double unknownPrefix = -2.0;  // charged as soon as the letters read so far begin no word
    double number = 0.0;          // digits in a usual form
    double oddNumber = -6.0;      // digits and letters mixed otherwise
    double oddCase = -3.0;        // capitals inside a word of small letters
    double marksOnly = -2.0;      // a token of punctuation alone
    double oddMark = -2.0;        // punctuation where a hand seldom puts it
    double restricted = -15.0;    // a token the restriction does not allow
};

class TokenScorer {
public:
    // lexicon may be null (no word list: every word is unknown, unweighed).
    TokenScorer(const Lexicon* lexicon, const EngineRestriction& restriction, TokenWeights weights = {});

    // The weight of a finished token (UTF-8).
    double Finished(std::string_view token) const;
    // The weight charged while a token is being read, before it is finished:
    // the unknown-prefix charge once its letters begin no word. Finished()
    // holds the whole weight; the charge is taken back when the token ends.
    double WhileReading(std::string_view token) const;
    // Whether the character (UTF-8) may be read at all.
    bool Allows(std::string_view character) const;
    bool UsesLexicon() const { return useLexicon_; }
    // The user's words (lower case), and whether only they may be read.
    const std::vector<std::string>& UserWords() const { return userWords_; }
    bool UserWordsOnly() const { return userWordsOnly_; }

    // A token cut into what stands before its word, the word, and what
    // stands after it.
    struct Parts {
        std::string_view before, core, after;
    };
    static Parts Split(std::string_view token);

private:
    double WordWeight(std::string_view core) const;
    double LetterWeight(const std::string& lower) const;
    bool IsUserWord(const std::string& lower) const;
    bool IsUserPrefix(const std::string& lower) const;

    const Lexicon* lexicon_;
    TokenWeights weights_;
    bool useLexicon_ = true;
    bool userWordsOnly_ = false;
    std::vector<std::string> userWords_;  // lower case, sorted
    std::string whitelist_;
    std::vector<std::regex> patterns_;
};

}  // namespace win::ink
