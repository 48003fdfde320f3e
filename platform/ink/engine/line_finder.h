// Finds the lines of handwriting in a page of strokes, whatever their slope:
// each line's middle is fitted as a straight line through the middles of its
// letter strokes, so that a line written at a slant stays one line and two
// lines written close together stay two. Writing of different sizes on one
// page, a few words written small above a line, and lines of a single word
// each become lines of their own. Ink in pieces (a letter drawn in several
// short strokes, the pen lifted inside a word) is sized by its ink rather
// than by its strokes, so its pieces stay on their line. Dots, commas and
// dashes join the line they belong to afterwards.
#pragma once

#include <vector>

#include "platform/ink/engine/ink_geometry.h"

namespace win::ink {

struct FoundLine {
    std::vector<int> strokes;  // indexes into the boxes given, ascending
    // The line's middle: y = middle + slope * x, in ink units (y down, so
    // writing that rises to the right has a negative slope), fitted through
    // the points of its strokes.
    double middle = 0, slope = 0;
    // The height of its letters: the median height of its letter strokes,
    // or for ink in pieces, the height of its ink across the middle line.
    double letterHeight = 0;
};

// The lines of the strokes (those whose indexes are in which; boxes holds
// every stroke's bounds), top to bottom.
std::vector<FoundLine> FindLines(const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                                 const std::vector<int>& which);

}  // namespace win::ink
