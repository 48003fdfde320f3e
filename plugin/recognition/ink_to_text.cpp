/*
 * Turns the ink on a page into text: every Ink annotation and every path in containers tagged with
 * the pen-ink tag becomes a stroke in one recognition ink object, held with its running counts in
 * a Gathered record. A recogniser context built from the settings' factoid and word list drives a
 * divider, whose units, grouped as the settings ask, become TEXT_SEGMENTs placed on the page; the
 * ink of recognised units may then be deleted. ConvertPages runs this page by page with optional
 * progress and cancel, and ConvertAlert picks the message for the run's totals. Both menu commands
 * and the registered batch command go through ConvertPages.
 */
#include "plugin/recognition/ink_to_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>

#include "platform/com/variant.h"
#include "platform/win/system.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/progress.h"
#include "plugin/host/calls.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/inking/path_objects.h"
#include "plugin/recognition/recognition_commands.h"
#include "plugin/recognition/recognition_values.h"
#include "plugin/recognition/text_placement.h"
#include "plugin/settings/settings.h"
#include "plugin/host/binding.h"
#include "sdk/except.h"
#include "sdk/text.h"

namespace scribova {
namespace {

using win::ComPtr;
using win::LONG;


ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// ---- Gathering the page's ink ----------------------------------------------------

struct Gathered {
    ComPtr<win::IInkDisp> ink;
    ComPtr<win::IInkStrokes> strokes;
    ASFixedRect cropBox{};
    LONG strokeCount = 0;
    std::int64_t sizeSum = 0;
};

// Empty point lists are dropped before AddInkStroke, and only strokes it accepts are counted. A
// stroke whose size could not be measured still counts, with size 0.
void AddGathered(Gathered& g, ASInt32 penId, const ColorValue& colour, const std::vector<ASFixedPoint>& points) {
    LONG size = 0;
    if (points.empty()) return;
    if (AddInkStroke(g.ink.Get(), g.strokes.Get(), penId, colour, points, kInkScale, g.cropBox, size)) {
        ++g.strokeCount;
        g.sizeSum += size;
    }
}

// The points of every path of "InkList", joined into one stroke.
std::vector<ASFixedPoint> InkListPoints(CosObj inkList) {
    // Each path is a flat array of x, y numbers taken in pairs; a trailing odd value is ignored
    // and entries that are not arrays are skipped. Paths [10 20 30 40 50] and [60 70] give
    // (10,20), (30,40) and (60,70).
    std::vector<ASFixedPoint> points;
    for (ASInt32 s = 0, n = CosArrayLength(inkList); s < n; ++s) {
        CosObj path = CosArrayGet(inkList, s);
        if (path == nullptr || CosObjGetType(path) != CosArray) continue;
        const ASInt32 values = CosArrayLength(path);
        for (ASInt32 i = 0; i + 1 < values; i += 2)
            points.push_back({CosFixedValue(CosArrayGet(path, i)), CosFixedValue(CosArrayGet(path, i + 1))});
    }
    return points;
}

// Only valid annotations of subtype Ink are read. The pen id comes from an integer UndoTag, or is
// -1 without one, and AddInkStroke decides from that id whether the stroke is kept. Without a
// colour the default ColorValue is used, and without an InkList array the annotation is skipped.
void GatherAnnotations(CAcrobatPage& page, Gathered& g) {
    const ASAtom ink = Atom("Ink"), undoTag = Atom("UndoTag"), inkListKey = Atom("InkList");
    for (ASInt32 i = 0, n = page.GetAnnotCount(); i < n; ++i) {
        PDAnnot annot = page.GetAnnot(i);
        if (annot == nullptr || !PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != ink) continue;
        CosObj dict = PDAnnotGetCosObj(annot);
        CosObj tag = CosDictGet(dict, undoTag);
        const ASInt32 penId = tag != nullptr && CosObjGetType(tag) == CosInteger ? CosIntegerValue(tag) : -1;
        PDColorValueRec hostColour;
        ColorValue colour;
        if (PDAnnotGetColor(annot, &hostColour)) {
            colour.space = hostColour.space;
            for (int k = 0; k < 4; ++k) colour.value[size_t(k)] = hostColour.value[k];
        }
        CosObj inkList = CosDictGet(dict, inkListKey);
        if (inkList == nullptr || CosObjGetType(inkList) != CosArray) continue;
        AddGathered(g, penId, colour, InkListPoints(inkList));
    }
}

// Carries the Gathered record through the container walk's user pointer.
struct ContainerWork {
    Gathered* gathered;
};

// A container's pen id is the integer Tag in its dictionary, or 0 when it has no dictionary or
// tag, so untagged ink is treated as pen 0. Each path that ReadPath can read becomes one stroke,
// with its float points converted to fixed.
bool GatherContainer(const ElementLocation&, PDEElement container, ASInt32, void* user) {
    Gathered& g = *static_cast<ContainerWork*>(user)->gathered;
    ASInt32 penId = 0;
    CosObj dict = nullptr;
    ASBool isInline = false;
    if (PDEContainerGetDict(container, &dict, &isInline) && dict != nullptr && CosObjGetType(dict) == CosDict) {
        CosObj tag = CosDictGet(dict, Atom("Tag"));
        penId = tag != nullptr && CosObjGetType(tag) == CosInteger ? CosIntegerValue(tag) : 0;
    }
    PDEContent content = PDEContainerGetContent(container);
    if (content == nullptr) return false;
    for (ASInt32 i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
        PDEElement element = PDEContentGetElem(content, i);
        if (PDEObjectGetType(element) != kPDEPath) continue;
        std::vector<CPathElement> segments;
        ColorValue colour;
        if (!ReadPath(element, segments, colour)) continue;
        std::vector<ASFixedPoint> points;
        for (const CPoint2D& p : PathPoints(segments)) points.push_back({FloatToFixed(p.x), FloatToFixed(p.y)});
        AddGathered(g, penId, colour, points);
    }
    return false;
}

// The recognition ink holds page points at kInkScale units each, not the
// platform's 0.01 mm: the recogniser is told, so that it measures the
// writing at its real size. A platform whose ink cannot say is left as it is.
void DeclareInkUnits(win::IInkDisp* ink) {
    ComPtr<win::IInkUnits> units;
    if (win::SUCCEEDED(ink->QueryInterface(win::IID_IInkUnits, units.PutVoid())) && units)
        units->put_UnitsPerMillimetre(kInkScale * kPointsPerMillimetre);
}

// ---- Recognition objects ------------------------------------------------------------

template <typename I>
bool Create(const win::CLSID& clsid, const win::IID& iid, ComPtr<I>& out) {
    // True only when creation succeeds and yields a non-null interface.
    return win::SUCCEEDED(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, iid, out.PutVoid())) &&
           out;
}

// The caller owns the string and frees it with SysFreeString, as every use below does.
win::BSTR NewBstr(const std::u16string& text) {
    return win::SysAllocStringLen(text.data(), win::UINT(text.size()));
}

// The length comes from the string itself, and a null string gives an empty result.
std::string AnsiFromBstr(win::BSTR text) {
    if (text == nullptr) return {};
    return AnsiText(std::u16string(text, win::SysStringLen(text)));
}

// The recogniser context with the factoid and word list of the settings,
// and a divider using it; false when one of them cannot be made.
bool MakeRecognizer(ComPtr<win::IInkRecognizerContext>& context, ComPtr<win::IInkDivider>& divider) {
    // The factoid and words are converted from the ANSI code page. The word list is attached only
    // when the factoid names WORDLIST and there are words. Failing to create the list fails the
    // whole setup, while the results of AddWord are not checked.
    const InkingSettings& settings = Settings();
    if (!Create(win::CLSID_InkRecognizerContext, win::IID_IInkRecognizerContext, context)) return false;
    win::BSTR factoid = NewBstr(win::ToUtf16(settings.factoid, win::CP_ACP));
    context->put_Factoid(factoid);  // a factoid the recogniser cannot use is ignored
    win::SysFreeString(factoid);
    if (settings.factoid.find("WORDLIST") != std::string::npos && !settings.wordList.empty()) {
        ComPtr<win::IInkWordList> words;
        if (!Create(win::CLSID_InkWordList, win::IID_IInkWordList, words)) return false;
        for (const std::string& word : settings.wordList) {
            win::BSTR w = NewBstr(win::ToUtf16(word, win::CP_ACP));
            words->AddWord(w);
            win::SysFreeString(w);
        }
        context->putref_WordList(words.Get());
    }
    if (!Create(win::CLSID_InkDivider, win::IID_IInkDivider, divider)) return false;
    // Success depends on the divider accepting the context.
    return win::SUCCEEDED(divider->putref_RecognizerContext(context.Get()));
}

// Words map to segments, and lines and paragraphs both map to lines; any other grouping value is
// passed on as the division type itself.
win::InkDivisionType DivisionTypeFor(ASInt32 grouping) {
    if (grouping == kGroupWords) return win::IDT_Segment;
    if (grouping == kGroupLines || grouping == kGroupParagraphs) return win::IDT_Line;
    return static_cast<win::InkDivisionType>(grouping);
}

// Returns 0 for a null collection or when the count cannot be read.
LONG StrokeCountOf(win::IInkStrokes* strokes) {
    LONG n = 0;
    if (strokes == nullptr || win::FAILED(strokes->get_Count(&n))) return 0;
    return n;
}

// One unit as a segment; false when it is a drawing or yields nothing.
bool SegmentOf(win::IInkDivisionUnit* unit, ASFixed cropTop, ASInt32 rotation, TEXT_SEGMENT& segment,
               LONG& strokeCount) {
    // A unit is skipped when its type is a drawing, when its text is empty, or when its strokes,
    // box or first stroke's attributes cannot be read.
    win::InkDivisionType type = win::IDT_Segment;
    if (win::FAILED(unit->get_DivisionType(&type)) || type == win::IDT_Drawing) return false;
    win::BSTR text = nullptr;
    if (win::FAILED(unit->get_RecognizedString(&text))) return false;
    segment.text = AnsiFromBstr(text);
    win::SysFreeString(text);
    if (segment.text.empty()) return false;
    ComPtr<win::IInkStrokes> strokes;
    if (win::FAILED(unit->get_Strokes(strokes.Put())) || !strokes) return false;
    strokeCount = StrokeCountOf(strokes.Get());
    ComPtr<win::IInkRectangle> box;
    if (win::FAILED(strokes->GetBoundingBox(win::IBBM_Default, box.Put())) || !box) return false;
    LONG top = 0, left = 0, bottom = 0, right = 0;
    if (win::FAILED(box->GetRectangle(&top, &left, &bottom, &right))) return false;
    // The ink box is turned back into page space against the crop top.
    segment.rectangle = InkBoxToPage(left, top, right, bottom, cropTop);
    ComPtr<win::IInkStrokeDisp> first;
    ComPtr<win::IInkDrawingAttributes> attributes;
    LONG colour = 0;
    if (win::FAILED(strokes->Item(0, first.Put())) || !first ||
        win::FAILED(first->get_DrawingAttributes(attributes.Put())) || !attributes ||
        win::FAILED(attributes->get_Color(&colour)))
        return false;
    // Only the low 24 bits, the three colour bytes, are kept; the colour comes from the unit's
    // first stroke alone.
    segment.colour = ASUns32(colour) & 0xFFFFFF;
    segment.spare = -1;
    segment.rotation = rotation;
    return true;
}

}  // namespace





// Refuses strokes of unknown pens, highlighters and pens set to Do Not Convert, as well as empty
// input. Otherwise it builds a packet array of x, y pairs, makes the stroke, colours it, adds it
// to strokes, and reports the larger side of its bounding box as size.
bool AddInkStroke(win::IInkDisp* ink, win::IInkStrokes* strokes, ASInt32 penId, const ColorValue& colour,
                  const std::vector<ASFixedPoint>& points, ASInt32 scale, const ASFixedRect& cropBox, LONG& size) {
    size = 0;
    const PenRecord* pen = FindPen(penId);
    if (pen == nullptr || pen->isHighlighter || pen->mode == kModeDoNotConvert) return false;
    if (ink == nullptr || strokes == nullptr || points.empty()) return false;
    // Two LONG values per point, x then y.
    win::SAFEARRAY* array = win::SafeArrayCreateVector(win::VT_I4, 0, win::ULONG(points.size() * 2));
    if (array == nullptr) return false;
    LONG* values = nullptr;
    if (win::FAILED(win::SafeArrayAccessData(array, reinterpret_cast<void**>(&values)))) {
        win::SafeArrayDestroy(array);
        return false;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        values[2 * i] = ToInkSpace(points[i].h, scale);
        // Page y grows upward and ink y downward, so y is taken from the crop top: with a top of
        // 792, a point at 700 goes in as 92 before scaling.
        values[2 * i + 1] = ToInkSpace(cropBox.top - points[i].v, scale);
    }
    win::SafeArrayUnaccessData(array);
    win::VARIANT packets, description;
    win::VariantInit(&packets);
    win::VariantInit(&description);
    packets.vt = win::VT_ARRAY | win::VT_I4;
    packets.parray = array;
    ComPtr<win::IInkStrokeDisp> stroke;
    const bool made = win::SUCCEEDED(ink->CreateStroke(packets, description, stroke.Put())) && stroke;
    // VariantClear destroys the array that packets now owns, so it is not destroyed separately;
    // description stays empty.
    win::VariantClear(&packets);
    if (!made) return false;
    ComPtr<win::IInkDrawingAttributes> attributes;
    if (win::SUCCEEDED(stroke->get_DrawingAttributes(attributes.Put())) && attributes)
        attributes->put_Color(LONG(WindowsColorOf(colour)));
    // A failed Add or bounding box still returns true, with size 0.
    if (win::SUCCEEDED(strokes->Add(stroke.Get()))) {
        ComPtr<win::IInkRectangle> box;
        LONG top = 0, left = 0, bottom = 0, right = 0;
        if (win::SUCCEEDED(stroke->GetBoundingBox(win::IBBM_Default, box.Put())) && box &&
            win::SUCCEEDED(box->GetRectangle(&top, &left, &bottom, &right)))
            size = std::max(right - left, bottom - top);
    }
    return true;
}

// ---- One page --------------------------------------------------------------------------

ConvertResult ConvertInkToText(CAcrobatDoc& doc, ASInt32 pageNumber, ConvertCounts& counts) {
    // Counts are cleared first so that each early return reports zeros.
    counts = {};
    if (!doc.IsValid()) return kConvertFailed;
    CAcrobatPage page;
    if (!doc.AcquirePage(page, pageNumber)) return kConvertFailed;

    Gathered g;
    // Without an ink object or stroke collection nothing can be gathered, and the result is
    // kConvertNoInkObject.
    if (!Create(win::CLSID_InkDisp, win::IID_IInkDisp, g.ink)) return kConvertNoInkObject;
    win::VARIANT none;
    win::VariantInit(&none);
    if (win::FAILED(g.ink->CreateStrokes(none, g.strokes.Put())) || !g.strokes) return kConvertNoInkObject;
    DeclareInkUnits(g.ink.Get());
    // The crop box must be read before gathering, since every stroke's y is measured from its top.
    page.GetCropBox(g.cropBox);
    const ASInt32 rotation = page.GetRotation();

    // The ink is gathered before the recogniser starts, so that a page whose
    // ink could not be read for want of a recogniser says how much it held.
    bool gatheredAll = true;
    DURING
        GatherAnnotations(page, g);
        ContainerWork work{&g};
        page.ForEachTaggedContainer(Atom(kPenInkTag), GatherContainer, &work);
    HANDLER
        gatheredAll = false;
    END_HANDLER
    page.ReleaseContent();
    // Content is released whether or not gathering threw; a throw then fails the page.
    if (!gatheredAll) return kConvertFailed;
    if (g.strokeCount == 0) return kConvertNoInk;
    // Every gathered stroke starts as unconverted, and each recognised unit takes its strokes off.
    counts.unconverted = g.strokeCount;

    ComPtr<win::IInkRecognizerContext> context;
    ComPtr<win::IInkDivider> divider;
    if (!MakeRecognizer(context, divider)) return kConvertNoRecognizer;
    // Line height is the mean stroke size: sizes 300, 450 and 600 give 450. strokeCount is nonzero
    // here because of the check above.
    divider->put_LineHeight(LONG(g.sizeSum / g.strokeCount));
    if (win::FAILED(divider->putref_Strokes(g.strokes.Get()))) return kConvertFailed;
    ComPtr<win::IInkDivisionResult> division;
    if (win::FAILED(divider->Divide(division.Put()))) return kConvertFailed;

    std::vector<ASFixedRect> toDelete;
    // A null division result places nothing and deletes nothing, yet the page still reports done.
    if (division) {
        ComPtr<win::IInkDivisionUnits> units;
        if (win::FAILED(division->ResultByType(DivisionTypeFor(Settings().textGrouping), units.Put())))
            return kConvertFailed;
        LONG unitCount = 0;
        if (units && win::SUCCEEDED(units->get_Count(&unitCount))) counts.units = unitCount;
        std::vector<TEXT_SEGMENT> segments;
        for (LONG i = 0; units && i < unitCount; ++i) {
            ComPtr<win::IInkDivisionUnit> unit;
            TEXT_SEGMENT segment;
            LONG unitStrokes = 0;
            if (win::FAILED(units->Item(i, unit.Put())) || !unit ||
                !SegmentOf(unit.Get(), g.cropBox.top, rotation, segment, unitStrokes))
                continue;
            // Clamped so the count never goes below zero: with 2 left, a unit of 3 strokes gives
            // 0.
            counts.unconverted -= std::min<LONG>(counts.unconverted, unitStrokes);
            // Recognised ink is marked for deletion only when the settings ask for it, and only by
            // its unit's rectangle.
            if (Settings().deleteInk) toDelete.push_back(segment.rectangle);
            segments.push_back(std::move(segment));
        }
        if (!segments.empty()) {
            // Each segment is placed on its own so that counts.placed counts successes. An
            // exception ends the placing, and whatever was already placed is still committed.
            DURING
                for (const TEXT_SEGMENT& segment : segments) counts.placed += PlaceText(doc, page, {segment}) ? 1 : 0;
            HANDLER
            END_HANDLER
            page.CommitContent();
        }
    }
    // Deletion comes after placing and commit, and any failure in it is ignored: the page still
    // reports done.
    DURING
        DeleteRecognizedInk(page, toDelete);
    HANDLER
    END_HANDLER
    return kConvertDone;
}

// ---- The commands ---------------------------------------------------------------------

ConvertRun ConvertPages(CAcrobatDoc& doc, ASInt32 first, ASInt32 last, bool showProgress) {
    ConvertRun run;
    Progress progress(doc);
    // When last is below first, pages is 0 or less, so no progress begins and no page runs.
    const ASInt32 pages = last - first + 1;
    if (showProgress && pages > 0) progress.Begin(pages, "Converting ink to text");
    for (ASInt32 pageNumber = first; pageNumber <= last; ++pageNumber) {
        if (showProgress) {
            const std::string text = "Converting ink to text: page " + std::to_string(pageNumber - first + 1) +
                                     " of " + std::to_string(pages);
            progress.SetText(text.c_str());
            // The bar shows the pages finished so far: page 3 of 10 sets 2.
            progress.SetValue(pageNumber - first);
            // Ctrl-C or the host's cancel stops before the next page; what
            // earlier pages placed stays. Only a run with progress can be
            // cancelled: the flag outlives the operation it was meant for.
            if (CancelRequested()) {
                run.cancelled = true;
                break;
            }
        }
        ConvertCounts counts;
        run.lastResult = ConvertInkToText(doc, pageNumber, counts);
        ++run.pagesDone;
        // A page that stopped the run still counts its unread ink, so that
        // the alert can say the recogniser was missing.
        if (run.lastResult == kConvertDone || run.lastResult >= 2) {
            run.totals.units += counts.units;
            run.totals.unconverted += counts.unconverted;
            run.totals.placed += counts.placed;
        }
        // A result of 2 or above ends the run after this page.
        if (run.lastResult >= 2) break;
    }
    // A completed run fills the bar; a cancelled one leaves it where it stopped.
    if (showProgress && !run.cancelled) progress.SetValue(pages);
    return run;
}

// Order matters. Any recognised unit silences the alert, and so does a cancel with no unread ink.
// Unread ink with a last result below 2 gives the handwriting hint, unread ink otherwise gives the
// missing-components message, and a run with no unread ink reports that there was no ink.
const char* ConvertAlert(const ConvertRun& run) {
    if (run.totals.units >= 1) return nullptr;
    // Pages after a cancel were not looked at: they may well hold ink.
    if (run.cancelled && run.totals.unconverted == 0) return nullptr;
    if (run.totals.unconverted >= 1 && run.lastResult < 2)
        return "No text can be created from inking on the current page.\n"
               "Try to write more clearly and horizontally for better recognition accuracy.";
    if (run.totals.unconverted >= 1)
        return "Ink to text conversion failed. Some ink processing components are not available on this computer.";
    return "Current page(s) does not contain any inking.\n"
           "Use inking tools to write anywhere on the page before using this function.";
}

namespace {

// Current page means the visible page range; only the all-pages run shows progress and can be
// cancelled.
void ConvertInkCommand(bool allPages) {
    FlushInkPool();
    AVDoc view = AVAppGetActiveDoc();
    if (view == nullptr) return;
    CAcrobatDoc doc(view);
    if (!doc.IsValid()) return;
    ASInt32 first = 0, last = -1;
    if (allPages) {
        // A document with no pages gives last -1, so no page runs and the no-ink alert follows.
        last = doc.GetPageCount() - 1;
    } else {
        AVPageView pageView = AVDocGetPageView(view);
        if (pageView == nullptr) return;
        first = AVPageViewGetFirstVisiblePageNum(pageView);
        last = AVPageViewGetLastVisiblePageNum(pageView);
    }
    const ConvertRun run = ConvertPages(doc, first, last, allPages);
    if (const char* alert = ConvertAlert(run)) AVAlertNote(alert);
}

// "Scribova:InkToText": the all-pages conversion over a range of pages, for
// scripts and batch use; the alert the command would show comes back as the
// message.
ASInt32 RunInkToTextBatch(AVDoc view, void* requestData, void*) {
    // A request smaller than the current structure is refused before anything is written. Outputs
    // are cleared first, so a refused document still reports zeros.
    auto* request = static_cast<BatchInkToTextRequest*>(requestData);
    if (request == nullptr || request->size < sizeof(BatchInkToTextRequest)) return 1;
    request->pagesDone = request->unitsRecognized = request->textsPlaced = 0;
    request->cancelled = false;
    request->message[0] = '\0';
    FlushInkPool();
    CAcrobatDoc doc(view);
    if (!doc.IsValid()) return 1;
    const ASInt32 pages = doc.GetPageCount();
    // A firstPage below 0 becomes 0. A negative lastPage means the last page, and a larger one is
    // cut to it: with 10 pages, -3 and 50 give pages 0 to 9.
    const ASInt32 first = std::max<ASInt32>(0, request->firstPage);
    const ASInt32 last = request->lastPage < 0 ? pages - 1 : std::min(request->lastPage, pages - 1);
    // Batch runs always show progress, so they can be cancelled.
    const ConvertRun run = ConvertPages(doc, first, last, true);
    request->pagesDone = run.pagesDone;
    request->unitsRecognized = run.totals.units;
    request->textsPlaced = run.totals.placed;
    request->cancelled = run.cancelled;
    // snprintf cuts the alert to fit message and terminates it.
    if (const char* alert = ConvertAlert(run)) std::snprintf(request->message, sizeof request->message, "%s", alert);
    // Returns 1 when a page stopped the run, in addition to the refusals above.
    return run.lastResult >= 2 ? 1 : 0;
}

}  // namespace

void ConvertInkToTextCurrentPage(void*) { ConvertInkCommand(false); }
void ConvertInkToTextAllPages(void*) { ConvertInkCommand(true); }

void RegisterInkToTextBatchCommand() {
    // Registers RunInkToTextBatch under "Scribova:InkToText" with no client data.
    AVAppRegisterBatchCommand(ASAtomFromString("Scribova:InkToText"),
                              ASCallbackCreate(Extension(), ToGenericProc(&RunInkToTextBatch)), nullptr);
}

}  // namespace scribova
