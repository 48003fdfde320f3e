/*
 * Computes CTC quantities over a run of steps. SpellingLogProbability sums all paths with the
 * forward recursion, AlignSymbols takes the single best path with Viterbi and traces it back, and
 * BestPath reads the argmax symbol per step. The first two walk the same blank-interleaved label
 * sequence and the same allowed moves.
 */
#include "platform/ink/engine/ctc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace win::ink {
namespace {

constexpr double kNever = kLogNever;
// The least probability a step gives any symbol: the network's output is
// never so sure that a reading it nearly ruled out is impossible.
constexpr double kFloor = 1e-6;

// Probabilities are floored at kFloor before the log, so no step gives -infinity.
double Log(float p) { return std::log(std::max(double(p), kFloor)); }

// The labels CTC walks through: blank, symbol, blank, symbol, ..., blank.
std::vector<int> Labels(const SymbolText& text) {
    // A text of n symbols gives 2n+1 labels: "ab" becomes blank, a, blank, b, blank.
    std::vector<int> labels{0};
    for (size_t k = 0; k < text.size(); ++k) labels.push_back(SymbolAt(text, k)), labels.push_back(0);
    return labels;
}

bool MaySkipTo(const std::vector<int>& labels, size_t s) {
    // A path may jump over a blank only into a symbol that differs from the one two labels back.
    // In "aa" the second a cannot be reached from the first without its blank, so the two stay
    // apart.
    return s >= 2 && labels[s] != 0 && labels[s] != labels[s - 2];
}

}  // namespace

double LogAdd(double a, double b) {
    if (a < b) std::swap(a, b);
    if (b <= kNever) return a;
    // With a as the larger, exp(b-a) is at most 1 and cannot overflow. This gives log(e^a + e^b).
    return a + std::log1p(std::exp(b - a));
}

double SpellingLogProbability(const StepProbabilities& steps, int from, int to, const SymbolText& text) {
    from = std::max(from, 0), to = std::min(to, steps.steps);
    // An empty run of steps spells only the empty text.
    if (to <= from) return text.empty() ? 0.0 : kNever;
    const std::vector<int> labels = Labels(text);
    const size_t n = labels.size();
    std::vector<double> alpha(n, kNever), next(n);
    // A path starts in the leading blank or in the first symbol.
    alpha[0] = Log(steps.At(from, labels[0]));
    if (n > 1) alpha[1] = Log(steps.At(from, labels[1]));
    for (int t = from + 1; t < to; ++t) {
        for (size_t s = 0; s < n; ++s) {
            double sum = alpha[s];
            if (s >= 1) sum = LogAdd(sum, alpha[s - 1]);
            if (MaySkipTo(labels, s)) sum = LogAdd(sum, alpha[s - 2]);
            // Unreachable states stay at kNever instead of growing by step logs.
            next[s] = sum <= kNever ? kNever : sum + Log(steps.At(t, labels[s]));
        }
        alpha.swap(next);
    }
    // A path ends in the trailing blank or in the last symbol.
    return n >= 2 ? LogAdd(alpha[n - 1], alpha[n - 2]) : alpha[0];
}

std::vector<std::pair<int, int>> AlignSymbols(const StepProbabilities& steps, const SymbolText& text) {
    const std::vector<int> labels = Labels(text);
    const size_t n = labels.size();
    const int T = steps.steps;
    if (T == 0 || text.empty()) return {};
    // Viterbi over the labels, remembering where each state came from.
    std::vector<double> score(n, kNever), next(n);
    // The back-pointer table holds one entry per step per label.
    std::vector<std::vector<int>> from(size_t(T), std::vector<int>(n, -1));
    score[0] = Log(steps.At(0, labels[0]));
    if (n > 1) score[1] = Log(steps.At(0, labels[1]));
    for (int t = 1; t < T; ++t) {
        for (size_t s = 0; s < n; ++s) {
            double best = score[s];
            int origin = int(s);
            if (s >= 1 && score[s - 1] > best) best = score[s - 1], origin = int(s - 1);
            if (MaySkipTo(labels, s) && score[s - 2] > best) best = score[s - 2], origin = int(s - 2);
            next[s] = best <= kNever ? kNever : best + Log(steps.At(t, labels[s]));
            from[size_t(t)][s] = origin;
        }
        score.swap(next);
    }
    // Trace back from whichever end state, last symbol or trailing blank, scores higher.
    size_t state = score[n - 1] >= score[n - 2] ? n - 1 : n - 2;
    if (score[state] <= kNever) return {};
    std::vector<std::pair<int, int>> spans(text.size(), {-1, -1});
    for (int t = T - 1; t >= 0; --t) {
        if (labels[state] != 0) {
            // Symbol k sits at label 2k+1.
            auto& span = spans[(state - 1) / 2];
            // Walking backwards, the first step met for a symbol is its last.
            if (span.second < 0) span.second = t;
            span.first = t;
        }
        if (t > 0) state = size_t(from[size_t(t)][state]);
    }
    for (const auto& span : spans)
        if (span.first < 0) return {};
    return spans;
}

SymbolText BestPath(const StepProbabilities& steps, int from, int to) {
    SymbolText text;
    int previous = 0;
    for (int t = std::max(from, 0); t < std::min(to, steps.steps); ++t) {
        const float* p = steps.Step(t);
        const int best = int(std::max_element(p, p + steps.symbols) - p);
        // The previous argmax includes blanks, so argmax a, a, blank, a reads "aa".
        if (best != 0 && best != previous) text.push_back(char(best));
        previous = best;
    }
    return text;
}

}  // namespace win::ink
