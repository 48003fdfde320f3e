/*
 * Places recognised text on a page and removes the ink it came from. PlaceText joins a line's
 * segments and applies the text case. It first offers the text to each widget on the page through
 * FillFormFieldFromInk. If no text field takes it, the text is placed by the mode of the pen whose
 * colour matches the ink. Field filling builds the field's full name through its parents and
 * writes through SetFieldValues, which also runs a form script for XFA check boxes and radio
 * buttons. DeleteRecognizedInk removes Ink annotations and ink paths that the recognised
 * rectangles cover.
 */
#include "plugin/recognition/text_placement.h"

#include "plugin/recognition/recognition_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/win/system.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/color_value.h"
#include "plugin/document/text_drawing.h"
#include "plugin/document/text_string.h"
#include "plugin/host/calls.h"
#include "plugin/inking/eraser.h"
#include "plugin/settings/settings.h"
#include "sdk/except.h"

namespace scribova {
namespace {

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// The least OverlapRatio between the ink's area and a widget for the text to go into that field.
constexpr double kFieldOverlap = 0.2;
// An Ink annotation is removed only when its overlap with some recognised rectangle is above this.
constexpr double kInkOverlap = 0.55;
// The largest sum of red, green and blue differences at which an ink colour still matches a pen.
constexpr int kPenColourTolerance = 14;
constexpr ASUns32 kPaleYellow = 0x99FFFF;
constexpr ASFixed kNoteWidth = 18 * fixedOne;
constexpr ASFixed kNoteHeight = 20 * fixedOne;

constexpr ASUns32 kPushButtonFlag = 0x10000;
constexpr ASUns32 kRadioFlag = 0x8000;

std::wstring WideFromAnsi(const std::string& text) {
    const std::u16string units = win::ToUtf16(text, win::CP_ACP);
    return std::wstring(units.begin(), units.end());  // Windows-1252 lies inside the BMP
}



struct Origin {
    double angle = 0;
    ASFixed x = 0, y = 0, height = 0;
};

// At 0 and 180 the box's vertical extent is the text height, and at 90 and 270 its width is. Any
// other rotation gives angle 0, origin 0,0 and height 0.
Origin OriginFor(const ASFixedRect& r, ASInt32 rotation) {
    switch (rotation) {
        case 0: return {0, r.left, r.bottom, r.top - r.bottom};
        case 90: return {90, r.right, r.bottom, r.right - r.left};
        case 180: return {180, r.right, r.top, r.top - r.bottom};
        case 270: return {270, r.left, r.top, r.right - r.left};
        default: return {};
    }
}

// Compares only the low three bytes. For example, 0x0000FF and 0x0505F5 differ by 5 + 5 + 10 = 20,
// which is above the tolerance of 14.
int ChannelDistance(ASUns32 a, ASUns32 b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
}

// Highlighters and erasers are skipped, and the first pen in Pens() order within tolerance wins.
// Returns null when no pen is close.
const PenRecord* PenForColour(ASUns32 colour) {
    for (const PenRecord& pen : Pens()) {
        if (pen.isHighlighter || pen.isEraser) continue;
        if (ChannelDistance(pen.color & 0xFFFFFF, colour & 0xFFFFFF) <= kPenColourTolerance) return &pen;
    }
    return nullptr;
}

// The vector must not be empty. Gives the smallest box holding every segment, with top as the
// largest y.
ASFixedRect UnionOf(const std::vector<TEXT_SEGMENT>& segments) {
    ASFixedRect u = segments.front().rectangle;
    for (const TEXT_SEGMENT& s : segments) {
        u.left = std::min(u.left, s.rectangle.left), u.right = std::max(u.right, s.rectangle.right);
        u.top = std::max(u.top, s.rectangle.top), u.bottom = std::min(u.bottom, s.rectangle.bottom);
    }
    return u;
}

// ---- Form fields --------------------------------------------------------------

// An entry of the dictionary or of its nearest ancestor that has it.
CosObj Inherited(CosObj dict, const char* key) {
    const ASAtom parent = Atom("Parent"), name = Atom(key);
    // The depth limit of 64 stops a Parent chain that loops. A key present with a null value
    // counts as absent, and the search goes on upward.
    for (int depth = 0; dict != nullptr && CosObjGetType(dict) == CosDict && depth < 64; ++depth) {
        if (CosObj value = CosDictGet(dict, name); value != nullptr && CosObjGetType(value) != CosNull) return value;
        dict = CosDictGet(dict, parent);
    }
    return nullptr;
}

std::string StringBytes(CosObj obj) {
    if (obj == nullptr || CosObjGetType(obj) != CosString) return {};
    ASInt32 length = 0;
    const char* bytes = CosStringValue(obj, &length);
    return bytes ? std::string(bytes, size_t(std::max(0, length))) : std::string();
}

// A field's partial name as the host looks names up (UTF-8), decoded by the
// host from its "T" string, whatever encoding the file used for it
// (PDFDocEncoding, or UTF-16 with a byte-order mark); up to a zero character.
std::string FieldName(CosObj title) {
    // If the host throws while the name is read, the name becomes empty; the ASText is destroyed
    // on both paths.
    const std::string bytes = StringBytes(title);
    ASText text = ASTextFromPDText(bytes.data(), static_cast<ASInt32>(bytes.size()));
    std::u16string units;
    DURING
        for (const ASUns16* p = ASTextGetUnicode(text); p != nullptr && *p != 0; ++p) units += static_cast<char16_t>(*p);
    HANDLER
        units.clear();
    END_HANDLER
    ASTextDestroy(text);
    return win::FromUtf16(units, win::CP_UTF8);
}

struct FormFieldInfo {
    bool terminal = false;
    bool valid = false;
    ASAtom type = ASAtomNull;
    ASUns32 flags = 0;
    ASInt32 maxLength = 0;
    CosObj field = nullptr;
};

// 1 text, 2 push button, 3 check box, 4 radio button, 5 choice, 6 signature.
int FieldKind(const FormFieldInfo& info) {
    if (!info.valid) return 0;
    if (info.type == Atom("Tx")) return 1;
    if (info.type == Atom("Btn")) return (info.flags & kPushButtonFlag) ? 2 : (info.flags & kRadioFlag) ? 4 : 3;
    if (info.type == Atom("Ch")) return 5;
    if (info.type == Atom("Sig")) return 6;
    return 0;
}

CosObj FindField(PDDoc doc, const std::string& name) {
    // The lookup is tried twice, and an exception from the host counts as not found.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CosObj field = nullptr;
        DURING
            field = FormsGetFieldByName(doc, name.c_str());
        HANDLER
            field = nullptr;
        END_HANDLER
        if (field != nullptr && CosObjGetType(field) != CosNull) return field;
    }
    return nullptr;
}

// False for an invalid field or a terminal one without a type.
bool ReadFieldInfo(CosObj field, FormFieldInfo& info) {
    // Starting with type Unknown lets a non-terminal field without FT read as valid but of kind 0.
    info = {};
    info.type = Atom("Unknown");
    FormFieldInfoRec rec;
    bool read = false;
    DURING
        read = FormsGetFieldInfo(field, &rec);
    HANDLER
        read = false;
    END_HANDLER
    if (!read) return false;
    info.valid = true;
    info.terminal = rec.terminal;
    info.flags = rec.flags;
    info.maxLength = rec.maxLen;
    info.field = field;
    if (CosObj type = Inherited(field, "FT"); type != nullptr && CosObjGetType(type) == CosName)
        info.type = CosNameValue(type);
    else if (info.terminal)
        return false;
    return true;
}

// The text's bytes, cut to MaxLen, written as a PDF text string.
bool SetTextValue(CAcrobatDoc& doc, FormFieldInfo& info, const std::string& text) {
    // Read-only fields are refused here; SetFieldValues clears the flag first when it means to
    // write them anyway.
    if (!info.valid || !info.terminal || (info.flags & kFormFieldReadOnly)) return false;
    std::string value = text;
    // MaxLen cuts the ANSI bytes before conversion, so a MaxLen of 5 keeps "Hello" of "Hello
    // world".
    if (info.maxLength > 0 && value.size() > size_t(info.maxLength)) value.resize(size_t(info.maxLength));
    const std::string bytes = PdfTextString(WideFromAnsi(value));
    bool set = false;
    CosObj field = info.field;
    DURING
        // Keystroke and validation actions would judge the value by rules our
        // host cannot run; they are put aside for the change.
        CosObj actions = CosDictGet(field, Atom("AA"));
        const bool hasActions = actions != nullptr && CosObjGetType(actions) == CosDict;
        CosObj keystroke = hasActions ? CosDictGet(actions, Atom("K")) : nullptr;
        CosObj validate = hasActions ? CosDictGet(actions, Atom("V")) : nullptr;
        if (keystroke) CosDictRemove(actions, Atom("K"));
        if (validate) CosDictRemove(actions, Atom("V"));
        FormsSetFieldValue(field, CosNewString(doc.GetCosDoc(), false, bytes.data(), ASInt32(bytes.size())));
        if (keystroke) CosDictPut(actions, Atom("K"), keystroke);
        if (validate) CosDictPut(actions, Atom("V"), validate);
        set = true;
    HANDLER
        set = false;
    END_HANDLER
    if (!set) {
        DURING
            FormsFieldChangeFailed(field);
        HANDLER
        END_HANDLER
        return false;
    }
    info.valid = true;
    return true;
}

// The Forms calls exist only when the host bound its Forms table; without it no field is filled.
bool HasFormsTable() { return host::IsBound(sdk::TableId::Forms); }

}  // namespace

// ---- Placement ----------------------------------------------------------------------

bool PlaceText(CAcrobatDoc& doc, CAcrobatPage& page, const std::vector<TEXT_SEGMENT>& segments) {
    // Segments are joined with single spaces, and the first segment's rotation and colour set the
    // orientation and pen for the whole line.
    if (segments.empty()) return false;
    std::string joined;
    for (const TEXT_SEGMENT& s : segments) joined += (joined.empty() ? "" : " ") + s.text;
    const ASFixedRect area = UnionOf(segments);
    const TEXT_SEGMENT& first = segments.front();
    const Origin origin = OriginFor(area, first.rotation);
    const InkingSettings& settings = Settings();
    const std::string text = ApplyTextCase(joined, settings.textCase);

    // The first widget that takes the text ends placement, so no pen mode is used.
    for (ASInt32 i = 0, n = page.GetAnnotCount(); i < n; ++i) {
        PDAnnot annot = page.GetAnnot(i);
        if (annot == nullptr || !PDAnnotIsValid(annot)) continue;
        if (FillFormFieldFromInk(doc, area, annot, text)) return true;
    }

    const PenRecord* pen = PenForColour(first.colour);
    if (pen == nullptr) return false;
    const ColorValue inkColour = ColorValueFromWindowsColor(first.colour);
    const std::wstring contents = WideFromAnsi(text);
    switch (pen->mode) {
        case kModePageText: {
            TextStamp stamp;
            stamp.SetText(text);
            stamp.angle = origin.angle;
            stamp.fontIndex = settings.fontName;
            stamp.fillColour = inkColour;
            stamp.strokeColour = inkColour;
            stamp.fillOpacity = 1.0;
            stamp.strokeOpacity = 1.0;
            stamp.renderMode = 0;
            stamp.fontSize = RecognizedFontSize(origin.height, settings.useFixedSizeFont, settings.fontSize);
            // The page content must be acquired before the stamp is added at the rotation's
            // origin; if either step fails, the result is false.
            return page.AcquireContent() && AddTextToPage(stamp, doc.GetPDDoc(), page.Content(), origin.x, origin.y);
        }
        case kModeFreeText:
            // Typewriter text keeps the ink colour, while free-text annotations and notes are pale
            // yellow.
            return page.AddTypewriterText(L"Inking", L"", contents, inkColour, area);
        case kModeTextAnnotation:
            return page.AddFreeText(L"Inking", L"", contents, ColorValueFromWindowsColor(kPaleYellow), area);
        case kModeStickyNote:
            // The note is a fixed-size rectangle hanging down from the area's top-left corner, and
            // true is returned whatever AddNote reports.
            page.AddNote(L"Inking", L"", contents, ColorValueFromWindowsColor(kPaleYellow),
                         ASFixedRect{area.left, area.top, area.left + kNoteWidth, area.top - kNoteHeight});
            return true;
        default:
            return false;
    }
}


// Only a text (Tx) widget that meets the ink area by at least kFieldOverlap and has an inherited
// string name is filled, and it succeeds only when exactly one value is set.
bool FillFormFieldFromInk(CAcrobatDoc& doc, const ASFixedRect& rect, PDAnnot annot, const std::string& text) {
    if (!HasFormsTable()) return false;
    if (PDAnnotGetSubtype(annot) != Atom("Widget")) return false;
    ASFixedRect annotRect{};
    PDAnnotGetRect(annot, &annotRect);
    if (OverlapRatio(rect, annotRect) < kFieldOverlap) return false;
    CosObj dict = PDAnnotGetCosObj(annot);
    CosObj type = Inherited(dict, "FT");
    if (type == nullptr || CosObjGetType(type) != CosName || CosNameValue(type) != Atom("Tx")) return false;
    CosObj title = Inherited(dict, "T");
    if (title == nullptr || CosObjGetType(title) != CosString) return false;
    const std::string name = FieldName(title);
    // A widget that is a kid of its field carries no "T" itself; the field's
    // name is then the full name through its parents.
    std::string fullName = name;
    CosObj parent = CosDictGet(dict, Atom("Parent"));
    if (CosDictGet(dict, Atom("T")) != nullptr) parent = CosDictGet(dict, Atom("Parent"));
    // Prefixes each ancestor's T and a dot, so a widget named "street" under "address" gives
    // "address.street". An ancestor whose T equals the title already used is skipped, so a widget
    // that inherits its T does not repeat it.
    for (int depth = 0; parent != nullptr && CosObjGetType(parent) == CosDict && depth < 64; ++depth) {
        CosObj t = CosDictGet(parent, Atom("T"));
        if (t != nullptr && CosObjGetType(t) == CosString && CosObjGetType(title) == CosString &&
            !CosObjEqual(t, title))
            fullName = FieldName(t) + "." + fullName;
        parent = CosDictGet(parent, Atom("Parent"));
    }
    ASInt32 count = 0;
    std::map<std::string, std::string> values{{fullName, text}};
    // If the full name fails, the bare partial name is tried once, unless the two are the same.
    if (!SetFieldValues(doc, values, count, 0)) {
        if (fullName == name) return false;
        values = {{name, text}};
        count = 0;
        if (!SetFieldValues(doc, values, count, 0)) return false;
    }
    return count == 1;
}



// count is the number of values set. result turns false when any field is missing, unreadable or
// refuses its value, but the other names are still tried. readOnlyMode 1 clears the read-only flag
// around the write and then sets it again; any other mode skips read-only fields silently. A
// document that is not a form returns false with a count of 0.
bool SetFieldValues(CAcrobatDoc& doc, const std::map<std::string, std::string>& values, ASInt32& count,
                    ASInt32 readOnlyMode) {
    count = 0;
    if (!doc.IsFormDocument()) return false;
    const bool xfa = doc.HasXFAForm();
    std::map<std::string, std::string> scripted;
    bool result = true;
    DURING
        for (const auto& [name, value] : values) {
            FormFieldInfo info;
            CosObj field = FindField(doc.GetPDDoc(), name);
            if (field == nullptr || !ReadFieldInfo(field, info)) {
                result = false;
                doc.AddMessage("Cannot assign value to field [" + name + "]");
                continue;
            }
            const int kind = FieldKind(info);
            // In an XFA document, check boxes and radio buttons are collected for the form script
            // instead of being set here.
            if (xfa && (kind == 3 || kind == 4)) {
                scripted[name] = value;
                continue;
            }
            if (info.flags & kFormFieldReadOnly) {
                if (readOnlyMode != 1) continue;
                FormsSetFieldFlags(field, info.flags & ~kFormFieldReadOnly);
                info.flags &= ~kFormFieldReadOnly;
                const bool set = SetTextValue(doc, info, value);
                FormsSetFieldFlags(field, info.flags | kFormFieldReadOnly);
                if (set) ++count;
                else result = false;
                continue;
            }
            if (SetTextValue(doc, info, value)) ++count;
            else result = false;
        }
    HANDLER
        result = false;
    END_HANDLER
    if (!scripted.empty()) {
        // Scripted entries are counted as set whether or not the writes below succeed.
        count += ASInt32(scripted.size());
        // Our host has no XFA engine: the script finds no xfa object, and
        // the AcroForm value is what the fields keep.
        for (const auto& [name, value] : scripted) {
            FormFieldInfo info;
            if (CosObj field = FindField(doc.GetPDDoc(), name); field && ReadFieldInfo(field, info))
                SetTextValue(doc, info, value);
        }
        DURING
            FormsExecuteDocScript(doc.GetPDDoc(), BuildFormScript(scripted).c_str(), false);
        HANDLER
        END_HANDLER
    }
    return result;
}

// An empty list returns false without touching the page; otherwise the result is true whether or
// not anything was removed.
bool DeleteRecognizedInk(CAcrobatPage& page, const std::vector<ASFixedRect>& rects) {
    if (rects.empty()) return false;
    const ASAtom ink = Atom("Ink");
    // Walks backward so that removing annotation i does not shift the indices still to visit.
    for (ASInt32 i = page.GetAnnotCount() - 1; i >= 0; --i) {
        PDAnnot annot = page.GetAnnot(i);
        if (annot == nullptr || !PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != ink) continue;
        ASFixedRect r{};
        PDAnnotGetRect(annot, &r);
        const bool covered =
            std::any_of(rects.begin(), rects.end(), [&](const ASFixedRect& u) { return OverlapRatio(r, u) > kInkOverlap; });
        if (covered) page.RemoveAnnot(i);
    }
    // Ink paths in the page content are erased in the same rectangles, but only while the page is
    // still valid.
    if (page.IsValid()) RemoveInkPathsInRectangles(page, rects);
    return true;
}

}  // namespace scribova
