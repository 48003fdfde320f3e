// The plug-in's preferences: the settings record and the pen table. Both are
// process-wide, written on the host's UI thread only (at start-up and by the
// modal preferences sheet) and read everywhere, including, without a lock,
// by the ink collector's event thread.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace scribova {

// Ink output forms a pen's ink takes when converted to text.
enum PenTextMode : ASInt32 {
    kModePageText = 0,
    kModeFreeText = 1,
    kModeTextAnnotation = 2,
    kModeStickyNote = 3,
    kModeDoNotConvert = 4,
};

// Pen ids, carried as client data by the toolbar buttons and menu items.
enum PenId : ASInt32 {
    kBlackPen = 0,
    kRedPen = 1,
    kBluePen = 2,
    kGreenPen = 3,
    kYellowHighlighter = 4,
    kMagentaHighlighter = 5,
    kGreenHighlighter = 6,
    kCyanHighlighter = 7,
    kEraserPen = 8,
    kWhitePen = 9,
    kRedHighlighter = 10,
};

// Text grouping of recognised ink.
enum TextGrouping : ASInt32 { kGroupWords = 0, kGroupLines = 1, kGroupParagraphs = 2 };
// Case applied to recognised text.
enum TextCase : ASInt32 { kCaseAsRecognized = 0, kCaseLower = 1, kCaseUpper = 2, kCaseTitle = 3 };

// Field names follow the settings file's keys.
struct InkingSettings {
    bool useHighlightAnnots = true;
    bool deleteInk = true;
    bool useFixedSizeFont = false;
    ASInt32 fontSize = 10;
    ASInt32 fontName = 0;
    ASInt32 textGrouping = kGroupLines;
    ASInt32 textCase = kCaseTitle;
    std::string factoid = "DEFAULT";
    bool useInkPooling = true;
    bool saveLinesAsPath = false;
    std::vector<std::string> wordList;
    // Set by the administrator's registry lock; never stored.
    bool outputTypeLocked = false;
};

// What a stored "Inking" cabinet gives for a key it lacks; three differ from
// the initial values (a first run uses those).
namespace load_default {
inline constexpr bool kUseHighlightAnnots = true;
inline constexpr bool kDeleteInk = true;
inline constexpr bool kUseFixedSizeFont = false;
inline constexpr ASInt32 kFontSize = 12;
inline constexpr ASInt32 kFontName = 0;
inline constexpr ASInt32 kTextGrouping = kGroupLines;
inline constexpr ASInt32 kTextCase = kCaseAsRecognized;
inline constexpr const char* kFactoid = "DEFAULT";
inline constexpr bool kUseInkPooling = false;
inline constexpr bool kSaveLinesAsPath = false;
}  // namespace load_default

struct PenRecord {
    ASInt32 penId = 0;
    ASUns32 color = 0;           // 0x00BBGGRR
    bool isHighlighter = false;
    bool isEraser = false;
    ASInt32 width = 0;           // screen pixels
    double opacity = 0.0;        // 1.0 opaque; stored under the key "Transparency"
    ASInt32 mode = 0;            // PenTextMode
};

inline constexpr int kPenCount = 11;
using PenTable = std::array<PenRecord, kPenCount>;

inline constexpr ASInt32 kMinPenWidth = 1;
inline constexpr ASInt32 kMaxPenWidth = 100;
// Colour 0 is what GetPenColor answers for an unknown pen, so a real black
// is kept one step above it.
inline constexpr ASUns32 kNearestToBlack = 0x00010101;

constexpr ASUns32 MakeColor(ASUns8 r, ASUns8 g, ASUns8 b) {
    return static_cast<ASUns32>(r) | (static_cast<ASUns32>(g) << 8) | (static_cast<ASUns32>(b) << 16);
}

InkingSettings& Settings();
PenTable& Pens();

// The first row with this pen id, searching from the first row; null when
// no row has it.
PenRecord* FindPen(ASInt32 penId);
// A copy of the pen's record, or an all-zero record for an unknown id.
PenRecord PenOrZero(ASInt32 penId);

ASUns32 GetPenColor(ASInt32 penId);
// Each setter returns false, changing nothing, for an unknown pen id.
bool SetPenColor(ASInt32 penId, ASUns32 color);
bool SetPenWidth(ASInt32 penId, ASInt32 width);
bool SetPenMode(ASInt32 penId, ASInt32 mode);
bool SetPenOpacity(ASInt32 penId, double opacity);

// Ranges the preference pages allow; values read from the settings file (or
// set by any other outside source) are brought into them before use.
inline constexpr ASInt32 kMaxWritingPenWidth = 25;   // writing pens and the white pen
inline constexpr ASInt32 kMinPreferenceFontSize = 2;
inline constexpr ASInt32 kMaxPreferenceFontSize = 200;

// A pen record brought into the ranges the preference pages allow: width
// between 1 and 25 for a writing pen and 1 and 100 for the others, opacity
// between 0 and 1 (not a number: the pen's initial opacity), a known text
// output mode (else the pen's initial one), a colour of 24 bits.
PenRecord ValidatedPen(const PenRecord& pen);
// The same for the settings record: font size 2 to 200, known text grouping
// and case (else the load defaults), a font index not below 0.
void ValidateSettings(InkingSettings& settings);

// Puts both structures back to the values they hold when the library loads.
void ResetToInitialSettings();
PenTable InitialPenTable();

}  // namespace scribova
