/*
 * Holds the process-wide settings record and pen table as function-local statics, each created
 * with its initial values on first use. Provides pen lookup by id, setters that clamp what they
 * store, and validators that bring outside values into the preference pages' ranges. Every pen
 * function finds its row through FindPen's linear search by id.
 */
#include "plugin/settings/settings.h"

#include <algorithm>
#include <cmath>

namespace scribova {

PenTable InitialPenTable() {
    // Fields in order: id, colour, highlighter, eraser, width, opacity, mode. The four writing
    // pens start as text annotations; the highlighters, the eraser and the white pen start
    // unconverted.
    return {{
        {kBlackPen, MakeColor(8, 8, 8), false, false, 2, 1.0, kModeTextAnnotation},
        {kRedPen, MakeColor(255, 0, 0), false, false, 2, 1.0, kModeTextAnnotation},
        {kBluePen, MakeColor(0, 0, 255), false, false, 2, 1.0, kModeTextAnnotation},
        {kGreenPen, MakeColor(0, 128, 0), false, false, 2, 1.0, kModeTextAnnotation},
        {kYellowHighlighter, MakeColor(255, 255, 0), true, false, 20, 0.5, kModeDoNotConvert},
        {kMagentaHighlighter, MakeColor(255, 0, 255), true, false, 20, 0.5, kModeDoNotConvert},
        {kGreenHighlighter, MakeColor(0, 255, 45), true, false, 20, 0.5, kModeDoNotConvert},
        {kCyanHighlighter, MakeColor(0, 255, 255), true, false, 20, 0.5, kModeDoNotConvert},
        {kEraserPen, MakeColor(200, 200, 200), false, true, 20, 1.0, kModeDoNotConvert},
        {kWhitePen, MakeColor(255, 255, 255), false, false, 2, 1.0, kModeDoNotConvert},
        {kRedHighlighter, MakeColor(255, 0, 0), true, false, 20, 0.5, kModeDoNotConvert},
    }};
}

InkingSettings& Settings() {
    static InkingSettings settings;
    return settings;
}

PenTable& Pens() {
    // ResetToInitialSettings assigns through these references, so pointers returned by FindPen
    // keep pointing at the same rows.
    static PenTable pens = InitialPenTable();
    return pens;
}

void ResetToInitialSettings() {
    Settings() = InkingSettings{};
    Pens() = InitialPenTable();
}

PenRecord* FindPen(ASInt32 penId) {
    for (PenRecord& pen : Pens())
        if (pen.penId == penId) return &pen;
    return nullptr;
}

PenRecord PenOrZero(ASInt32 penId) {
    const PenRecord* pen = FindPen(penId);
    return pen != nullptr ? *pen : PenRecord{};
}

ASUns32 GetPenColor(ASInt32 penId) {
    const PenRecord* pen = FindPen(penId);
    return pen != nullptr ? pen->color : 0;
}

namespace {

// The white pen shares the writing pens' narrower width limit in ValidatedPen.
bool IsWritingPen(ASInt32 penId) { return penId == kBlackPen || penId == kRedPen || penId == kBluePen || penId == kGreenPen || penId == kWhitePen; }

PenRecord InitialPen(ASInt32 penId) {
    for (const PenRecord& pen : InitialPenTable())
        if (pen.penId == penId) return pen;
    // An id without a row falls back to width 1, opaque, not converted.
    return PenRecord{penId, 0, false, false, 1, 1.0, kModeDoNotConvert};
}

}  // namespace

PenRecord ValidatedPen(const PenRecord& pen) {
    PenRecord out = pen;
    const PenRecord initial = InitialPen(pen.penId);
    // A black pen stored with width 40 comes back as 25; a highlighter stored with width 150 comes
    // back as 100.
    out.width = std::clamp(pen.width, kMinPenWidth, IsWritingPen(pen.penId) ? kMaxWritingPenWidth : kMaxPenWidth);
    // std::clamp passes a NaN through unchanged, so a NaN is caught before clamping.
    out.opacity = std::isnan(pen.opacity) ? initial.opacity : std::clamp(pen.opacity, 0.0, 1.0);
    if (pen.mode < kModePageText || pen.mode > kModeDoNotConvert) out.mode = initial.mode;
    out.color = pen.color & 0x00FFFFFFu;
    return out;
}

void ValidateSettings(InkingSettings& settings) {
    settings.fontSize = std::clamp(settings.fontSize, kMinPreferenceFontSize, kMaxPreferenceFontSize);
    settings.fontName = std::max<ASInt32>(settings.fontName, 0);
    if (settings.textGrouping < kGroupWords || settings.textGrouping > kGroupParagraphs)
        settings.textGrouping = load_default::kTextGrouping;
    if (settings.textCase < kCaseAsRecognized || settings.textCase > kCaseTitle) settings.textCase = load_default::kTextCase;
}

bool SetPenColor(ASInt32 penId, ASUns32 color) {
    PenRecord* pen = FindPen(penId);
    if (pen == nullptr) return false;
    // Colour 0 becomes kNearestToBlack, so a pen set to black still differs from GetPenColor's
    // answer for an unknown pen.
    pen->color = color == 0 ? kNearestToBlack : color;
    return true;
}

bool SetPenWidth(ASInt32 penId, ASInt32 width) {
    PenRecord* pen = FindPen(penId);
    if (pen == nullptr) return false;
    // Clamped to 1..100 for every pen, writing pens included.
    pen->width = std::clamp(width, kMinPenWidth, kMaxPenWidth);
    return true;
}

bool SetPenMode(ASInt32 penId, ASInt32 mode) {
    PenRecord* pen = FindPen(penId);
    if (pen == nullptr) return false;
    // Stored as given, with no range check.
    pen->mode = mode;
    return true;
}

bool SetPenOpacity(ASInt32 penId, double opacity) {
    PenRecord* pen = FindPen(penId);
    if (pen == nullptr) return false;
    pen->opacity = std::clamp(opacity, 0.0, 1.0);
    return true;
}

}  // namespace scribova
