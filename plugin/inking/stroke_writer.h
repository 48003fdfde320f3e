// Writing one stroke of page points onto an acquired page, in the form the
// settings choose: Highlight annotations, tagged line graphics, or an Ink
// annotation (a Circle dot for a single opaque point).
#pragma once

#include <vector>

#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

class CAcrobatPage;

// True when the chosen writer put something on the page.
bool WriteStrokeToPage(CAcrobatPage& page, const ColorValue& colour, double width,
                       const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity);

// One Highlight annotation per straight run of the stroke.
bool WriteHighlights(CAcrobatPage& page, const ColorValue& colour, double width,
                     const std::vector<ASFixedPoint>& points);

// An Ink annotation titled "Ink" carrying the pen id ("UndoTag") and the
// opacity ("CA"), or a Circle dot for one point of an opaque pen.
bool WriteInkAnnotation(CAcrobatPage& page, const ColorValue& colour, double width,
                        const std::vector<ASFixedPoint>& points, ASInt32 penId, double opacity);

// The user-space length of pixels of the page view at its zoom and rotation.
double PixelsToUserSpace(AVPageView view, ASInt32 pixels);

}  // namespace scribova
