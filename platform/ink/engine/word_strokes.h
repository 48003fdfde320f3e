// Ties the words read from a line to the strokes that make them up: each
// stroke goes to the word whose columns hold most of its points (a point
// between words counts for the nearest), and a word no stroke chose is
// joined to its neighbour, so that every word has ink and all ink has a
// word. Deleting a word's strokes then deletes exactly the ink it was read
// from.
#pragma once

#include <vector>

#include "platform/ink/recognition_engine.h"

namespace win::ink {

// A word and the image columns it was read from.
struct PlacedWord {
    EngineWord word;  // strokes left empty
    double left = 0, right = 0;
};

// strokes: the line's strokes (indexes into the page), pointColumns: for
// each of them, the columns of its points.
std::vector<EngineWord> TieWordsToStrokes(std::vector<PlacedWord> words, const std::vector<int>& strokes,
                                          const std::vector<std::vector<float>>& pointColumns);

}  // namespace win::ink
