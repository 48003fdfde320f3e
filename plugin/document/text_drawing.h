// One line of text drawn into a page's content in one of the fourteen
// standard fonts, at a position, angle and size, in a colour and opacity.
#pragma once

#include <string>

#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

inline constexpr int kFontCount = 14;
// The font names shown to the user and the PDF base font names, by the
// "FontName" setting; null for any other index.
const char* FontDisplayName(ASInt32 index);
const char* FontBaseName(ASInt32 index);

class TextStamp {
public:
    TextStamp() = default;
    ~TextStamp();
    TextStamp(const TextStamp&) = delete;
    TextStamp& operator=(const TextStamp&) = delete;

    // 8-bit text in the host's script 0, kept in a host text object.
    void SetText(const std::string& text);
    std::string GetText() const;

    double fillOpacity = 1.0;
    double strokeOpacity = 1.0;
    ColorValue fillColour;
    ColorValue strokeColour;
    ASInt32 renderMode = 1;
    double angle = 45;          // degrees, counter-clockwise
    ASInt32 fontSize = 96;      // whole points
    ASInt32 fontIndex = 0;
    bool behindContent = false;
    ASFixed lineWidth = fixedOne;

private:
    ASText text_ = nullptr;
};

// Adds the stamp's text at x, y to content (held through AcquireContent; the
// caller commits). True when added, or when there is no text; false, with
// nothing added, when the host refused.
bool AddTextToPage(const TextStamp& stamp, PDDoc doc, PDEContent content, ASFixed x, ASFixed y);

// The text matrix: size s, angle a (3.14 standing for pi, as the stamp has
// always drawn): [s cos a, s sin a, -s sin a, s cos a, x, y].
ASFixedMatrix TextStampMatrix(double angle, ASInt32 size, ASFixed x, ASFixed y);

}  // namespace scribova
