// Records and enumerations of the document interfaces: the object store
// (Cos), documents, pages and annotations (PDModel), page content (PDE),
// fonts and graphic state. Shared by host and plug-in.
#pragma once

#include "sdk/types.h"

// ---- Object store ---------------------------------------------------------

// The type of a stored object (CosObjGetType).
enum CosType : ASInt32 {
    CosNull = 0,
    CosInteger = 1,
    CosFixed = 2,     // a real number
    CosBoolean = 3,
    CosName = 4,
    CosString = 5,
    CosDict = 6,
    CosArray = 7,
    CosStream = 8,
};

// ---- Documents and pages --------------------------------------------------

// Document flags (PDDocGetFlags / PDDocSetFlags / PDDocClearFlags).
inline constexpr ASInt32 PDDocNeedsSave = 0x0001;
inline constexpr ASInt32 PDDocWasRepaired = 0x0002;
inline constexpr ASInt32 PDDocIsEncrypted = 0x0004;

// Where PDPageAddAnnot puts an annotation: after the last one.
inline constexpr ASInt32 PDAfterLastAnnot = -2;
// Where PDDocCreatePage puts a page: before the first one.
inline constexpr ASInt32 PDBeforeFirstPage = -1;

// Permission requests: the object class and the operation asked about.
enum PDPermReqObj : ASInt32 {
    PDPermReqObjDoc = 1,
    PDPermReqObjPage = 2,
    PDPermReqObjLink = 3,
    PDPermReqObjBookmark = 4,
    PDPermReqObjThumbnail = 5,
    PDPermReqObjAnnot = 6,
    PDPermReqObjForm = 7,
    PDPermReqObjSignature = 8,
};
enum PDPermReqOpr : ASInt32 {
    PDPermReqOprAll = 0,
    PDPermReqOprAny = 1,
    PDPermReqOprCreate = 2,
    PDPermReqOprDelete = 3,
    PDPermReqOprModify = 4,
    PDPermReqOprCopy = 5,
    PDPermReqOprAccessible = 6,
    PDPermReqOprSelect = 7,
    PDPermReqOprOpen = 8,
    PDPermReqOprPrintHigh = 9,
    PDPermReqOprPrintLow = 10,
    PDPermReqOprFillIn = 11,
    PDPermReqOprRotate = 12,
    PDPermReqOprImport = 13,
    PDPermReqOprExport = 14,
};
// Answers to a permission request.
enum PDPermReqStatus : ASInt32 {
    PDPermReqGranted = 0,
    PDPermReqDenied = -1,
    PDPermReqUnknownObject = -2,
    PDPermReqUnknownOperation = -3,
};

// Annotation flags.
inline constexpr ASUns32 pdAnnotInvisible = 0x01;
inline constexpr ASUns32 pdAnnotHidden = 0x02;
inline constexpr ASUns32 pdAnnotPrint = 0x04;
inline constexpr ASUns32 pdAnnotNoZoom = 0x08;
inline constexpr ASUns32 pdAnnotNoRotate = 0x10;
inline constexpr ASUns32 pdAnnotNoView = 0x20;
inline constexpr ASUns32 pdAnnotReadOnly = 0x40;
inline constexpr ASUns32 pdAnnotLock = 0x80;

// A colour: space and up to four 16.16 components.
enum PDColorSpace : ASInt16 { PDDeviceGray = 0, PDDeviceRGB = 1, PDDeviceCMYK = 2 };
struct PDColorValueRec {
    ASInt16 space = PDDeviceRGB;
    ASFixed value[4] = {0, 0, 0, 0};
};
using PDColorValue = PDColorValueRec*;

// A calendar time (PDAnnotSetDate / PDAnnotGetDate), local time.
struct ASTimeRec {
    ASInt16 year = 0;
    ASInt16 month = 0;   // 1..12
    ASInt16 date = 0;    // 1..31
    ASInt16 hour = 0;
    ASInt16 minute = 0;
    ASInt16 second = 0;
};

// ---- Page content ---------------------------------------------------------

// Kinds of page-content element (PDEObjectGetType).
enum PDEType : ASInt32 {
    kPDEUnknown = 0,
    kPDEText = 1,
    kPDEPath = 2,
    kPDEImage = 3,
    kPDEForm = 4,
    kPDEContainer = 5,    // a marked-content sequence (BDC/BMC ... EMC)
    kPDEInlineImage = 6,
    kPDEOpaque = 7,       // anything else, kept as written
};

// Where PDEContentAddElem puts an element.
inline constexpr ASInt32 kPDEBeforeFirst = -1;
inline constexpr ASInt32 kPDEAfterLast = -2;

// Path segment kinds; each is stored as a 32-bit kind followed by its
// points (two ASFixed each): move 1, line 1, curve 3, v 2, y 2, rect 2 (corner, then
// width and height), close 0.
enum PDEPathElementType : ASInt32 {
    kPDEMoveTo = 0,
    kPDELineTo = 1,
    kPDECurveTo = 2,
    kPDECurveToV = 3,
    kPDECurveToY = 4,
    kPDERect = 5,
    kPDEClosePath = 6,
};

// How a path is painted (PDEPathSetPaintOp).
inline constexpr ASUns32 kPDEInvisible = 0;
inline constexpr ASUns32 kPDEStroke = 1;
inline constexpr ASUns32 kPDEFill = 2;
inline constexpr ASUns32 kPDEEoFill = 4;

enum PDELineCap : ASInt32 { kPDEButtCap = 0, kPDERoundCap = 1, kPDESquareCap = 2 };
enum PDELineJoin : ASInt32 { kPDEMiterJoin = 0, kPDERoundJoin = 1, kPDEBevelJoin = 2 };

// A colour in page content: its space (counted by PDEColorSpaceGetNumComps)
// and its components.
struct PDEColorValueRec {
    ASFixed color[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
struct PDEColorSpecRec {
    PDEColorSpace space = nullptr;   // null: DeviceGray
    PDEColorValueRec value;
};

inline constexpr int kPDEMaxDashes = 11;
struct PDEDashRec {
    ASFixed phase = 0;
    ASInt32 count = 0;                // 0: a solid line
    ASFixed lengths[kPDEMaxDashes] = {};
};

// The graphic state of a path or text element.
struct PDEGraphicStateRec {
    PDEColorSpecRec fill;
    PDEColorSpecRec stroke;
    ASFixed lineWidth = fixedOne;
    ASFixed miterLimit = Int32ToFixed(10);
    ASFixed flatness = 0;
    ASInt32 lineCap = kPDEButtCap;
    ASInt32 lineJoin = kPDEMiterJoin;
    PDEDashRec dash;
    PDEExtGState extGState = nullptr; // null: none
};

// Text state of a text element.
struct PDETextStateRec {
    ASFixed charSpacing = 0;
    ASFixed wordSpacing = 0;
    ASFixed horizontalScale = Int32ToFixed(100);
    ASFixed leading = 0;
    ASFixed textRise = 0;
    ASInt32 renderMode = 0;   // 0 fill, 1 stroke, 2 fill+stroke, 3 invisible, ...
    ASFixed fontSize = Int32ToFixed(12);
};

// Font attributes for PDEFontCreateFromSysFont-like creation: the 14
// standard Type 1 fonts by name, WinAnsiEncoding.
struct PDEFontAttrs {
    ASAtom name = ASAtomNull;        // e.g. "Helvetica", "Times-Bold"
    ASAtom type = ASAtomNull;        // "Type1"
    ASAtom encoding = ASAtomNull;    // "WinAnsiEncoding"
};

// ---- Views ----------------------------------------------------------------

// How a page view lays out pages.
enum AVLayoutMode : ASInt32 {
    kAVLayoutSinglePage = 1,   // one page
    kAVLayoutContinuous = 2,   // pages stacked in one column
    kAVLayoutFacing = 3,       // two pages side by side: 0-1, 2-3, ...
};

// ---- Interactive forms ------------------------------------------------------

enum FormFieldKind : ASInt32 {
    kFormFieldUnknown = 0,
    kFormFieldPushButton = 1,
    kFormFieldText = 2,
    kFormFieldCheckBox = 3,
    kFormFieldRadioButton = 4,
    kFormFieldChoice = 5,
    kFormFieldSignature = 6,
};
// Field flags (/Ff) the system uses.
inline constexpr ASUns32 kFormFieldReadOnly = 0x1;

struct FormFieldInfoRec {
    ASInt32 kind = kFormFieldUnknown;   // a FormFieldKind, inherited through the field's parents
    ASUns32 flags = 0;                  // /Ff, inherited
    ASInt32 maxLen = 0;                 // /MaxLen of a text field; 0 when none
    ASBool terminal = false;            // a field without child fields
};
