/*
 * Gives each stroke of a line to one of the words read from it and folds words that got no stroke
 * into a neighbour. Each stroke's point columns vote, through NearestWord, for the word whose
 * column range is closest, and the word with most votes owns the stroke. Words are then walked
 * left to right: an inkless one is joined into the previous inked word, or held until the first
 * inked word and joined before it, through JoinText.
 */
#include "platform/ink/engine/word_strokes.h"

#include <algorithm>
#include <cmath>

namespace win::ink {
namespace {

// Distance is zero inside [left, right] and the gap to the nearer edge outside; a tie keeps the
// earlier word.
size_t NearestWord(const std::vector<PlacedWord>& words, double column) {
    size_t best = 0;
    double bestDistance = INFINITY;
    for (size_t k = 0; k < words.size(); ++k) {
        const double d = column < words[k].left ? words[k].left - column
                         : column > words[k].right ? column - words[k].right
                                                   : 0;
        if (d < bestDistance) bestDistance = d, best = k;
    }
    return best;
}

// Joins the text (and alternates' first choice) of an inkless word to a
// neighbour's.
void JoinText(EngineWord& into, const EngineWord& from, bool after) {
    into.text = after ? into.text + " " + from.text : from.text + " " + into.text;
    // The alternates collapse to the joined text alone, with the product of both confidences: 0.9
    // and 0.8 give 0.72.
    into.alternates = {{into.text, into.confidence * from.confidence}};
    into.confidence = into.alternates.front().probability;
}

}  // namespace

std::vector<EngineWord> TieWordsToStrokes(std::vector<PlacedWord> words, const std::vector<int>& strokes,
                                          const std::vector<std::vector<float>>& pointColumns) {
    if (words.empty()) return {};
    std::vector<std::vector<int>> owned(words.size());
    // Strokes without a column list are skipped. A stroke with no points has no votes and goes to
    // the first word, since max_element returns the first of equal counts; this also settles tied
    // votes toward the earlier word.
    for (size_t n = 0; n < strokes.size() && n < pointColumns.size(); ++n) {
        std::vector<size_t> votes(words.size(), 0);
        for (float column : pointColumns[n]) ++votes[NearestWord(words, column)];
        const size_t owner = size_t(std::max_element(votes.begin(), votes.end()) - votes.begin());
        owned[owner].push_back(strokes[n]);
    }
    std::vector<EngineWord> out;
    std::vector<EngineWord> pending;  // inkless words before the first word with ink
    for (size_t k = 0; k < words.size(); ++k) {
        EngineWord& word = words[k].word;
        if (owned[k].empty()) {
            if (!out.empty()) JoinText(out.back(), word, true);
            else pending.push_back(std::move(word));
            continue;
        }
        word.strokes = std::move(owned[k]);
        std::sort(word.strokes.begin(), word.strokes.end());
        // pending is walked from its last word back and each is put in front, so pending [A, B]
        // before W gives "A B W".
        for (auto p = pending.rbegin(); p != pending.rend(); ++p) JoinText(word, *p, false);
        pending.clear();
        out.push_back(std::move(word));
    }
    // If no word owns a stroke, the pending words are dropped and the result is empty.
    return out;
}

}  // namespace win::ink
