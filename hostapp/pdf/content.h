// Page content as top-level elements. A page's content stream is split into
// elements (paths, text, marked-content containers, form XObjects, images,
// inline images, and opaque runs for everything else). Elements read from the
// page keep their bytes; only created or changed elements are written anew,
// so committing unchanged content changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostapp/pdf/model.h"

// Lifetime of page-content objects (contents, elements, colour spaces,
// extended graphic states, fonts):
// - Every object is made with one reference, owned by whoever made it, and is
//   tracked as live (Track) from then until its last reference goes.
// - Whatever keeps an object takes a reference of its own (Retain): a content
//   keeps its elements, an element its colour spaces, extended graphic state,
//   fonts and inner content. Handing an object over does not pass a reference.
// - Release drops one reference; the object is deleted with its last one and
//   is no longer live. A page's parsed content is kept by its document (see
//   AcquirePageContent).
// - A handle that is not live (released, or never made here) is refused at the
//   host's tables (genErrBadParm). Inside the host, releasing one is a fault:
//   debug and sanitizer builds report it and abort; release builds ignore it.
struct PDEObjectRec_ {
    virtual ~PDEObjectRec_() = default;
    int refs = 1;
};

struct PDEColorSpaceRec_ : PDEObjectRec_ {
    std::string family = "DeviceGray";   // DeviceGray, DeviceRGB, DeviceCMYK
    int Components() const;
};

struct PDEExtGStateRec_ : PDEObjectRec_ {
    double strokeOpacity = 1.0;
    double fillOpacity = 1.0;
};

struct PDEFontRec_ : PDEObjectRec_ {
    std::string baseFont = "Helvetica";
    std::string encoding = "WinAnsiEncoding";
};

struct PDETextRun {
    std::string bytes;   // codes in the font's encoding
    PDEFontRec_* font = nullptr;   // kept
    PDEGraphicStateRec gstate;     // colour spaces and ext. state kept
    PDETextStateRec tstate;
    ASFixedMatrix matrix;
};

// One number or operator of a parsed element, enough to read back paths,
// matrices and colours.
struct PDEToken {
    enum Kind { Number, Operator, Name, Other } kind = Other;
    double number = 0;
    std::string text;
};

struct PDEElementRec_ : PDEObjectRec_ {
    ~PDEElementRec_() override;
    PDEType kind = kPDEOpaque;
    bool created = false;         // made or changed by a caller: serialised anew
    bool pathRead = false;        // path fields hold the element's path
    std::string bytes;            // the original bytes of a parsed element
    std::vector<PDEToken> tokens; // parsed element: its tokens
    fz_matrix ctmAfter = fz_identity;    // the top-level matrix in force after it

    // Paths.
    std::vector<ASInt32> pathData;   // kinds followed by their points
    ASUns32 paintOp = kPDEStroke;
    PDEGraphicStateRec gstate;       // colour spaces and ext. state are kept
    ASFixedMatrix matrix;            // path matrix

    // Containers.
    ASAtom tag = ASAtomNull;
    pdf_obj* props = nullptr;        // inline property dictionary, kept
    PDEContent inner = nullptr;      // the container's own content, kept; see ContainerContent
    // A parsed container's content is split into elements when first asked
    // for: its bytes are bytes[innerFrom, innerTo), read with these resources.
    bool innerPending = false;
    size_t innerFrom = 0, innerTo = 0;
    pdf_obj* innerResources = nullptr;   // kept while pending

    // Text.
    std::vector<PDETextRun> runs;

    // Form XObjects and images: the resource name drawn.
    std::string xobjectName;
};

struct PDEContentRec_ : PDEObjectRec_ {
    ~PDEContentRec_() override;
    PDDocRec_* doc = nullptr;
    pdf_obj* page = nullptr;         // the page it came from (kept), or null
    pdf_obj* contentsObj = nullptr;  // the page's /Contents when parsed (kept)
    pdf_obj* resources = nullptr;    // the page's resources (kept)
    std::vector<PDEElement> elements;   // each kept
    bool changed = false;
    // Why the content cannot be read as elements (empty when it can). Such
    // content is kept as it was and refuses to be written back.
    std::string unreadable;
};

namespace hostapp::pdf {

// Limits on the page content the host splits into elements. Content past
// them stays as it is (it still renders as its readers can) but cannot be
// listed or edited: readers stop at nesting like that, and the host's work
// and memory stay bounded.
constexpr size_t kMaxContentBytes = 16u << 20;   // decoded bytes of one page's content
constexpr size_t kMaxNesting = 256;              // q/Q, BT/ET and marked content, together
constexpr size_t kMaxArrayNesting = 100;         // arrays within arrays

// A container's own content, split into elements on first use.
PDEContentRec_* ContainerContent(PDEElementRec_& container);

// Every live page-content object is tracked, so a stale or foreign handle is
// refused instead of followed.
void Track(PDEObjectRec_* obj);
bool IsLive(const PDEObjectRec_* obj);
void Retain(PDEObjectRec_* obj);
// Drops one reference (null is allowed). Releasing an object that is not live
// reports it and aborts when kStrayReleaseAborts, and is ignored otherwise.
void Release(PDEObjectRec_* obj);
#if !defined(NDEBUG) || defined(SCRIBOVA_SANITIZED)
inline constexpr bool kStrayReleaseAborts = true;
#else
inline constexpr bool kStrayReleaseAborts = false;
#endif

// Splits content bytes into top-level elements (also used for a container's
// inner content). Never fails: what it cannot classify becomes opaque.
void ParseContent(PDEContentRec_& content, const std::string& bytes, pdf_obj* resources);
// The page's content, parsed once and kept with the document while anyone
// holds it or it has changes not yet written back; content nobody holds is
// kept for a few more pages and then let go (read again when next asked for),
// so going through a long document does not keep every page parsed.
PDEContent AcquirePageContent(PDPageRec_& page);
// A holder's release of the page's content (see AcquirePageContent).
void ReleasePageContent(PDPageRec_& page);
// How many pages' content nobody holds stay parsed.
constexpr size_t kIdleContentsKept = 4;
// Writes the elements back into the page's content stream, when anything changed.
void WritePageContent(PDPageRec_& page, PDEContentRec_& content);
// The bytes of one element (original or serialised anew); adds the resources
// new elements need to the given resource dictionary.
std::string SerializeElement(PDDocRec_& doc, PDEElementRec_& element, pdf_obj* resources);
// Reads the segments, matrix, colours and paint operation of a parsed path.
void ReadParsedPath(PDEElementRec_& element);
// Bounds of an element in user space (empty when not known).
fz_rect ElementBounds(const PDEElementRec_& element);

}  // namespace hostapp::pdf
