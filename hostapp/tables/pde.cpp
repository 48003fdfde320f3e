// The page-content tables: "PagePDEContent" (a page's content, held and
// written back), "PDFEditRead" (walking elements, reading paths and their
// graphic state) and "PDFEditWrite" (creating paths, text, containers, colour
// spaces, extended graphic states and fonts), and PDModel's text translation.
#include <algorithm>
#include <cstring>

#include "hostapp/core/atoms.h"
#include "hostapp/pdf/content.h"
#include "hostapp/tables/impl.h"

using namespace hostapp::pdf;

namespace {

// Checks a handle before it is used as a record. IsLive must accept it, then dynamic_cast rejects
// a live object of the wrong record type, such as a font passed where content is wanted. Both
// failures raise the given code, pdErrBadElement by default.
template <typename Rec, typename Handle>
Rec& Live(Handle handle, ASErrorCode code = pdErrBadElement) {
    auto* base = static_cast<PDEObjectRec_*>(handle);
    if (!IsLive(base)) ASRaise(code);
    auto* rec = dynamic_cast<Rec*>(base);
    if (rec == nullptr) ASRaise(code);
    return *rec;
}

PDEElementRec_& Elem(PDEElement e) { return Live<PDEElementRec_>(e); }
PDEContentRec_& Content(PDEContent c) { return Live<PDEContentRec_>(c, pdErrBadContent); }

// The element must be live and of the given kind; a text element passed where a path is needed
// raises pdErrBadElement.
PDEElementRec_& ElemOfKind(PDEElement e, PDEType kind) {
    PDEElementRec_& rec = Elem(e);
    if (rec.kind != kind) ASRaise(pdErrBadElement);
    return rec;
}

// Copies a caller's graphic state, keeping the objects it names.
void AssignGState(PDEGraphicStateRec& to, const PDEGraphicStateRec& from) {
    // Each object the incoming state names is checked live before anything changes, so a bad
    // handle raises genErrBadParm and leaves the target untouched. New objects are retained before
    // old ones are released, so assigning a state that names the same colour space keeps it alive.
    // The dash count is then clamped, so -1 becomes 0.
    for (auto* space : {from.fill.space, from.stroke.space})
        if (space != nullptr) Live<PDEColorSpaceRec_>(space, genErrBadParm);
    if (from.extGState != nullptr) Live<PDEExtGStateRec_>(from.extGState, genErrBadParm);
    Retain(from.fill.space);
    Retain(from.stroke.space);
    Retain(from.extGState);
    Release(to.fill.space);
    Release(to.stroke.space);
    Release(to.extGState);
    to = from;
    to.dash.count = std::clamp(to.dash.count, 0, kPDEMaxDashes);
}

// Size-checked copy of a record the caller passes with its size.
template <typename Rec>
Rec ReadRecord(const Rec* in, ASUns32 size) {
    // Copies at most sizeof(Rec) bytes into a zeroed record. A caller passing a smaller size gets
    // zero for the fields beyond it, and a larger size is cut to the record. A null record raises
    // genErrBadParm.
    if (in == nullptr) ASRaise(genErrBadParm);
    Rec out{};
    std::memcpy(static_cast<void*>(&out), in, std::min<size_t>(size, sizeof(Rec)));
    return out;
}

// Walks the opcode stream, where each opcode is followed by two values per point: a lineto takes 3
// slots and a curveto 7. An unknown opcode, or points that run past the end, fails. For example,
// {moveto, x} with count 2 moves i to 3, which is past 2, so it fails.
bool ValidPathData(const ASInt32* data, size_t count) {
    for (size_t i = 0; i < count;) {
        const ASInt32 kind = data[i++];
        int points = 0;
        switch (kind) {
            case kPDEMoveTo: case kPDELineTo: points = 1; break;
            case kPDECurveTo: points = 3; break;
            case kPDECurveToV: case kPDECurveToY: case kPDERect: points = 2; break;
            case kPDEClosePath: points = 0; break;
            default: return false;
        }
        i += static_cast<size_t>(2 * points);
        if (i > count) return false;
    }
    return true;
}

void MarkContentChanged(PDEContentRec_& c) { c.changed = true; }

}  // namespace

namespace hostimpl {

// ---- PagePDEContent -----------------------------------------------------------

PDEContent PDPageAcquirePDEContent(PDPage page, ExtensionID) { return AcquirePageContent(CheckPage(page)); }

void PDPageReleasePDEContent(PDPage page, ExtensionID) { ReleasePageContent(CheckPage(page)); }

// Only content already acquired for this page can be written back. The document's contents map is
// looked up by the page object, and a page with no entry raises pdErrBadContent.
void PDPageSetPDEContent(PDPage page, ExtensionID) {
    PDPageRec_& p = CheckPage(page);
    auto it = p.doc->contents.find(p.obj);
    if (it == p.doc->contents.end()) ASRaise(pdErrBadContent);
    WritePageContent(p, *it->second);
}

// ---- PDFEditRead --------------------------------------------------------------

ASInt32 PDEContentGetNumElems(PDEContent content) { return static_cast<ASInt32>(Content(content).elements.size()); }

// Returns the stored element handle as is, with no retain here; index must be 0 to count-1.
PDEElement PDEContentGetElem(PDEContent content, ASInt32 index) {
    PDEContentRec_& c = Content(content);
    if (index < 0 || index >= static_cast<ASInt32>(c.elements.size())) ASRaise(genErrBadParm);
    return c.elements[static_cast<size_t>(index)];
}

ASInt32 PDEObjectGetType(PDEElement element) { return Elem(element).kind; }

ASAtom PDEContainerGetMCTag(PDEElement container) { return ElemOfKind(container, kPDEContainer).tag; }

// isInline is always reported true. A container with no properties sets dict to null and returns
// false. Otherwise the dictionary is wrapped in the document of the container's inner content, and
// a container whose inner content has no document raises pdErrBadElement.
ASBool PDEContainerGetDict(PDEElement container, CosObj* dict, ASBool* isInline) {
    PDEElementRec_& e = ElemOfKind(container, kPDEContainer);
    if (isInline != nullptr) *isInline = true;
    if (e.props == nullptr) {
        if (dict != nullptr) *dict = nullptr;
        return false;
    }
    PDEContentRec_* owner = nullptr;
    (void)owner;
    if (dict != nullptr) {
        // The properties belong to some document: find it through any open content's doc.
        PDDocRec_* doc = e.inner != nullptr ? e.inner->doc : nullptr;
        if (doc == nullptr) ASRaise(pdErrBadElement);
        *dict = WrapObj(*doc, e.props);
    }
    return true;
}

// If the container still has no inner content after ContainerContent, a fresh, empty, tracked
// content is attached, so later calls return that same content.
PDEContent PDEContainerGetContent(PDEElement container) {
    PDEElementRec_& e = ElemOfKind(container, kPDEContainer);
    ContainerContent(e);
    if (e.inner == nullptr) {
        e.inner = new PDEContentRec_();
        Track(e.inner);
    }
    return e.inner;
}

// Returns the byte size needed and copies only when the buffer is big enough. A call with null
// data therefore just reports the size, and a too-small size copies nothing. A moveto plus a
// lineto is 6 values, which is 24 bytes.
ASUns32 PDEPathGetData(PDEElement path, ASInt32* data, ASUns32 size) {
    PDEElementRec_& e = ElemOfKind(path, kPDEPath);
    ReadParsedPath(e);
    const ASUns32 needed = static_cast<ASUns32>(e.pathData.size() * sizeof(ASInt32));
    if (data != nullptr && size >= needed) std::memcpy(data, e.pathData.data(), needed);
    return needed;
}

ASUns32 PDEPathGetPaintOp(PDEElement path) {
    PDEElementRec_& e = ElemOfKind(path, kPDEPath);
    ReadParsedPath(e);
    return e.paintOp;
}

// Text with at least one run reports its first run's matrix; every other element reports its own
// matrix.
void PDEElementGetMatrix(PDEElement element, ASFixedMatrix* matrix) {
    PDEElementRec_& e = Elem(element);
    if (matrix == nullptr) ASRaise(genErrBadParm);
    ReadParsedPath(e);
    *matrix = e.kind == kPDEText && !e.runs.empty() ? e.runs.front().matrix : e.matrix;
}

void PDEElementGetGState(PDEElement element, PDEGraphicStateRec* gstate, ASUns32 size) {
    PDEElementRec_& e = Elem(element);
    if (gstate == nullptr) ASRaise(genErrBadParm);
    ReadParsedPath(e);
    // Text with runs reports its first run's state, not the element's. At most size bytes are
    // copied, so a short buffer gets only the leading fields.
    const PDEGraphicStateRec& g = e.kind == kPDEText && !e.runs.empty() ? e.runs.front().gstate : e.gstate;
    // The objects named stay owned by the element.
    std::memcpy(static_cast<void*>(gstate), &g, std::min<size_t>(size, sizeof g));
}

ASInt32 PDEColorSpaceGetNumComps(PDEColorSpace space) {
    // A null space has one component, since it is treated as DeviceGray; any other handle must be
    // a live colour space.
    if (space == nullptr) return 1;   // DeviceGray
    return Live<PDEColorSpaceRec_>(space, genErrBadParm).Components();
}

ASAtom PDEColorSpaceGetName(PDEColorSpace space) {
    if (space == nullptr) return hostapp::InternAtom("DeviceGray");
    return hostapp::InternAtom(Live<PDEColorSpaceRec_>(space, genErrBadParm).family.c_str());
}

void PDEElementGetBBox(PDEElement element, ASFixedRect* box) {
    PDEElementRec_& e = Elem(element);
    if (box == nullptr) ASRaise(genErrBadParm);
    // An invalid rectangle becomes an all-zero box. Otherwise the fixed-point fields are filled as
    // x0, y1, x1, y0, so the two y values swap places.
    const fz_rect r = ElementBounds(e);
    *box = !fz_is_valid_rect(r) ? ASFixedRect{} : ASFixedRect{FloatToFixed(r.x0), FloatToFixed(r.y1), FloatToFixed(r.x1), FloatToFixed(r.y0)};
}

// ---- PDFEditWrite -------------------------------------------------------------

PDEContent PDEContentCreate() {
    auto* c = new PDEContentRec_();
    Track(c);
    return c;
}

// addAfter picks the slot: kPDEBeforeFirst gives 0, an in-range index k gives k+1, and
// kPDEAfterLast gives the end. With 3 elements, addAfter 1 inserts at 2. Any other value raises
// genErrBadParm. The content retains the element it adds.
void PDEContentAddElem(PDEContent content, ASInt32 addAfter, PDEElement element) {
    PDEContentRec_& c = Content(content);
    PDEElementRec_& e = Elem(element);
    const ASInt32 n = static_cast<ASInt32>(c.elements.size());
    ASInt32 at = n;
    if (addAfter == kPDEBeforeFirst) at = 0;
    else if (addAfter >= 0 && addAfter < n) at = addAfter + 1;
    else if (addAfter != kPDEAfterLast) ASRaise(genErrBadParm);
    if (&e == static_cast<PDEObjectRec_*>(&c)) ASRaise(genErrBadParm);
    Retain(&e);
    c.elements.insert(c.elements.begin() + at, &e);
    // A container whose inner content has no document takes this content's document, which
    // PDEContainerGetDict later needs to wrap the properties.
    if (e.kind == kPDEContainer && e.inner != nullptr && e.inner->doc == nullptr) e.inner->doc = c.doc;
    MarkContentChanged(c);
}

void PDEContentRemoveElem(PDEContent content, ASInt32 index) {
    PDEContentRec_& c = Content(content);
    if (index < 0 || index >= static_cast<ASInt32>(c.elements.size())) ASRaise(genErrBadParm);
    PDEElement e = c.elements[static_cast<size_t>(index)];
    // The content's hold on the element is released only after the element has left the vector.
    c.elements.erase(c.elements.begin() + index);
    Release(e);
    MarkContentChanged(c);
}

void PDERelease(void* object) {
    auto* obj = static_cast<PDEObjectRec_*>(object);
    // Null goes on to Release; any other pointer must be live, or genErrBadParm is raised.
    if (object != nullptr && !IsLive(obj)) ASRaise(genErrBadParm);
    Release(obj);
}

PDEElement PDEPathCreate() {
    auto* e = new PDEElementRec_();
    Track(e);
    e->kind = kPDEPath;
    e->created = true;
    // A new path has no source content to parse, so pathRead starts true with empty data.
    e->pathRead = true;
    return e;
}

void PDEPathSetData(PDEElement path, const ASInt32* data, ASUns32 size) {
    PDEElementRec_& e = ElemOfKind(path, kPDEPath);
    // size is in bytes and must be a multiple of sizeof(ASInt32). The whole stream is validated
    // before the element changes, so bad data leaves the old path in place.
    if (size % sizeof(ASInt32) != 0 || (data == nullptr && size > 0)) ASRaise(genErrBadParm);
    const size_t count = size / sizeof(ASInt32);
    if (!ValidPathData(data, count)) ASRaise(genErrBadParm);
    ReadParsedPath(e);
    e.pathData.assign(data, data + count);
    e.created = true;
}

void PDEPathSetPaintOp(PDEElement path, ASUns32 op) {
    PDEElementRec_& e = ElemOfKind(path, kPDEPath);
    ReadParsedPath(e);
    // The paint op is stored as given; its value is not checked.
    e.paintOp = op;
    e.created = true;
}

void PDEElementSetGState(PDEElement element, const PDEGraphicStateRec* gstate, ASUns32 size) {
    PDEElementRec_& e = Elem(element);
    // Only paths and text take a graphic state. For text, the state goes to the element, while
    // PDEElementGetGState reads back the first run's state when runs exist.
    if (e.kind != kPDEPath && e.kind != kPDEText) ASRaise(pdErrBadElement);
    ReadParsedPath(e);
    AssignGState(e.gstate, ReadRecord(gstate, size));
    e.created = true;
}

void PDEElementSetMatrix(PDEElement element, const ASFixedMatrix* matrix) {
    PDEElementRec_& e = Elem(element);
    if (matrix == nullptr) ASRaise(genErrBadParm);
    ReadParsedPath(e);
    // For text with runs, PDEElementGetMatrix reports the first run's matrix rather than the one
    // set here.
    e.matrix = *matrix;
    e.created = true;
}

PDEColorSpace PDEColorSpaceCreateFromName(ASAtom name) {
    const char* text = hostapp::AtomString(name);
    if (text == nullptr) ASRaise(genErrBadParm);
    const std::string family = text;
    // Only the three device families are accepted; any other name raises genErrBadParm.
    if (family != "DeviceGray" && family != "DeviceRGB" && family != "DeviceCMYK") ASRaise(genErrBadParm);
    auto* space = new PDEColorSpaceRec_();
    Track(space);
    space->family = family;
    return space;
}

PDEExtGState PDEExtGStateCreate(CosDoc) {
    auto* gs = new PDEExtGStateRec_();
    Track(gs);
    return gs;
}

void PDEExtGStateSetOpacityStroke(PDEExtGState gs, ASFixed opacity) {
    // Opacity is clamped to 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
    Live<PDEExtGStateRec_>(gs, genErrBadParm).strokeOpacity = std::clamp(FixedToFloat(opacity), 0.0, 1.0);
}

void PDEExtGStateSetOpacityFill(PDEExtGState gs, ASFixed opacity) {
    Live<PDEExtGStateRec_>(gs, genErrBadParm).fillOpacity = std::clamp(FixedToFloat(opacity), 0.0, 1.0);
}

PDEElement PDEContainerCreate(ASAtom tag, CosObj dict, ASBool) {
    if (hostapp::AtomString(tag) == nullptr) ASRaise(genErrBadParm);
    auto* e = new PDEElementRec_();
    Track(e);
    e->kind = kPDEContainer;
    e->created = true;
    e->tag = tag;
    if (dict != nullptr) {
        pdf_obj* props = Unwrap(dict);
        bool isDict = false;
        TryGuard([&](fz_context* ctx) { isDict = pdf_is_dict(ctx, props) != 0; });
        // A non-dictionary releases the half-built element before raising, so it does not stay
        // tracked.
        if (!isDict) {
            Release(e);
            ASRaise(pdErrBadCosObj);
        }
        e->props = pdf_keep_obj(Ctx(), props);
    }
    auto* inner = new PDEContentRec_();
    Track(inner);
    // The inner content takes the document of the properties dictionary, or no document when none
    // is given, until PDEContentAddElem supplies one.
    inner->doc = dict != nullptr ? dict->doc : nullptr;
    e->inner = inner;
    return e;
}

void PDEContainerSetContent(PDEElement container, PDEContent content) {
    PDEElementRec_& e = ElemOfKind(container, kPDEContainer);
    PDEContentRec_& c = Content(content);
    // The new content is retained before the old one is released, so setting the same content
    // again keeps it alive.
    Retain(&c);
    Release(e.inner);
    e.inner = &c;
    e.innerPending = false;   // the parsed content it had is replaced
    c.changed = true;
    e.created = true;
}

PDEElement PDETextCreate() {
    auto* e = new PDEElementRec_();
    Track(e);
    e->kind = kPDEText;
    e->created = true;
    return e;
}

void PDETextAdd(PDEElement text, const char* bytes, ASInt32 length, PDEFont font, const PDEGraphicStateRec* gstate,
                ASUns32 gsSize, const PDETextStateRec* tstate, ASUns32 tsSize, const ASFixedMatrix* matrix) {
    PDEElementRec_& e = ElemOfKind(text, kPDEText);
    // Bytes may be null only for an empty run, and a null matrix raises genErrBadParm. Each call
    // appends one run with its own copy of the bytes, states and matrix; the run holds its font
    // through the Retain below.
    if (length < 0 || (bytes == nullptr && length > 0) || matrix == nullptr) ASRaise(genErrBadParm);
    PDEFontRec_& f = Live<PDEFontRec_>(font, genErrBadParm);
    PDETextRun run;
    run.bytes.assign(bytes == nullptr ? "" : bytes, static_cast<size_t>(length));
    AssignGState(run.gstate, ReadRecord(gstate, gsSize));
    run.tstate = ReadRecord(tstate, tsSize);
    run.matrix = *matrix;
    Retain(&f);
    run.font = &f;
    e.runs.push_back(run);
    e.created = true;
}

ASInt32 PDETextGetNumRuns(PDEElement text) { return static_cast<ASInt32>(ElemOfKind(text, kPDEText).runs.size()); }

PDEFont PDEFontCreate(const PDEFontAttrs* attrs, ASUns32 attrsSize, ASInt32 firstChar, ASInt32 lastChar,
                      const ASInt16* widths, const char* encodingName) {
    const PDEFontAttrs a = ReadRecord(attrs, attrsSize);
    (void)widths;   // the standard fonts' metrics are known to every viewer
    const char* base = hostapp::AtomString(a.name);
    const char* type = hostapp::AtomString(a.type);
    // Character codes must satisfy 0 <= firstChar <= lastChar <= 255, and the base name must
    // exist.
    if (base == nullptr || firstChar < 0 || lastChar > 255 || firstChar > lastChar) ASRaise(genErrBadParm);
    // A type left unset passes; any type other than Type1 raises genErrNotImplemented.
    if (type != nullptr && std::strcmp(type, "Type1") != 0) ASRaise(genErrNotImplemented);
    static const char* kStandard[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
                                      "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                      "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                                      "Symbol", "ZapfDingbats"};
    bool standard = false;
    for (const char* s : kStandard) standard = standard || std::strcmp(s, base) == 0;
    // Only the 14 names in kStandard are accepted; any other base font raises
    // genErrNotImplemented.
    if (!standard) ASRaise(genErrNotImplemented);
    auto* font = new PDEFontRec_();
    Track(font);
    font->baseFont = base;
    const char* fromAttrs = hostapp::AtomString(a.encoding);
    // The encodingName argument wins over the encoding in attrs; with neither, the encoding is
    // empty.
    font->encoding = encodingName != nullptr ? encodingName : fromAttrs != nullptr ? fromAttrs : "";
    return font;
}

// ---- Text translation ---------------------------------------------------------

void PDXlateToWinAnsiInPlace(char* bytes, ASInt32 length) {
    // A null buffer or a length of 0 or less does nothing.
    if (bytes == nullptr || length <= 0) return;
    // Host 8-bit text is Windows-1252; WinAnsiEncoding shares its codes except
    // the five unassigned ones and the control characters, which show nothing.
    for (ASInt32 i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool unassigned = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        // Examples: 0x8D becomes '?', a newline (0x0A) becomes '?', a tab becomes a space, and
        // 0x41 stays unchanged.
        if (unassigned || (c < 0x20 && c != '\t')) bytes[i] = '?';
        if (c == '\t') bytes[i] = ' ';
    }
}

}  // namespace hostimpl
