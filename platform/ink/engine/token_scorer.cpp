/*
 * Gives each token a log weight from the form of its text. Finished first checks any restriction
 * patterns, which override everything else. Otherwise Split peels off leading and trailing marks,
 * and WordWeight sorts the core into marks only, a number, or a word of letters. A word's weight
 * comes from LetterWeight, which draws on the user's words, the lexicon tier and the common-word
 * rank. WhileReading charges a token early once its letters begin no known word. The constructor
 * sorts userWords_, and IsUserWord and IsUserPrefix depend on that sort.
 */
#include "platform/ink/engine/token_scorer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace win::ink {
namespace {

// What a hand writes before a word and after it.
constexpr std::string_view kOpening[] = {"(", "[", "\"", "'", "$", "#", "\u00A3", "\u20AC", "\u00A5"};
constexpr std::string_view kClosing[] = {".", ",", ";", ":", "!", "?", ")", "]", "\"", "'", "%", "\u00B0"};
// Units and the like that follow digits.
constexpr std::string_view kNumberSuffixes[] = {"st", "nd", "rd", "th", "am", "pm", "s", "h", "km", "cm", "mm",
                                                "kg", "g", "m", "ml", "min"};

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Returns the length of the first entry, in array order, that begins text, or 0 if none does.
// Split calls it in a loop so that several marks are peeled, as in "([x".
template <size_t N>
size_t MatchAtStart(std::string_view text, const std::string_view (&set)[N]) {
    for (std::string_view s : set)
        if (text.starts_with(s)) return s.size();
    return 0;
}

template <size_t N>
size_t MatchAtEnd(std::string_view text, const std::string_view (&set)[N]) {
    for (std::string_view s : set)
        if (text.ends_with(s)) return s.size();
    return 0;
}

// Letters, with an apostrophe or a hyphen between letters.
bool IsWordOfLetters(std::string_view core) {
    // Both ends must be letters, so the core[k - 1] and core[k + 1] reads below stay in range.
    if (core.empty() || !IsLetter(core.front()) || !IsLetter(core.back())) return false;
    for (size_t k = 0; k < core.size(); ++k) {
        const char c = core[k];
        if (IsLetter(c)) continue;
        // "don't" and "well-known" pass; "a--b" fails because the second hyphen follows a hyphen,
        // not a letter.
        if ((c == '\'' || c == '-') && IsLetter(core[k - 1]) && IsLetter(core[k + 1])) continue;
        return false;
    }
    return true;
}

// Groups of digits joined by one mark each (12:40, 1,980.50, 2/5/26),
// ending in digits or in a usual suffix (21st, 9am, 5km, 14B), or a capital
// or two before digits (B14, BA297).
bool IsNumberLike(std::string_view core) {
    size_t k = 0;
    while (k < core.size() && k < 2 && std::isupper(static_cast<unsigned char>(core[k]))) ++k;
    const size_t lead = k;
    // At most two leading capitals may come before the first digit.
    if (k == core.size() || !IsDigit(core[k])) return false;
    while (k < core.size()) {
        while (k < core.size() && IsDigit(core[k])) ++k;
        if (k == core.size()) return true;
        // A mark counts only when a digit follows it. "12:40" runs through to its end, but "12:"
        // stops with k on the colon.
        if (std::string_view(".,:/-").find(core[k]) != std::string_view::npos && k + 1 < core.size() &&
            IsDigit(core[k + 1])) {
            ++k;
            continue;
        }
        break;
    }
    // After leading capitals, only plain digit groups are allowed: "B14" passes but "B14th" does
    // not.
    if (lead > 0) return false;
    const std::string suffix = LowerCase(core.substr(k));
    // "14B" passes on its one capital. A single small letter must be in the list, as in "5s" or
    // "9h".
    if (suffix.size() == 1 && std::isupper(static_cast<unsigned char>(core[k]))) return true;
    return std::find(std::begin(kNumberSuffixes), std::end(kNumberSuffixes), suffix) != std::end(kNumberSuffixes);
}

// Lower case, a capital first, or all capitals.
bool HasUsualCase(std::string_view word) {
    bool anyLower = false, laterUpper = false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (std::islower(static_cast<unsigned char>(word[k]))) anyLower = true;
        else if (k > 0 && std::isupper(static_cast<unsigned char>(word[k]))) laterUpper = true;
    }
    // "NASA" and "Paris" pass; "iPhone" has both a small letter and a later capital, so it fails.
    return !(anyLower && laterUpper);
}

}  // namespace

TokenScorer::TokenScorer(const Lexicon* lexicon, const EngineRestriction& restriction, TokenWeights weights)
    : lexicon_(lexicon), weights_(weights), whitelist_(restriction.whitelist) {
    useLexicon_ = !restriction.noLexicon;
    // An empty user list does not switch on user-only mode, which would otherwise reject every
    // word.
    userWordsOnly_ = restriction.userWordsOnly && !restriction.userWords.empty();
    for (const std::string& w : restriction.userWords) userWords_.push_back(LowerCase(w));
    // Sorted so that binary_search and lower_bound work on it.
    std::sort(userWords_.begin(), userWords_.end());
    for (const std::string& p : restriction.patterns) {
        try {
            patterns_.emplace_back(p, std::regex::ECMAScript | std::regex::optimize);
        } catch (const std::regex_error&) {
            // A form that cannot be read restricts nothing.
        }
    }
}

TokenScorer::Parts TokenScorer::Split(std::string_view token) {
    Parts parts;
    size_t start = 0, end = token.size();
    while (start < end) {
        const size_t n = MatchAtStart(token.substr(start, end - start), kOpening);
        if (n == 0) break;
        start += n;
    }
    // The loop stops at start, so a token of marks alone leaves an empty core. "(hello)." splits
    // into "(", "hello" and ").".
    while (end > start) {
        const size_t n = MatchAtEnd(token.substr(start, end - start), kClosing);
        if (n == 0) break;
        end -= n;
    }
    parts.before = token.substr(0, start);
    parts.core = token.substr(start, end - start);
    parts.after = token.substr(end);
    return parts;
}

bool TokenScorer::IsUserWord(const std::string& lower) const {
    return std::binary_search(userWords_.begin(), userWords_.end(), lower);
}

bool TokenScorer::IsUserPrefix(const std::string& lower) const {
    const auto found = std::lower_bound(userWords_.begin(), userWords_.end(), lower);
    // Any word with lower as a prefix sorts at lower_bound or after it, and the first such word is
    // the one found. For {"apple","cat"}, "ca" finds "cat".
    return found != userWords_.end() && found->starts_with(lower);
}

double TokenScorer::LetterWeight(const std::string& lower) const {
    // A user word is accepted even in user-only mode.
    if (IsUserWord(lower)) return weights_.userWord;
    if (userWordsOnly_) return weights_.restricted;
    const WordTier tier = lexicon_ ? lexicon_->Tier(lower) : WordTier::Unknown;
    if (tier == WordTier::Unknown) return weights_.unknownWord;
    double weight = tier == WordTier::Common ? weights_.common : weights_.known;
    // The bonus runs from the full commonRank at rank 0 down to nothing at the last rank. With
    // 1000 words and rank 9, it is 2.0 × log(100)/log(1000) ≈ 1.33.
    if (const int rank = CommonWordRank(lower); rank >= 0)
        weight += weights_.commonRank * std::log(double(CommonWordCount()) / (rank + 1)) /
                  std::log(double(CommonWordCount()));
    return weight;
}

double TokenScorer::WordWeight(std::string_view core) const {
    if (core.empty()) return weights_.marksOnly;
    if (std::any_of(core.begin(), core.end(), IsDigit))
        return userWordsOnly_ ? weights_.restricted : IsNumberLike(core) ? weights_.number : weights_.oddNumber;
    if (!IsWordOfLetters(core)) return weights_.oddNumber;
    double weight = HasUsualCase(core) ? 0.0 : weights_.oddCase;
    const std::string lower = LowerCase(core);
    if (lower.find('-') == std::string::npos) return weight + LetterWeight(lower);
    // A hyphenated word: its least likely part.
    double least = INFINITY;
    // Using <= keeps the part after the last hyphen. Since IsWordOfLetters puts letters on both
    // sides of every hyphen, no part is empty.
    for (size_t start = 0; start <= lower.size();) {
        const size_t dash = std::min(lower.find('-', start), lower.size());
        least = std::min(least, LetterWeight(lower.substr(start, dash - start)));
        start = dash + 1;
    }
    return weight + least;
}

double TokenScorer::Finished(std::string_view token) const {
    // When patterns exist, they alone decide: matching any one gives 0, and the lexicon is not
    // consulted.
    if (!patterns_.empty()) {
        const std::string text(token);
        for (const std::regex& p : patterns_)
            if (std::regex_match(text, p)) return 0;
        return weights_.restricted;
    }
    if (!useLexicon_) return 0;
    const Parts parts = Split(token);
    double weight = WordWeight(parts.core);
    // Marks inside the before and after parts are taken as written; a core
    // with marks of its own was weighed above.
    if (parts.before.size() > 1 || parts.after.size() > 3) weight += weights_.oddMark;
    return weight;
}

double TokenScorer::WhileReading(std::string_view token) const {
    if (!useLexicon_ || !patterns_.empty()) return 0;
    const Parts parts = Split(token);
    // The letters read so far, up to the first that is not one.
    std::string_view core = parts.core;
    if (core.empty() || !IsLetter(core.front())) return 0;
    size_t n = 0;
    while (n < core.size() && (IsLetter(core[n]) || core[n] == '\'')) ++n;
    const std::string lower = LowerCase(core.substr(0, n));
    if (IsUserPrefix(lower) || (!userWordsOnly_ && lexicon_ && lexicon_->IsPrefix(lower))) return 0;
    return userWordsOnly_ ? weights_.restricted / 2 : weights_.unknownPrefix;
}

bool TokenScorer::Allows(std::string_view character) const {
    // An empty whitelist allows every character, and a space is always allowed.
    if (whitelist_.empty() || character == " ") return true;
    // The character's bytes are looked for as a substring of whitelist_.
    return whitelist_.find(character) != std::string::npos;
}

}  // namespace win::ink
