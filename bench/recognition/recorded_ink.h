// Handwriting recorded through the browser front end with the mouse, a pen
// or a finger (tests/fixtures/recorded_ink, made by record_ink.mjs): each
// file's ink read as the plug-in gathers it for ink to text (every Ink
// annotation one stroke, the points of its InkList joined; dots saved as
// Circle annotations are not ink to it), with what was written beside it.
#pragma once

#include <string>
#include <vector>

#include "hostapp/handwriting/handwriting.h"

namespace bench {

struct RecordedPage {
    std::string name;  // the file's name without ".pdf", as "pen-script"
    std::string kind;  // what wrote it: the name up to its first '-'
    std::vector<hostapp::HandStroke> strokes;  // first page, in page points (y up), in the file's order
    std::string text;  // the lines of NAME.txt, one space between them
};

// Every NAME.pdf in dir that has a NAME.txt beside it, by name. Exits with
// a message when dir holds none or a file cannot be read.
std::vector<RecordedPage> ReadRecordedPages(const std::string& dir);

}  // namespace bench
