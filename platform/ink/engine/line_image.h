// Draws one line of handwriting as the line recogniser reads it: turned
// level, scaled so that its small letters have one height whatever the size
// it was written at, wide gaps between words narrowed, with a round pen of a
// width in proportion to the letters, and the rounding noise of the ink's
// points smoothed away. Each stroke keeps the image columns of its points, so
// that what is read at a column can be tied back to the ink.
#pragma once

#include <vector>

#include "platform/ink/engine/ink_geometry.h"
#include "platform/ink/engine/line_finder.h"

namespace win::ink {

struct LineDrawing {
    int height = 48;             // pixels, as the recogniser wants them
    double letterPixels = 15;    // the height of the small letters
    double penToLetter = 0.13;   // pen width per small-letter height
    double maxGapToLetter = 1.6; // gaps between ink wider than this are narrowed to it
    // Horizontal squeeze: handwriting drawn narrower reads as well and the
    // network's time grows with the width.
    double widthScale = 0.65;
    int maxWidth = 4096;         // wider lines are squeezed to this
};

struct LineImage {
    int width = 0, height = 0;
    std::vector<float> ink;  // coverage 0 (paper) to 1 (ink), row by row
    // For each stroke of the line (in the line's order), the image column of
    // each of its points.
    std::vector<std::vector<float>> pointColumns;
    double letterHeight = 0;  // of the small letters, in ink units
};

LineImage DrawLine(const std::vector<EngineStroke>& strokes, const FoundLine& line, const LineDrawing& drawing);

// The band of the small letters (top and bottom, y down) of level ink: where
// most of its ink lies, measured in rows of a fortieth of the typical letter
// height.
// False when there is no ink to measure.
bool SmallLetterBand(const std::vector<InkPath>& paths, double letterHeight, double& top, double& bottom);

// The step of the grid the ink's points lie on: the greatest common
// divisor of the moves between neighbouring points (0 for ink on a fine
// grid, below minGrid).
long InkGrid(const std::vector<EngineStroke>& strokes, const std::vector<int>& which, long minGrid);

// The path with the rounding noise of closely spaced points smoothed away by
// a Gaussian of the given deviation; long straight moves keep their corners.
InkPath SmoothedPath(const InkPath& path, double sigma);

}  // namespace win::ink
