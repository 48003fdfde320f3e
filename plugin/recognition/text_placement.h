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

// Intersection over the smaller area; 0 apart (touching counts as meeting),
// 1 when either rectangle is degenerate.
double OverlapRatio(const ASFixedRect& a, const ASFixedRect& b);

// Text case modes of the "TextCase" setting, on 8-bit ANSI text.
std::string ApplyTextCase(const std::string& text, ASInt32 textCase);

// The font size for recognised ink of height h (16.16) under the settings.
ASInt32 RecognizedFontSize(ASFixed height, bool fixedSize, ASInt32 fontSize);

bool PlaceRecognizedText(CAcrobatDoc& doc, CAcrobatPage& page, const std::vector<TEXT_SEGMENT>& segments);
// The same, answering whether the text went anywhere (false when no field
// took it and no pen has the ink's colour or the pen converts to nothing).
bool PlaceText(CAcrobatDoc& doc, CAcrobatPage& page, const std::vector<TEXT_SEGMENT>& segments);
bool FillFormFieldFromInk(CAcrobatDoc& doc, const ASFixedRect& rect, PDAnnot annot, const std::string& text);
// readOnlyMode 0 leaves read-only fields alone, 1 unlocks them for the change.
bool SetFieldValues(CAcrobatDoc& doc, const std::map<std::string, std::string>& values, ASInt32& count,
                    ASInt32 readOnlyMode);
bool DeleteRecognizedInk(CAcrobatPage& page, const std::vector<ASFixedRect>& rects);

// A field's name from the bytes of its "T" string: UTF-16 (with a byte-order
// mark) decoded, otherwise the bytes up to the first zero byte.
std::string FieldNameFromBytes(const std::string& bytes);
// The script that sets check boxes and radio buttons of an XFA form by name.
std::string BuildFormScript(const std::map<std::string, std::string>& values);
// text as the inside of a double-quoted script string literal.
std::string EscapeScriptString(const std::string& text);

}  // namespace scribova
