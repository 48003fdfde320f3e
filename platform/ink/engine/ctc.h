// The arithmetic of CTC output (per time step, a probability for the blank
// and for each symbol; a text is spelled by holding each symbol for one or
// more steps, with blanks between, before and after, and a blank between two
// equal symbols): how likely a text is over a run of steps, and which steps
// spell each of its symbols.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ink/engine/line_model.h"

namespace win::ink {

// The log of a probability that is nil, and the log of a sum of two
// probabilities given as logs.
inline constexpr double kLogNever = -1e30;
double LogAdd(double a, double b);

// A text as symbol indexes of the alphabet, one byte each (never 0, the blank).
using SymbolText = std::string;

inline int SymbolAt(const SymbolText& text, size_t k) { return static_cast<unsigned char>(text[k]); }

// Natural log of the probability that steps [from, to) spell text.
double SpellingLogProbability(const StepProbabilities& steps, int from, int to, const SymbolText& text);

// The most likely way the steps spell text: for each of its symbols, the
// first and last step that spell it. Empty when the steps cannot spell it
// (fewer steps than it needs).
std::vector<std::pair<int, int>> AlignSymbols(const StepProbabilities& steps, const SymbolText& text);

// The best path's reading: the most likely symbol at each step, repeats
// merged and blanks dropped.
SymbolText BestPath(const StepProbabilities& steps, int from, int to);

}  // namespace win::ink
