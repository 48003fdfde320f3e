// Reads a line's CTC output as text: a prefix beam search that weighs each
// token, as it is read and when it ends, by the token scorer (the lexicon,
// word priors and the restriction), so that the line's most likely text is
// found as a whole rather than symbol by symbol.
#pragma once

#include "platform/ink/engine/ctc.h"
#include "platform/ink/engine/token_scorer.h"

namespace win::ink {

struct BeamOptions {
    int width = 16;                 // readings kept after each step
    float minSymbolProbability = 1e-3f;  // symbols less likely at a step are not tried there
    int maxSymbolsPerStep = 8;
    double tokenWeight = 1.0;       // the scorer's weights times this
};

// The most likely text of the steps, as alphabet symbols.
SymbolText DecodeLine(const StepProbabilities& steps, const Alphabet& alphabet, const TokenScorer& scorer,
                      const BeamOptions& options = {});

// Symbols to UTF-8, and back (characters outside the alphabet are dropped).
std::string TextOf(const SymbolText& symbols, const Alphabet& alphabet);
SymbolText SymbolsOf(const std::string& utf8, const Alphabet& alphabet);

}  // namespace win::ink
