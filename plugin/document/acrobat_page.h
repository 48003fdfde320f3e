// A host page, owned from AcquirePage (or CreatePage) until the wrapper is
// destroyed or another page is attached, with the page content held for one
// operation and the annotation operations the plug-in's commands share.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "plugin/document/color_value.h"
#include "sdk/types.h"

namespace scribova {

// Where a visited container sits: the content holding it, its index there
// and the matrix of that content (always the identity for the top level).
struct ElementLocation {
    PDEContent content = nullptr;
    ASInt32 index = -1;
    ASFixedMatrix matrix{};
};

// Answers true to have the container removed (RemoveFromTaggedContainers);
// ForEachTaggedContainer ignores the answer.
using TaggedContainerVisitor = bool (*)(const ElementLocation& location, PDEElement container, ASInt32 index,
                                        void* user);

class CAcrobatPage {
public:
    CAcrobatPage() = default;
    explicit CAcrobatPage(PDPage page) { Attach(page); }
    virtual ~CAcrobatPage();

    CAcrobatPage(const CAcrobatPage&) = delete;
    CAcrobatPage& operator=(const CAcrobatPage&) = delete;

    // Releases the held content and the previous page, then keeps page.
    void Attach(PDPage page);
    bool IsValid() const { return page_ != nullptr; }
    PDPage GetPDPage() const { return page_; }

    ASInt32 GetNumber() const;
    ASInt32 GetRotation() const;
    bool GetCropBox(ASFixedRect& box) const;
    bool GetMediaBox(ASFixedRect& box) const;
    bool SetCropBox(const ASFixedRect& box);
    PDDoc GetDoc() const;
    CosDoc GetCosDoc() const;

    ASInt32 GetAnnotCount() const;
    PDAnnot GetAnnot(ASInt32 index) const;
    bool RemoveAnnot(ASInt32 index);

    // --- Page content, held for one operation -------------------------------
    bool AcquireContent();
    PDEContent Content() const { return content_; }
    // Writes the content back, tells the host the page changed and lets the
    // content go.
    bool CommitContent();
    void ReleaseContent();
    // Top-level marked-content containers tagged tag, first to last.
    bool ForEachTaggedContainer(ASAtom tag, TaggedContainerVisitor visitor, void* user);
    // The same from last to first, removing those the visitor answers true
    // for; true when any was removed. The caller commits.
    bool RemoveFromTaggedContainers(ASAtom tag, TaggedContainerVisitor visitor, void* user);

    // --- Annotations ----------------------------------------------------------
    // Creates an annotation with the plug-in's entries and appends it to the
    // page; it becomes LastAnnot().
    bool CreateAnnot(ASAtom subtype, const std::wstring& title, const std::wstring& subject,
                     const std::wstring& contents, const ColorValue& colour, double borderWidth,
                     const ASFixedRect& rect, const std::vector<ASFixed>& quadPoints = {});
    // Text markup over a rectangle; with avoidDuplicates, nothing is made
    // where an annotation of the subtype already covers the rectangle.
    bool AddTextMarkup(ASAtom subtype, const std::wstring& title, const std::wstring& subject,
                       const std::wstring& contents, const ColorValue& colour, double borderWidth,
                       const ASFixedRect& rect, bool avoidDuplicates);
    // Markup over one quadrilateral of exactly eight values (x, y of four points).
    bool AddQuadMarkup(const std::string& subtype, const ColorValue& colour, const std::vector<ASFixed>& quad);
    bool AddFreeText(const std::wstring& title, const std::wstring& subject, const std::wstring& contents,
                     const ColorValue& colour, const ASFixedRect& rect);
    bool AddTypewriterText(const std::wstring& title, const std::wstring& subject, const std::wstring& contents,
                           const ColorValue& colour, const ASFixedRect& rect);
    void AddNote(const std::wstring& title, const std::wstring& subject, const std::wstring& contents,
                 const ColorValue& colour, const ASFixedRect& rect);
    // Removes annotations by object number, else by intent ("IT"), else by
    // subtype; then, when asked, the pop-ups of those removed.
    bool RemoveAnnots(const std::set<std::string>& subtypes, const std::set<std::string>& intents,
                      const std::set<ASInt32>& objectNumbers, bool removePopups);
    // Sets or clears Hidden and Locked on annotations of a subtype. Mode 0:
    // all; 1: only those of the colour; 2: those of the colour as asked and
    // all others the opposite way.
    bool SetInkFlags(ASAtom subtype, const ColorValue& colour, ASInt32 colourMode, bool visible, bool locked,
                     bool changeVisibility, bool changeLock);

    PDAnnot LastAnnot() const { return lastAnnot_; }

private:
    void ReleasePage();

    PDPage page_ = nullptr;
    PDEContent content_ = nullptr;
    bool contentHeld_ = false;
    PDAnnot lastAnnot_ = nullptr;
};

// Quad point values of a markup rectangle by page rotation (none for a
// rotation other than 0, 90, 180 or 270).
std::vector<ASFixed> MarkupQuadForRotation(const ASFixedRect& rect, ASInt32 rotation);
// left = smaller x, right = larger x, top = larger y, bottom = smaller y.
ASFixedRect NormalizedRect(const ASFixedRect& rect);
// Whether outer contains inner, edges touching allowed (both normalised first).
bool RectContains(const ASFixedRect& outer, const ASFixedRect& inner);
// Border width as written into "BS": width + 0.5, truncated.
ASInt32 BorderWidthValue(double width);
// Flags after applying a visibility and a lock change (Hidden 2, Locked 0x80).
ASUns32 ApplyInkFlags(ASUns32 flags, bool visible, bool locked, bool changeVisibility, bool changeLock);

}  // namespace scribova
