/*
 * Wraps one host page and its page content, and builds annotations that carry the plug-in's
 * dictionary entries. A page is attached once. Its content is acquired for one operation and then
 * released; contentHeld_ makes a repeated acquire a no-op, so one release always balances it. The
 * Add* methods all go through CreateAnnot, which records the new annotation in lastAnnot_ so that
 * AddTypewriterText can amend the annotation just made. Releasing or replacing the page clears
 * lastAnnot_, because that annotation belongs to the old page.
 */
#include "plugin/document/acrobat_page.h"

#include <algorithm>

#include "plugin/document/text_string.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "sdk/pdtypes.h"

namespace scribova {

CAcrobatPage::~CAcrobatPage() {
    // A destructor must not let a host error out; the host reclaims what a
    // failed release leaves when the document closes.
    try {
        // Content goes first: ReleaseContent hands page_ to the host, and ReleasePage sets page_
        // to null.
        ReleaseContent();
        ReleasePage();
    } catch (const sdk::HostError&) {
    }
}

// The fields are cleared before the host call, so a PDPageRelease that throws still leaves the
// wrapper detached and nothing tries to release the page a second time.
void CAcrobatPage::ReleasePage() {
    PDPage page = page_;
    page_ = nullptr;
    lastAnnot_ = nullptr;
    if (page != nullptr) PDPageRelease(page);
}

// Same order as the destructor. Attaching nullptr simply detaches the current page.
void CAcrobatPage::Attach(PDPage page) {
    ReleaseContent();
    ReleasePage();
    page_ = page;
}

// Answers -1 without a page, which no real page number can be.
ASInt32 CAcrobatPage::GetNumber() const { return page_ != nullptr ? PDPageGetNumber(page_) : -1; }

ASInt32 CAcrobatPage::GetRotation() const { return PDPageGetRotate(page_); }

bool CAcrobatPage::GetCropBox(ASFixedRect& box) const {
    if (page_ == nullptr) return false;
    PDPageGetCropBox(page_, &box);
    return true;
}

bool CAcrobatPage::GetMediaBox(ASFixedRect& box) const {
    if (page_ == nullptr) return false;
    PDPageGetMediaBox(page_, &box);
    return true;
}

bool CAcrobatPage::SetCropBox(const ASFixedRect& box) {
    if (page_ == nullptr) return false;
    PDPageSetCropBox(page_, &box);
    return true;
}

PDDoc CAcrobatPage::GetDoc() const { return page_ != nullptr ? PDPageGetDoc(page_) : nullptr; }

CosDoc CAcrobatPage::GetCosDoc() const {
    return page_ != nullptr ? CosObjGetDoc(PDPageGetCosObj(page_)) : nullptr;
}

// Answers -1 without a page, so a caller can tell that case from a page with 0 annotations.
ASInt32 CAcrobatPage::GetAnnotCount() const { return page_ != nullptr ? PDPageGetNumAnnots(page_) : -1; }

PDAnnot CAcrobatPage::GetAnnot(ASInt32 index) const { return PDPageGetAnnot(page_, index); }

bool CAcrobatPage::RemoveAnnot(ASInt32 index) {
    if (page_ == nullptr) return false;
    PDPageRemoveAnnot(page_, index);
    return true;
}

// ---- Page content ---------------------------------------------------------------

bool CAcrobatPage::AcquireContent() {
    // Without a page this fails and leaves contentHeld_ false.
    if (page_ == nullptr) return false;
    // A second acquire while the content is held makes no host call, so a single ReleaseContent
    // balances it.
    if (contentHeld_) return true;
    content_ = PDPageAcquirePDEContent(page_, Extension());
    // Only a non-null content counts as held, so a failed acquire is never released.
    contentHeld_ = content_ != nullptr;
    return contentHeld_;
}

void CAcrobatPage::ReleaseContent() {
    // Does nothing unless an acquire succeeded.
    if (!contentHeld_) return;
    // The flag is cleared before the host call, so if the release throws, the destructor does not
    // release again.
    contentHeld_ = false;
    content_ = nullptr;
    PDPageReleasePDEContent(page_, Extension());
}

bool CAcrobatPage::CommitContent() {
    // Acquires the content if it is not already held, and fails without a page or when the host
    // gives none.
    if (!AcquireContent()) return false;
    PDPageSetPDEContent(page_, Extension());
    PDPageNotifyContentsDidChange(page_);
    // After a successful commit the content is no longer held.
    ReleaseContent();
    return true;
}

namespace {

// Only containers qualify. The marked-content tag is compared as an atom, so the test is an exact
// name match.
bool IsTaggedContainer(PDEElement element, ASAtom tag) {
    return PDEObjectGetType(element) == kPDEContainer && PDEContainerGetMCTag(element) == tag;
}

}  // namespace

// Only top-level elements are visited; containers nested inside others are not reached. Answers
// true even when the content could not be acquired.
bool CAcrobatPage::ForEachTaggedContainer(ASAtom tag, TaggedContainerVisitor visitor, void* user) {
    if (AcquireContent()) {
        const ASInt32 count = PDEContentGetNumElems(content_);
        for (ASInt32 i = 0; i < count; ++i) {
            PDEElement element = PDEContentGetElem(content_, i);
            if (!IsTaggedContainer(element, tag)) continue;
            // The visitor's answer is ignored here.
            visitor(ElementLocation{content_, i, ASFixedMatrix{}}, element, i, user);
        }
    }
    // Releases unconditionally, including content the caller held before the call.
    ReleaseContent();
    return true;
}

bool CAcrobatPage::RemoveFromTaggedContainers(ASAtom tag, TaggedContainerVisitor visitor, void* user) {
    bool removed = false;
    if (AcquireContent()) {
        // Walking backwards means removing element i leaves the indices of the elements still to
        // be visited unchanged. For example, with tagged containers at 2 and 5, removing 5 first
        // leaves 2 where it was.
        for (ASInt32 i = PDEContentGetNumElems(content_) - 1; i >= 0; --i) {
            PDEElement element = PDEContentGetElem(content_, i);
            if (!IsTaggedContainer(element, tag)) continue;
            if (visitor(ElementLocation{content_, i, ASFixedMatrix{}}, element, i, user)) {
                PDEContentRemoveElem(content_, i);
                removed = true;
            }
        }
    }
    ReleaseContent();
    return removed;
}

// ---- Annotations -----------------------------------------------------------------

namespace {

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// The space goes to the host as its number, so the values of ColorSpaceKind are what the host
// receives. All four components are copied whatever the space.
PDColorValueRec ToHostColor(const ColorValue& colour) {
    PDColorValueRec rec;
    rec.space = static_cast<PDColorSpace>(colour.space);
    for (int i = 0; i < 4; ++i) rec.value[i] = colour.value[i];
    return rec;
}

// The string is direct, not indirect. Its length is passed explicitly, so zero bytes in the
// encoded text are kept.
CosObj NewTextString(CosDoc cos, const std::wstring& text) {
    const std::string bytes = PdfTextString(text);
    return CosNewString(cos, false, bytes.data(), static_cast<ASInt32>(bytes.size()));
}

// Empty text leaves the key absent rather than writing an empty string.
void PutTextIfAny(CosObj dict, CosDoc cos, const char* key, const std::wstring& text) {
    if (!text.empty()) CosDictPut(dict, Atom(key), NewTextString(cos, text));
}

// A direct array of fixed numbers, in the vector's order.
CosObj NewFixedArray(CosDoc cos, const std::vector<ASFixed>& values) {
    CosObj array = CosNewArray(cos, false, static_cast<ASInt32>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        CosArrayPut(array, static_cast<ASInt32>(i), CosNewFixed(cos, false, values[i]));
    return array;
}

// W is rounded by BorderWidthValue: 1.4 gives 1 and 1.5 gives 2. S is the name S.
CosObj NewBorderStyle(CosDoc cos, double width) {
    CosObj style = CosNewDict(cos, false, 2);
    CosDictPut(style, Atom("W"), CosNewInteger(cos, false, BorderWidthValue(width)));
    CosDictPut(style, Atom("S"), CosNewName(cos, false, Atom("S")));
    return style;
}

ASTimeRec LocalNow() {
    ASTimeRec now;
    ASGetLocalTime(&now);
    return now;
}

// Needs at least two values; AddQuadMarkup guarantees eight. With an odd count the last value is
// ignored. Example: 10,20 30,20 10,5 30,5 gives left 10, right 30, top 20, bottom 5.
ASFixedRect QuadBounds(const std::vector<ASFixed>& quad) {
    ASFixedRect box{quad[0], quad[1], quad[0], quad[1]};
    for (std::size_t i = 0; i + 1 < quad.size(); i += 2) {
        box.left = std::min(box.left, quad[i]);
        box.right = std::max(box.right, quad[i]);
        box.top = std::max(box.top, quad[i + 1]);
        box.bottom = std::min(box.bottom, quad[i + 1]);
    }
    return box;
}

// Reads "IT" whether it is stored as a name or as a string. Null or any other type gives empty
// text.
std::string NameOrStringText(CosObj obj) {
    if (obj == nullptr) return {};
    const ASInt32 type = CosObjGetType(obj);
    if (type == CosName) {
        const char* name = ASAtomGetString(CosNameValue(obj));
        return name != nullptr ? name : "";
    }
    if (type == CosString) {
        ASInt32 length = 0;
        const char* bytes = CosStringValue(obj, &length);
        return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
    }
    return {};
}

}  // namespace

// Answers false only without a page. The annotation is created on the normalised rectangle, but
// its Rect is set back to the caller's rectangle after it is added to the page.
bool CAcrobatPage::CreateAnnot(ASAtom subtype, const std::wstring& title, const std::wstring& subject,
                               const std::wstring& contents, const ColorValue& colour, double borderWidth,
                               const ASFixedRect& rect, const std::vector<ASFixed>& quadPoints) {
    if (page_ == nullptr) return false;
    // New objects are made in the Cos document of the page's document.
    CosDoc cos = PDDocGetCosDoc(PDPageGetDoc(page_));
    const ASFixedRect normalised = NormalizedRect(rect);
    PDAnnot annot = PDPageCreateAnnot(page_, subtype, &normalised);
    const PDColorValueRec hostColour = ToHostColor(colour);
    PDAnnotSetColor(annot, &hostColour);

    CosObj dict = PDAnnotGetCosObj(annot);
    PutTextIfAny(dict, cos, "T", title);
    // Replaces any flags with Print alone.
    PDAnnotSetFlags(annot, pdAnnotPrint);
    PutTextIfAny(dict, cos, "Subj", subject);
    PutTextIfAny(dict, cos, "Contents", contents);
    if (!quadPoints.empty()) CosDictPut(dict, Atom("QuadPoints"), NewFixedArray(cos, quadPoints));
    // Atoms never change once made: look the kinds up once, not per annotation.
    static const struct {
        ASAtom text = Atom("Text"), freeText = Atom("FreeText"), square = Atom("Square"), circle = Atom("Circle"),
               ink = Atom("Ink"), line = Atom("Line");
    } kind;
    // Text and FreeText get the icon name Comment and a Rotate entry holding the page rotation at
    // creation time.
    if (subtype == kind.text || subtype == kind.freeText) {
        CosDictPut(dict, Atom("Name"), CosNewName(cos, false, Atom("Comment")));
        CosDictPut(dict, Atom("Rotate"), CosNewInteger(cos, false, GetRotation()));
    }
    // Only these four subtypes write "BS"; for every other subtype borderWidth has no effect.
    if (subtype == kind.square || subtype == kind.circle || subtype == kind.ink || subtype == kind.line)
        CosDictPut(dict, Atom("BS"), NewBorderStyle(cos, borderWidth));
    // L uses the unnormalised rectangle, so the line runs in the direction the caller gave. For
    // example, left 100 and right 50 give a line from x 100 to x 50.
    if (subtype == kind.line)
        CosDictPut(dict, Atom("L"), NewFixedArray(cos, {rect.left, rect.bottom, rect.right, rect.top}));

    const ASTimeRec now = LocalNow();
    PDAnnotSetDate(annot, &now);
    PDPageAddAnnot(page_, PDAfterLastAnnot, annot);
    // From here on the annotation's Rect is exactly the caller's rectangle, not the normalised
    // one.
    PDAnnotSetRect(annot, &rect);
    // AddTypewriterText reads this right after a successful call.
    lastAnnot_ = annot;
    return true;
}

bool CAcrobatPage::AddTextMarkup(ASAtom subtype, const std::wstring& title, const std::wstring& subject,
                                 const std::wstring& contents, const ColorValue& colour, double borderWidth,
                                 const ASFixedRect& rect, bool avoidDuplicates) {
    if (page_ == nullptr) return false;
    // Only valid annotations of the same subtype are checked. An existing one that covers the
    // rectangle, edges touching included, blocks creation; a smaller one does not.
    if (avoidDuplicates) {
        const ASInt32 count = PDPageGetNumAnnots(page_);
        for (ASInt32 i = 0; i < count; ++i) {
            PDAnnot existing = PDPageGetAnnot(page_, i);
            if (!PDAnnotIsValid(existing) || PDAnnotGetSubtype(existing) != subtype) continue;
            ASFixedRect existingRect;
            PDAnnotGetRect(existing, &existingRect);
            // Skipping a duplicate answers false, the same as having no page.
            if (RectContains(existingRect, rect)) return false;
        }
    }
    // For a rotation other than 0, 90, 180 or 270 the quad is empty, so no "QuadPoints" entry is
    // written.
    return CreateAnnot(subtype, title, subject, contents, colour, borderWidth, rect,
                       MarkupQuadForRotation(rect, GetRotation()));
}

bool CAcrobatPage::AddQuadMarkup(const std::string& subtype, const ColorValue& colour,
                                 const std::vector<ASFixed>& quad) {
    // Any quad that does not have exactly eight values is rejected before an atom is made from the
    // subtype.
    if (page_ == nullptr || quad.size() != 8) return false;
    // No text, border 1, and the quad's bounding box as the rectangle.
    return CreateAnnot(Atom(subtype.c_str()), L"", L"", L"", colour, 1.0, QuadBounds(quad), quad);
}

bool CAcrobatPage::AddFreeText(const std::wstring& title, const std::wstring& subject, const std::wstring& contents,
                               const ColorValue& colour, const ASFixedRect& rect) {
    return CreateAnnot(Atom("FreeText"), title, subject, contents, colour, 0.0, rect);
}

bool CAcrobatPage::AddTypewriterText(const std::wstring& title, const std::wstring& subject,
                                     const std::wstring& contents, const ColorValue& colour,
                                     const ASFixedRect& rect) {
    // Relies on the successful CreateAnnot having just set lastAnnot_.
    if (!AddFreeText(title, subject, contents, colour, rect)) return false;
    CosObj dict = PDAnnotGetCosObj(lastAnnot_);
    CosDictPut(dict, Atom("IT"), CosNewName(CosObjGetDoc(dict), false, Atom("FreeTextTypeWriter")));
    return true;
}

void CAcrobatPage::AddNote(const std::wstring& title, const std::wstring& subject, const std::wstring& contents,
                           const ColorValue& colour, const ASFixedRect& rect) {
    // The result is discarded, so a missing page passes silently.
    CreateAnnot(Atom("Text"), title, subject, contents, colour, 0.0, rect);
}

bool CAcrobatPage::RemoveAnnots(const std::set<std::string>& subtypes, const std::set<std::string>& intents,
                                const std::set<ASInt32>& objectNumbers, bool removePopups) {
    if (page_ == nullptr) return false;
    std::set<ASInt32> popups;
    // Walks backwards so that removing index i does not shift the annotations still to be checked.
    for (ASInt32 i = PDPageGetNumAnnots(page_) - 1; i >= 0; --i) {
        PDAnnot annot = PDPageGetAnnot(page_, i);
        if (!PDAnnotIsValid(annot)) continue;
        const char* subtypeName = ASAtomGetString(PDAnnotGetSubtype(annot));
        CosObj dict = PDAnnotGetCosObj(annot);
        const ASInt32 objectNumber = CosObjGetID(dict);
        CosObj popup = CosDictGet(dict, Atom("Popup"));
        // 0 marks "no pop-up" and is excluded by the test of at least 1 below.
        const ASInt32 popupNumber = popup != nullptr ? CosObjGetID(popup) : 0;
        CosObj intent = CosDictGet(dict, Atom("IT"));

        // Object number is tested first, then intent, then subtype. Each annotation is removed at
        // most once.
        bool remove = objectNumbers.count(objectNumber) != 0;
        if (!remove && intent != nullptr) remove = intents.count(NameOrStringText(intent)) != 0;
        if (!remove) remove = subtypeName != nullptr && subtypes.count(subtypeName) != 0;
        if (!remove) continue;
        PDPageRemoveAnnot(page_, i);
        if (popupNumber >= 1) popups.insert(popupNumber);
    }
    // The second pass removes the collected pop-ups by object number with removePopups false, so
    // it goes only one level deep. A pop-up that already matched in this pass is simply not found
    // again.
    if (!popups.empty() && removePopups) return RemoveAnnots({}, {}, popups, false);
    return true;
}

bool CAcrobatPage::SetInkFlags(ASAtom subtype, const ColorValue& colour, ASInt32 colourMode, bool visible,
                               bool locked, bool changeVisibility, bool changeLock) {
    if (page_ == nullptr) return false;
    const ASInt32 count = PDPageGetNumAnnots(page_);
    for (ASInt32 i = 0; i < count; ++i) {
        PDAnnot annot = PDPageGetAnnot(page_, i);
        if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != subtype) continue;
        bool effectiveVisible = visible;
        bool effectiveLocked = locked;
        // Any mode other than 1 or 2 treats every annotation of the subtype alike.
        if (colourMode == 1 || colourMode == 2) {
            PDColorValueRec hostColour;
            bool matches = false;
            if (PDAnnotGetColor(annot, &hostColour)) {
                // Rebuilt as a ColorValue so the comparison is exact, component for component. An
                // annotation whose colour cannot be read counts as not matching.
                ColorValue read{hostColour.space, {hostColour.value[0], hostColour.value[1], hostColour.value[2],
                                                   hostColour.value[3]}};
                matches = read == colour;
            }
            if (!matches && colourMode == 1) continue;
            // Mode 2: for example, with visible true and locked false, matching annotations are
            // shown and unlocked while all others are hidden and locked.
            if (!matches) {
                effectiveVisible = !effectiveVisible;
                effectiveLocked = !effectiveLocked;
            }
        }
        const ASUns32 flags = PDAnnotGetFlags(annot);
        // Only the bits the change flags allow are altered.
        PDAnnotSetFlags(annot, ApplyInkFlags(flags, effectiveVisible, effectiveLocked, changeVisibility, changeLock));
    }
    return true;
}

}  // namespace scribova
