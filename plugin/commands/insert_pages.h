// Inserting a fresh page to write on after the first page in view: blank,
// ruled notebook, yellow or green ruled, or grid.
#pragma once

#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

class CAcrobatDoc;

// How a ruled page looks. Colours are red, green, blue bytes; lengths are
// user-space units.
struct RuledPageStyle {
    double lineWidth;
    ASUns32 background;       // 0x00BBGGRR, used when fillBackground
    ASUns32 lineColour;
    ASUns32 marginColour;
    bool fillBackground;
    bool drawLines;
    bool drawVerticalLines;
    double spacing;
};

inline constexpr double kMarginLineOffset = 100.0;

RuledPageStyle NotebookStyle();
RuledPageStyle YellowStyle();
RuledPageStyle GreenStyle();
RuledPageStyle GridStyle();

// Creates a page after page afterPage with box as its media box, then draws
// its background and ruling, each line a container of its own tagged
// "Line". False when the page could not be made.
bool InsertRuledPage(const CAcrobatDoc& doc, ASInt32 afterPage, const ASFixedRect& box, const RuledPageStyle& style);

}  // namespace scribova
