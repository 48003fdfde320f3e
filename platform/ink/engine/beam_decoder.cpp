/*
 * Reads one line of CTC step probabilities as text by prefix beam search. Each step extends every
 * kept reading by blank, by holding its last symbol, or by a new symbol, and adds the token
 * scorer's weight as each token grows and ends. Only the best `width` readings survive each step.
 * TextOf and SymbolsOf convert between symbol-index text and UTF-8 through the alphabet.
 */
#include "platform/ink/engine/beam_decoder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace win::ink {
namespace {

// One reading in the beam. Its probability is split by how its steps end, because a repeat of the
// last symbol may only extend the blank-ending part.
struct Reading {
    double blank = kLogNever;     // log-probability of the steps so far, ending in a blank
    double symbol = kLogNever;    // ... ending in the reading's last symbol
    double tokens = 0;         // the scorer's weight of the reading's tokens so far
    double Ink() const { return LogAdd(blank, symbol); }
    // The ranking score: ink log-probability plus the scorer's weight scaled by the option's
    // tokenWeight.
    double Total(double weight) const { return Ink() + weight * tokens; }
};

// The token the reading ends in (after its last space).
std::string LastToken(const SymbolText& text, const Alphabet& alphabet, int space) {
    // The token is everything after the last space, or the whole text when it has none.
    const size_t start = text.rfind(char(space));
    return TextOf(start == std::string::npos ? text : text.substr(start + 1), alphabet);
}

// The scorer's weight that reading the symbol after text adds.
double TokenStep(const SymbolText& text, int symbol, const Alphabet& alphabet, const TokenScorer& scorer, int space) {
    const std::string token = LastToken(text, alphabet, space);
    // The increments telescope: after "ab " the reading holds W(a)-W("") + W(ab)-W(a) +
    // F(ab)-W(ab), which is Finished("ab") less WhileReading of the empty token. An empty token
    // (no symbols since the last space) adds nothing.
    if (symbol == space) return token.empty() ? 0.0 : scorer.Finished(token) - scorer.WhileReading(token);
    const std::string longer = token + alphabet.symbols[size_t(symbol)];
    return scorer.WhileReading(longer) - scorer.WhileReading(token);
}

}  // namespace

std::string TextOf(const SymbolText& symbols, const Alphabet& alphabet) {
    std::string text;
    // Each byte of the symbol text indexes alphabet.symbols, and those strings are concatenated.
    for (size_t k = 0; k < symbols.size(); ++k) text += alphabet.symbols[size_t(SymbolAt(symbols, k))];
    return text;
}

SymbolText SymbolsOf(const std::string& utf8, const Alphabet& alphabet) {
    SymbolText out;
    // The UTF-8 lead byte gives the character's length: 0xE2 starts 3 bytes, 0xC3 starts 2, and
    // ASCII or a stray continuation byte is taken alone.
    for (size_t k = 0; k < utf8.size();) {
        size_t length = 1;
        const unsigned char c = static_cast<unsigned char>(utf8[k]);
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        const int symbol = alphabet.Find(utf8.substr(k, length));
        // Only indexes above 0 are kept, so the blank and characters Find does not match are
        // dropped.
        if (symbol > 0) out.push_back(char(symbol));
        k += length;
    }
    return out;
}

SymbolText DecodeLine(const StepProbabilities& steps, const Alphabet& alphabet, const TokenScorer& scorer,
                      const BeamOptions& options) {
    const int space = alphabet.Find(" ");
    std::vector<bool> allowed(size_t(steps.symbols), false);
    // Index 0, the blank, stays false, and symbols the scorer rules out are never tried.
    for (int s = 1; s < steps.symbols; ++s) allowed[size_t(s)] = scorer.Allows(alphabet.symbols[size_t(s)]);
    // The beam starts with the empty text, certain (log 1 = 0) and ending in a blank.
    std::unordered_map<SymbolText, Reading> beam{{SymbolText{}, Reading{0.0, kLogNever, 0}}};
    std::vector<std::pair<float, int>> tried;
    for (int t = 0; t < steps.steps; ++t) {
        const float* p = steps.Step(t);
        tried.clear();
        for (int s = 1; s < steps.symbols; ++s)
            if (allowed[size_t(s)] && p[s] >= options.minSymbolProbability) tried.push_back({p[s], s});
        // Only the maxSymbolsPerStep likeliest candidates are kept, to bound the beam's growth.
        if (int(tried.size()) > options.maxSymbolsPerStep) {
            std::partial_sort(tried.begin(), tried.begin() + options.maxSymbolsPerStep, tried.end(), std::greater<>());
            tried.resize(size_t(options.maxSymbolsPerStep));
        }
        // The blank's probability is floored at 1e-6, so a reading never drops to kLogNever by
        // blank alone.
        const double blankLog = std::log(std::max(p[0], 1e-6f));
        std::unordered_map<SymbolText, Reading> next;
        next.reserve(beam.size() * (tried.size() + 1));
        for (const auto& [text, reading] : beam) {
            const double ink = reading.Ink();
            // Readings that stay the same text keep their token weight, since their text is
            // unchanged.
            Reading& same = next.try_emplace(text, Reading{kLogNever, kLogNever, reading.tokens}).first->second;
            same.blank = LogAdd(same.blank, ink + blankLog);
            const int last = text.empty() ? 0 : SymbolAt(text, text.size() - 1);
            // Holding the last symbol for one more step leaves the text unchanged, so only the
            // symbol-ending part is carried.
            if (last != 0) same.symbol = LogAdd(same.symbol, reading.symbol + std::log(std::max(p[last], 1e-6f)));
            for (const auto& [probability, s] : tried) {
                // A space opens no line and never follows another.
                if (s == space && (text.empty() || last == space)) continue;
                // A repeat of the last symbol needs a blank between: "l" becomes "ll" only from
                // its blank-ending part, while "la" may come from either part.
                const double from = s == last ? reading.blank : ink;
                if (from <= kLogNever) continue;
                SymbolText longer = text;
                longer.push_back(char(s));
                auto [it, added] = next.try_emplace(std::move(longer), Reading{kLogNever, kLogNever, 0});
                // A longer text has exactly one parent, this text, so its token weight is set only
                // when it is first added.
                if (added) it->second.tokens = reading.tokens + TokenStep(text, s, alphabet, scorer, space);
                it->second.symbol = LogAdd(it->second.symbol, from + std::log(double(probability)));
            }
        }
        std::vector<std::pair<double, const SymbolText*>> ranked;
        for (const auto& [text, reading] : next) ranked.push_back({reading.Total(options.tokenWeight), &text});
        const size_t keep = std::min(ranked.size(), size_t(options.width));
        std::partial_sort(ranked.begin(), ranked.begin() + long(keep), ranked.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        std::unordered_map<SymbolText, Reading> kept;
        // The kept readings are copied out, because ranked points at keys owned by next.
        for (size_t k = 0; k < keep; ++k) kept.emplace(*ranked[k].second, next.at(*ranked[k].second));
        beam.swap(kept);
    }
    // The last token is finished by the end of the line; a trailing space is dropped.
    SymbolText best;
    double bestScore = kLogNever;
    for (const auto& [text, reading] : beam) {
        SymbolText trimmed = text;
        double score = reading.Total(options.tokenWeight);
        if (!trimmed.empty() && SymbolAt(trimmed, trimmed.size() - 1) == space) trimmed.pop_back();
        else score += options.tokenWeight * TokenStep(trimmed, space, alphabet, scorer, space);
        // Strict comparison keeps the first of equal scores.
        if (score > bestScore) bestScore = score, best = trimmed;
    }
    return best;
}

}  // namespace win::ink
