// What recognised handwriting becomes: the value of a text field under the
// ink, or, by the output mode of the pen whose colour the ink has, page text,
// a typewriter or plain FreeText annotation, a note, or nothing. Also the
// removal of recognised ink.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace scribova {

class CAcrobatDoc;
class CAcrobatPage;

// One recognised unit.
struct TEXT_SEGMENT {
    std::string text;        // 8-bit text in the ANSI code page
    ASFixedRect rectangle{}; // page space
    ASUns32 colour = 0;      // 0x00BBGGRR of the unit's first stroke
    ASInt32 spare = -1;
    ASInt32 rotation = 0;    // page rotation in degrees
};

// Places the recognised units as one text, answering whether it went anywhere
// (false when no field took it and no pen has the ink's colour or the pen
// converts to nothing).
bool PlaceText(CAcrobatDoc& doc, CAcrobatPage& page, const std::vector<TEXT_SEGMENT>& segments);
bool FillFormFieldFromInk(CAcrobatDoc& doc, const ASFixedRect& rect, PDAnnot annot, const std::string& text);
// readOnlyMode 0 leaves read-only fields alone, 1 unlocks them for the change.
bool SetFieldValues(CAcrobatDoc& doc, const std::map<std::string, std::string>& values, ASInt32& count,
                    ASInt32 readOnlyMode);
bool DeleteRecognizedInk(CAcrobatPage& page, const std::vector<ASFixedRect>& rects);

}  // namespace scribova
