// The words of a line the decoder read, each weighed again on its own
// against the spellings it may have been: what the line recogniser reads
// from the word's steps letter by letter, and the dictionary words one
// letter away from it. Each word gets its alternates with probabilities
// (the best one is the word), and the steps it was read from.
#pragma once

#include <vector>

#include "platform/ink/engine/ctc.h"
#include "platform/ink/engine/token_scorer.h"
#include "platform/ink/recognition_engine.h"

namespace win::ink {

struct ReadWord {
    std::string text;
    std::vector<EngineAlternate> alternates;  // best first
    double confidence = 0;
    int firstStep = 0, lastStep = 0;          // the steps that spell it
};

struct WordChoiceOptions {
    double tokenWeight = 1.0;
    size_t maxAlternates = 5;
};

std::vector<ReadWord> ChooseWords(const StepProbabilities& steps, const Alphabet& alphabet, const TokenScorer& scorer,
                                  const Lexicon* lexicon, const SymbolText& line, const WordChoiceOptions& options = {});

// Spellings one letter from word (one left out, added or changed), keeping
// the case of the letter they change; for tests and the alternates.
std::vector<std::string> OneLetterAway(const std::string& word);

}  // namespace win::ink
