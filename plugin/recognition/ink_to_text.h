// Ink to text: the plug-in's own ink on a page (Ink annotations with a pen
// behind their "UndoTag", paths in pen-ink containers) is recognised and each
// recognised word or line is placed as text (text_placement.h).
#pragma once

#include <string>
#include <vector>

#include "platform/ink/recognition.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

// Page results of ConvertInkToText.
enum ConvertResult : ASInt32 {
    kConvertDone = 0,             // processed, also when nothing was recognised
    kConvertNoInk = 1,            // no ink that can be converted
    kConvertFailed = 3,           // no document or page, or the division failed
    kConvertNoRecognizer = 4,     // the recogniser, word list or divider would not start
    kConvertNoInkObject = 5,      // the recognition ink or its strokes could not be made
};

// What a page gave: the units the division reported, and the strokes offered
// to the recogniser that no placed text came from (ink that was not read,
// or that a failing recogniser never read).
struct ConvertCounts {
    ASInt32 units = 0;
    ASInt32 unconverted = 0;
    ASInt32 placed = 0;  // texts that went into a field, the page or an annotation
};

ConvertResult ConvertInkToText(CAcrobatDoc& doc, ASInt32 pageNumber, ConvertCounts& counts);

// Runs the conversion over pages first..last of the document, with the
// host's progress bar when asked and the host's cancel test between pages.
struct ConvertRun {
    ConvertCounts totals;
    ConvertResult lastResult = kConvertDone;
    ASInt32 pagesDone = 0;
    bool cancelled = false;
};
ConvertRun ConvertPages(CAcrobatDoc& doc, ASInt32 first, ASInt32 last, bool showProgress);
// The note alert after a run, or null for none.
const char* ConvertAlert(const ConvertRun& run);

// Offers "Scribova:InkToText" to the host's front ends (BatchInkToTextRequest).
void RegisterInkToTextBatchCommand();

// Adds one stroke of page points to the recognition ink; false for a pen
// that is unknown, a highlighter or set to "Do Not Convert". size is the
// larger side of the stroke's bounding box in ink units.
bool AddInkStroke(win::IInkDisp* ink, win::IInkStrokes* strokes, ASInt32 penId, const ColorValue& colour,
                  const std::vector<ASFixedPoint>& points, ASInt32 scale, const ASFixedRect& cropBox, win::LONG& size);

}  // namespace scribova
