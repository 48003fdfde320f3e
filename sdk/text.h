// Records and procedure types of the host's text services: the word finder,
// the text selection, the document progress monitor and the batch commands
// that plug-ins offer to the host's front ends. Shared by host and plug-in.
#pragma once

#include "sdk/types.h"

// ---- Word finder ----------------------------------------------------------

// Word attribute flags (PDWordGetAttr).
inline constexpr ASUns16 WXE_HAS_TRAILING_SPACE = 0x0800;   // a space follows the word
inline constexpr ASUns16 WXE_LAST_WORD_ON_LINE = 0x8000;

// Character encoding flags (PDWordGetCharEncFlags). Each character takes two
// bytes per UTF-16 unit of its text.
inline constexpr ASUns16 WXE_CHAR_NO_TEXT = 0x40;     // no known text; the word shows U+FFFD
inline constexpr ASUns16 WXE_CHAR_MULTI_UNIT = 0x80;  // several UTF-16 units (byte length / 2)

// Reading flags for PDDocCreateWordFinderUCS.
inline constexpr ASUns16 WXE_READING_ORDER = 0x0002;

// A quadrilateral: upper-left, upper-right, lower-left, lower-right corners
// as seen along the text, in the page's user space.
inline constexpr int kQuadCorners = 4;

// ---- Text selection -------------------------------------------------------

// Called once per selected character, in reading order; return true to be
// called for the next one.
using AVTextSelectQuadProc = ASBool (*)(AVDoc doc, ASInt32 pageNum, const ASFixedPoint* quad,
                                        void* clientData);

// ---- Batch commands -------------------------------------------------------

// What the front end's "highlight" command hands to the batch command
// "Scribova:HighlightBySearch".
struct BatchHighlightRequest {
    ASSize_t size;              // sizeof(BatchHighlightRequest)
    const char* termFile;       // path of a UTF-8 term file
    ASBool matchCase;
    ASBool wholeWords;
    ASBool visiblePagesOnly;
    ASBool paletteColors;       // each term its own palette colour
    ASUns32 color;              // 0x00BBGGRR, when not paletteColors
    ASBool report;              // show the result as a note alert
    ASInt32 annotationsAdded;   // out
    char message[256];          // out: why the command failed
    char warning[256];          // out: what reading the term file noticed ("" for nothing)
    // Optional: called once per distinct term with the highlights it got,
    // the terms that got none first.
    void (*termCount)(void* clientData, const char* termUtf8, ASInt32 highlights);
    void* termCountData;
};

// What the front end's "ink2text" command hands to the batch command
// "Scribova:InkToText": pages first..last (zero-based) are converted as
// "Convert Ink To Text On All Pages" converts them.
struct BatchInkToTextRequest {
    ASSize_t size;              // sizeof(BatchInkToTextRequest)
    ASInt32 firstPage;
    ASInt32 lastPage;
    ASInt32 pagesDone;          // out: pages worked through
    ASInt32 unitsRecognized;    // out: units the recogniser reported
    ASInt32 textsPlaced;        // out: texts placed (fields, page text, annotations)
    ASBool cancelled;           // out: stopped between pages by a cancel
    char message[256];          // out: the alert the command would show, or why it failed
};

// A batch command: does its work on the document view and answers 0 on
// success, another value on failure (message filled where it has one).
using AVBatchCommandProc = ASInt32 (*)(AVDoc doc, void* request, void* clientData);
