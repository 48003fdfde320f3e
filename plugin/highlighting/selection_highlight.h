// Highlighting of the text the user selected: one Highlight annotation for
// every run of selected text on a line.
#pragma once

#include <vector>

#include "sdk/types.h"

namespace scribova::highlighting {

// One selected run as the host reports it: page and quad corners.
struct CPageTextSelection {
    ASInt32 page = 0;
    ASFixedPoint topLeft, topRight, bottomLeft, bottomRight;
};

// Joins consecutive runs of one page that share their top and bottom edges
// (a horizontal line) or their left and right edges (a quarter-turned line),
// exactly, keeping the first run's left corners and the last one's right.
void MergeAdjacentQuads(std::vector<CPageTextSelection>& runs);

}  // namespace scribova::highlighting
