// The host's text services over its documents: page word lists for the word
// finder, the text selection of each document view, and the document
// progress monitor with its cancel test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hostapp/text/page_text.h"
#include "sdk/types.h"

struct PDWordFinderRec_ {
    PDDoc doc = nullptr;
    ASInt32 page = -1;                 // the page whose list is held, or -1
    hostapp::text::PageText words;
};

namespace hostapp::text {

// The words of page pageNum of a document. Raises pdErrBadPageNumber for a
// page that does not exist, or a host error when MuPDF fails.
PageText LoadPageText(PDDoc doc, ASInt32 pageNum);

// ---- Selection ---------------------------------------------------------------

struct SelectedChar {
    ASInt32 page = 0;
    Quad quad{};   // the character stretched to its line's height, user space
};
struct TextSelection {
    std::vector<SelectedChar> chars;
};

// The selection of a document view, or null when it has none.
const TextSelection* SelectionOf(AVDoc view);
void SetSelection(AVDoc view, TextSelection selection);
// True when there was a selection to clear.
bool ClearSelection(AVDoc view);

// Selects what a drag over the rectangle (user space of the page) selects:
// every character in reading order from the first whose centre lies in the
// rectangle to the last that does. Answers the number of characters (0
// leaves the view without a selection).
size_t SelectByRect(AVDoc view, PDDoc doc, ASInt32 page, double x0, double y0, double x1, double y1);
// Selects what a pointer dragged from a to b (user space of the page)
// selects: every character in reading order from the one whose centre lies
// nearest a to the one nearest b, whichever comes first. Answers the number
// of characters (0: the page has no text, and the view has no selection).
size_t SelectByDrag(AVDoc view, PDDoc doc, ASInt32 page, double ax, double ay, double bx, double by);
// Selects the occurrence-th (1-based) occurrence of phrase in the document's
// text, where the end of a line or page reads as one space and letter case
// counts. Answers the number of characters selected, 0 when not found.
size_t SelectByPhrase(AVDoc view, PDDoc doc, const std::u16string& phrase, int occurrence);

// ---- Progress and cancel -------------------------------------------------

struct ProgressState {
    bool active = false;
    ASInt32 duration = 0;
    ASInt32 value = 0;
    std::string text;
    bool cancelled = false;   // the operation ended after a cancel request
};
const ProgressState& Progress();
void BeginProgress();
void EndProgress();
void SetProgressDuration(ASInt32 duration);
void SetProgressValue(ASInt32 value);
void SetProgressText(const std::string& text);

// A front end that shows progress elsewhere than on the terminal (the
// browser) is told of every change, on the thread doing the work.
using ProgressObserver = std::function<void(const ProgressState&)>;
void SetProgressObserver(ProgressObserver observer);

// Whether the user asked to cancel (Ctrl-C while an operation with progress
// runs). Cleared when the next operation begins.
bool CancelRequested();
void RequestCancel();
// Interrupts the next operation with progress exactly as Ctrl-C does (the
// same signal through the same handler) once its progress value reaches
// value, so that a script can cancel at a known point. Negative: disarmed.
void InterruptAtProgress(ASInt32 value);

}  // namespace hostapp::text
