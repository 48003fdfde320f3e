/*
 * Re-reads each space-separated word of a decoded line on its own. ChooseWords splits the line's
 * symbols at the alphabet's space and finds each word's steps through AlignSymbols. Candidates
 * gathers the spellings to weigh: the token, the best-path reading of those steps, and, when the
 * scorer uses a lexicon, spellings from OneLetterAway that the lexicon or user words know, cased
 * by WithCaseOf. Each candidate is scored by its spelling log-probability over the steps plus the
 * weighted scorer score, and the scores become probabilities relative to the best.
 */
#include "platform/ink/engine/word_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ink/engine/beam_decoder.h"

namespace win::ink {
namespace {

// Gives candidate (lower case) the case of the word it replaces: all
// capitals, a capital first, or lower case.
std::string WithCaseOf(const std::string& candidate, const std::string& original) {
    // Only letters are checked, so "U.S." counts as all capitals; a one-character original never
    // does, so "I" turns "in" into "In", not "IN".
    const bool allUpper = original.size() > 1 && std::all_of(original.begin(), original.end(), [](char c) {
                              return !std::isalpha(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c));
                          });
    std::string out = candidate;
    if (allUpper) {
        for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    } else if (!out.empty() && !original.empty() && std::isupper(static_cast<unsigned char>(original.front()))) {
        out.front() = char(std::toupper(static_cast<unsigned char>(out.front())));
    }
    return out;
}

struct Scored {
    std::string text;
    double score = 0;
};

// The candidates for one token: itself, the recogniser's own letter-by-letter
// reading of its steps, dictionary and user words one letter from it, and
// when only the user's words may be read, each of them.
std::vector<std::string> Candidates(const std::string& token, const std::string& plain, const TokenScorer& scorer,
                                    const Lexicon* lexicon) {
    // The token itself comes first, so it is scored even when nothing else is added; repeats, such
    // as a plain reading equal to the token, are dropped later by ChooseWords.
    std::vector<std::string> out{token};
    if (!plain.empty()) out.push_back(plain);
    if (!scorer.UsesLexicon()) return out;
    // Candidates replace only the core and keep the parts before and after it unchanged.
    const TokenScorer::Parts parts = TokenScorer::Split(token);
    const std::string core(parts.core);
    auto add = [&](const std::string& lower) {
        out.push_back(std::string(parts.before) + WithCaseOf(lower, core) + std::string(parts.after));
    };
    // Every user word becomes a candidate here, before the core is checked, so even a token
    // holding digits can be read as one of them.
    if (scorer.UserWordsOnly())
        for (const std::string& w : scorer.UserWords()) add(w);
    // Cores shorter than two characters or holding any non-letter get no one-letter neighbours.
    if (core.size() < 2 || !std::all_of(core.begin(), core.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return out;
    const std::vector<std::string>& user = scorer.UserWords();
    for (const std::string& spelling : OneLetterAway(LowerCase(core))) {
        // The user words are found by binary search, so UserWords must be sorted; a null lexicon
        // leaves only the user words to match.
        if ((lexicon && lexicon->Tier(spelling) != WordTier::Unknown) || std::binary_search(user.begin(), user.end(), spelling))
            add(spelling);
    }
    return out;
}

}  // namespace

// For n characters this yields n deletions, 26(n+1) insertions and up to 26n substitutions, all
// with lower-case a to z, before repeats are merged: inserting 'a' at 0 or 1 in "at" both give
// "aat".
std::vector<std::string> OneLetterAway(const std::string& word) {
    std::vector<std::string> out;
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size()) out.push_back(word.substr(0, i) + word.substr(i + 1));
        for (char c = 'a'; c <= 'z'; ++c) {
            out.push_back(word.substr(0, i) + c + word.substr(i));
            if (i < word.size() && c != word[i]) out.push_back(word.substr(0, i) + c + word.substr(i + 1));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::erase(out, word);
    // The empty string can only come from deleting the single letter of a one-letter word.
    std::erase(out, std::string());
    return out;
}

std::vector<ReadWord> ChooseWords(const StepProbabilities& steps, const Alphabet& alphabet, const TokenScorer& scorer,
                                  const Lexicon* lexicon, const SymbolText& line, const WordChoiceOptions& options) {
    std::vector<ReadWord> words;
    if (line.empty()) return words;
    const int space = alphabet.Find(" ");
    // spans holds each symbol's first and last step; it is empty when the steps cannot be aligned
    // to the line.
    const std::vector<std::pair<int, int>> spans = AlignSymbols(steps, line);
    // Tokens as [first, end) symbol ranges.
    std::vector<std::pair<size_t, size_t>> tokens;
    // Runs of spaces give no empty tokens, since a token is kept only when it holds a symbol;
    // start = end + 1 steps over the space.
    for (size_t start = 0; start < line.size();) {
        size_t end = start;
        while (end < line.size() && SymbolAt(line, end) != space) ++end;
        if (end > start) tokens.push_back({start, end});
        start = end + 1;
    }
    for (size_t k = 0; k < tokens.size(); ++k) {
        const auto [first, end] = tokens[k];
        ReadWord word;
        const std::string token = TextOf(line.substr(first, end - first), alphabet);
        if (spans.empty()) {
            // The steps cannot spell the line (too few): the tokens share them out.
            word.firstStep = int(first * size_t(steps.steps) / line.size());
            word.lastStep = std::max(word.firstStep, int(end * size_t(steps.steps) / line.size()) - 1);
            word.text = token;
            word.alternates = {{token, 1.0}};
            word.confidence = 1.0;
            words.push_back(std::move(word));
            continue;
        }
        word.firstStep = spans[first].first;
        word.lastStep = spans[end - 1].second;
        // The steps between the spaces around the token.
        const int from = first == 0 ? 0 : spans[first - 1].second + 1;
        const int to = end >= line.size() ? steps.steps : spans[end].first;
        const std::string plain = TextOf(BestPath(steps, from, to), alphabet);
        std::vector<Scored> scored;
        for (const std::string& candidate : Candidates(token, plain, scorer, lexicon)) {
            // The first copy of a repeated candidate is kept; candidates the alphabet cannot write
            // are skipped.
            if (std::any_of(scored.begin(), scored.end(), [&](const Scored& s) { return s.text == candidate; })) continue;
            const SymbolText symbols = SymbolsOf(candidate, alphabet);
            if (symbols.empty()) continue;
            scored.push_back({candidate, SpellingLogProbability(steps, from, to, symbols) +
                                             options.tokenWeight * scorer.Finished(candidate)});
        }
        // Higher scores first; the sort is not stable, so tied candidates may come in either
        // order.
        std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
        double total = 0;
        // Scores are exponentiated relative to the best, which keeps exp from underflowing; the
        // total covers every candidate, so the kept alternates may sum to less than 1. Example:
        // scores -2 and -3 give 1 and 0.368, total 1.368, probabilities 0.731 and 0.269.
        for (const Scored& s : scored) total += std::exp(s.score - scored.front().score);
        for (size_t n = 0; n < scored.size() && n < options.maxAlternates; ++n)
            word.alternates.push_back({scored[n].text, std::exp(scored[n].score - scored.front().score) / total});
        word.text = word.alternates.front().text;
        word.confidence = word.alternates.front().probability;
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace win::ink
