/*
 * Splits a page's decoded content bytes into elements (paths, text, images, forms, marked-content
 * containers and opaque runs) and writes changed elements back as a new content stream.
 * AcquirePageContent reads and joins the page's streams, then ParseContent lexes them with MuPDF,
 * tracks q, BT and BDC/BMC nesting, and calls AppendElement whenever a top-level group closes; a
 * container's body is split only when ContainerContent is first called. ReadParsedPath and
 * ElementBounds decode element tokens on demand. SerializeContent copies unchanged elements'
 * original bytes and regenerates changed ones, and WritePageContent stores the result as the
 * page's /Contents. Objects made here are registered by Track and freed by Release when their
 * count runs out, and doc.contents caches one content per page object.
 */
#include "hostapp/pdf/content.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "hostapp/core/atoms.h"

// The element owns one reference to each object released here: its property list, the resources
// kept for a deferred inner parse, its inner content, and the color spaces, ExtGState and fonts of
// its graphic state and text runs. Whoever stores one of these in an element hands that reference
// over with it.
PDEElementRec_::~PDEElementRec_() {
    fz_context* ctx = hostapp::pdf::Ctx();
    pdf_drop_obj(ctx, props);
    pdf_drop_obj(ctx, innerResources);
    if (inner != nullptr) hostapp::pdf::Release(inner);
    hostapp::pdf::Release(gstate.fill.space);
    hostapp::pdf::Release(gstate.stroke.space);
    hostapp::pdf::Release(gstate.extGState);
    for (PDETextRun& run : runs) {
        hostapp::pdf::Release(run.font);
        hostapp::pdf::Release(run.gstate.fill.space);
        hostapp::pdf::Release(run.gstate.stroke.space);
        hostapp::pdf::Release(run.gstate.extGState);
    }
}

// The content holds one reference to each entry of elements, plus its own references to the page,
// /Contents and resource objects taken in AcquirePageContent or WritePageContent.
PDEContentRec_::~PDEContentRec_() {
    for (PDEElement e : elements) hostapp::pdf::Release(e);
    fz_context* ctx = hostapp::pdf::Ctx();
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, contentsObj);
    pdf_drop_obj(ctx, resources);
}

// Any family other than DeviceRGB or DeviceCMYK, DeviceGray included, counts as one component,
// which matches what ColorOps assumes when a spec has no space at all.
int PDEColorSpaceRec_::Components() const {
    if (family == "DeviceRGB") return 3;
    if (family == "DeviceCMYK") return 4;
    return 1;
}

namespace hostapp::pdf {
namespace {

// A function-local static, so the set exists on first use from any caller; it holds every object
// passed to Track that Release has not yet deleted.
std::unordered_set<const PDEObjectRec_*>& Live() {
    static std::unordered_set<const PDEObjectRec_*> live;
    return live;
}

}  // namespace

// AcquirePageContent treats a freshly tracked object as already holding one reference (the
// document's) and retains once more for its caller.
void Track(PDEObjectRec_* obj) { Live().insert(obj); }
// A null pointer is never live, so Release of null is handled before this check.
bool IsLive(const PDEObjectRec_* obj) { return obj != nullptr && Live().count(obj) != 0; }

// Only counts up; unlike Release it does not check that the object is still live.
void Retain(PDEObjectRec_* obj) {
    if (obj != nullptr) ++obj->refs;
}

// The object leaves the live set before it is deleted, so a second Release of the same pointer is
// caught by IsLive instead of reading freed memory.
void Release(PDEObjectRec_* obj) {
    if (obj == nullptr) return;
    if (!IsLive(obj)) {
        // Released twice, or never made here: a reference count is wrong
        // somewhere, and following the pointer would touch freed memory.
        if constexpr (kStrayReleaseAborts) {
            std::fprintf(stderr, "scribova-host: release of a page-content object that is not live (%p)\n",
                         static_cast<const void*>(obj));
            std::abort();
        }
        return;
    }
    // The count may reach zero or below; either way this is the last reference and the object is
    // deleted.
    if (--obj->refs <= 0) {
        Live().erase(obj);
        delete obj;
    }
}

// ---- Lexing ----------------------------------------------------------------

namespace {

// One lexed token with where it ends in the content bytes.
struct Lexed {
    pdf_token tok = PDF_TOK_EOF;
    // The stream offset just past the token; for an inline dictionary this is past its closing >>,
    // since the whole dictionary is parsed at once.
    size_t end = 0;
    // Set only for integer and real tokens.
    double number = 0;
    // The keyword or name text, or the spelling of true, false and null; empty for other tokens.
    std::string text;
    pdf_obj* dict = nullptr;   // an inline dictionary (owned by the caller)
};

// The lexer state: a MuPDF stream over the bytes and its scratch buffer.
class Lexer {
public:
    // bytes_ is stored by reference, so the caller's string must outlive the lexer. ok_ stays
    // false when the stream or lex buffer cannot be set up, and Next then hands back its default
    // EOF token, so a failed setup reads as an empty stream.
    Lexer(const std::string& bytes, pdf_document* doc) : bytes_(bytes), doc_(doc) {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes_.data());
        const size_t size = bytes_.size();
        fz_stream* stm = nullptr;
        pdf_lexbuf* buf = &buf_;
        ok_ = TryGuard([&](fz_context* ctx) {
            stm = fz_open_memory(ctx, data, size);
            pdf_lexbuf_init(ctx, buf, PDF_LEXBUF_SMALL);
        });
        stm_ = stm;
    }
    // The lex buffer is finalized only when its setup succeeded; the stream is dropped in every
    // case.
    ~Lexer() {
        fz_context* ctx = Ctx();
        if (ok_) pdf_lexbuf_fin(ctx, &buf_);
        fz_drop_stream(ctx, stm_);
    }
    // The lexer owns its MuPDF stream and lex buffer, so copying it would free them twice.
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token; PDF_TOK_ERROR or PDF_TOK_EOF end the walk.
    Lexed Next() {
        // When setup failed this default token, whose kind is EOF, ends the caller's walk at once.
        Lexed out;
        if (!ok_) return out;
        pdf_token tok = PDF_TOK_ERROR;
        size_t end = 0;
        pdf_obj* dict = nullptr;
        fz_stream* stm = stm_;
        pdf_lexbuf* buf = &buf_;
        pdf_document* doc = doc_;
        // The values are read out of the lex buffer only after the guarded call returns; a MuPDF
        // error becomes PDF_TOK_ERROR with end left at zero.
        const bool lexed = TryGuard([&](fz_context* ctx) {
            tok = pdf_lex(ctx, stm, buf);
            if (tok == PDF_TOK_OPEN_DICT) dict = pdf_parse_dict(ctx, doc, stm, buf);
            end = static_cast<size_t>(fz_tell(ctx, stm));
        });
        if (!lexed) {
            out.tok = PDF_TOK_ERROR;
            return out;
        }
        out.tok = tok;
        out.end = end;
        out.dict = dict;
        // The lex buffer keeps the last integer, real and text token in separate fields, so which
        // one is read depends on the token kind.
        if (tok == PDF_TOK_INT) out.number = static_cast<double>(buf_.i);
        else if (tok == PDF_TOK_REAL) out.number = buf_.f;
        else if (tok == PDF_TOK_KEYWORD || tok == PDF_TOK_NAME) out.text.assign(buf_.scratch);
        else if (tok == PDF_TOK_TRUE) out.text = "true";
        else if (tok == PDF_TOK_FALSE) out.text = "false";
        else if (tok == PDF_TOK_NULL) out.text = "null";
        return out;
    }

    // After the ID operator of an inline image: skips its data up to and
    // including EI. False when no EI follows.
    bool SkipInlineImageData(size_t from, size_t& end) {
        // Searches for the first EI with white space before it and white space, a delimiter or the
        // end of the bytes after it. For data bytes "xEIz EI Q", the first EI is rejected (x
        // precedes it), the search resumes two bytes past it, and the second EI ends the image.
        size_t pos = from + 1;   // one white-space byte follows ID
        while (pos + 2 <= bytes_.size()) {
            const size_t at = bytes_.find("EI", pos);
            if (at == std::string::npos) return false;
            const bool before = at > 0 && IsSpace(bytes_[at - 1]);
            const bool after = at + 2 == bytes_.size() || IsSpace(bytes_[at + 2]) || IsDelimiter(bytes_[at + 2]);
            if (before && after) {
                // end is the offset just past EI; the stream is moved there so the next token read
                // follows the image.
                end = at + 2;
                return Seek(end);
            }
            pos = at + 2;
        }
        return false;
    }

private:
    // PDF white space, NUL included.
    static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
    static bool IsDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }
    // Answers false when MuPDF cannot reposition the stream, which SkipInlineImageData passes on
    // as a failure.
    bool Seek(size_t pos) {
        fz_stream* stm = stm_;
        return TryGuard([&](fz_context* ctx) { fz_seek(ctx, stm, static_cast<int64_t>(pos), SEEK_SET); });
    }

    const std::string& bytes_;
    pdf_document* doc_;
    fz_stream* stm_ = nullptr;
    pdf_lexbuf buf_{};
    bool ok_ = false;
};

// The path-painting operators; n ends a path without painting it but still completes a path
// element.
bool IsPaintOp(const std::string& op) {
    static const char* ops[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    for (const char* o : ops)
        if (op == o) return true;
    return false;
}

// The text-showing operators, including ' and " which move to the next line before showing.
bool IsTextShowOp(const std::string& op) {
    return op == "Tj" || op == "TJ" || op == "'" || op == "\"";
}

// Looks the name up in the /XObject dictionary of resources; a missing dictionary or entry, a
// subtype other than Image or Form, or a MuPDF error all give kPDEOpaque.
PDEType XObjectKind(pdf_obj* resources, const std::string& name) {
    PDEType kind = kPDEOpaque;
    const char* n = name.c_str();
    TryGuard([&](fz_context* ctx) {
        pdf_obj* xobj = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(XObject)), n);
        pdf_obj* subtype = pdf_dict_get(ctx, xobj, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) kind = kPDEImage;
        else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) kind = kPDEForm;
    });
    return kind;
}

// Reads the six tokens just before opIndex as the matrix operands. For "1 0 0 1 10 20 cm" with cm
// at index 6 this yields a translation by (10, 20); fewer than six tokens, or any non-number among
// them, gives the identity instead.
fz_matrix MatrixFromTokens(const std::vector<PDEToken>& t, size_t opIndex) {
    if (opIndex < 6) return fz_identity;
    for (size_t i = opIndex - 6; i < opIndex; ++i)
        if (t[i].kind != PDEToken::Number) return fz_identity;
    return fz_make_matrix(static_cast<float>(t[opIndex - 6].number), static_cast<float>(t[opIndex - 5].number),
                          static_cast<float>(t[opIndex - 4].number), static_cast<float>(t[opIndex - 3].number),
                          static_cast<float>(t[opIndex - 2].number), static_cast<float>(t[opIndex - 1].number));
}

// What a walk through one element found, to name its kind.
struct Group {
    // The letter of the operator that opened the group, which its closing Q, ET or EMC must match.
    char opener = 0;           // 'q', 'T' (BT), 'M' (BDC/BMC)
    // With exactly one drawing operation a q group takes that operation's kind, so "q 1 0 0 1 5 5
    // cm /Im1 Do Q" becomes one image element; with two or more it is opaque.
    int completions = 0;       // drawing operations inside
    PDEType innerKind = kPDEOpaque;
};

// The element being gathered.
struct Pending {
    // Byte offset where the element began; AppendElement sets it to the end of the element just
    // emitted.
    size_t start = 0;
    std::vector<PDEToken> tokens;
    std::vector<Group> stack;
    PDEType kind = kPDEOpaque;
    bool complete = false;
    ASAtom tag = ASAtomNull;
    // Both dictionaries are owned references, dropped or handed on by AppendElement,
    // MarkUnreadable or the end of ParseContent.
    pdf_obj* props = nullptr;      // the property list of the container being gathered
    pdf_obj* lastDict = nullptr;   // the dictionary most recently read
    // Absolute offsets bounding the body of the outermost BDC/BMC, excluding that operator and its
    // closing EMC.
    size_t innerStart = 0, innerEnd = 0;
    std::string lastName, xobject;
    // The two most recent name operands. In "/Span /MC0 BDC" the tag is the second-last name and
    // /MC0 is the key of the property list; in "/Span <</MCID 0>> BDC" the names inside the
    // dictionary are never seen as tokens, so the tag is the last name.
    std::string secondLastName;
};

}  // namespace

namespace {

void AppendElement(PDEContentRec_& content, const std::string& bytes, Pending& p, size_t end, fz_matrix& ctm,
                   pdf_obj* resources);
void MarkUnreadable(PDEContentRec_& content, const std::string& bytes, Pending& p, const std::string& why);

// At top level a drawing operation completes the element right away and count is ignored. Inside a
// group it adds count to the innermost group and records kind as that group's inner kind; a count
// of zero, from a nested group that drew nothing, changes neither.
void NoteCompletion(Pending& p, PDEType kind, int count = 1) {
    if (p.stack.empty()) {
        p.kind = kind;
        p.complete = true;
    } else if (count > 0) {
        Group& g = p.stack.back();
        g.completions += count;
        g.innerKind = kind;
    }
}

}  // namespace

// The elements are cut back to back (every AppendElement starts at the previous end), and trailing
// bytes are appended to the last element or kept as one more, so the elements' bytes joined in
// order give back the input. Operand tokens belong to the element of the operator they precede.
void ParseContent(PDEContentRec_& content, const std::string& bytes, pdf_obj* resources) {
    // The document is passed to the lexer for parsing inline dictionaries and may be null.
    pdf_document* pdoc = content.doc != nullptr ? content.doc->doc : nullptr;
    Lexer lexer(bytes, pdoc);
    Pending p;
    fz_matrix ctm = fz_identity;
    // Whether the token just before the current operator was an inline dictionary, which tells
    // "/Tag <<...>> BDC" apart from "/Tag /Name BDC".
    bool prevWasDict = false;
    // Depth of open arrays; a ] with no [ open is ignored rather than going below zero.
    size_t arrays = 0;
    for (;;) {
        Lexed t = lexer.Next();
        if (t.tok == PDF_TOK_EOF || t.tok == PDF_TOK_ERROR) break;
        // Past the array limit the rest of the bytes become one opaque element and the content is
        // marked unreadable, so it can still be shown but not written back.
        if (t.tok == PDF_TOK_OPEN_ARRAY && ++arrays > kMaxArrayNesting) {
            MarkUnreadable(content, bytes, p, "arrays nest deeper than " + std::to_string(kMaxArrayNesting) + " levels");
            return;
        }
        if (t.tok == PDF_TOK_CLOSE_ARRAY && arrays > 0) --arrays;
        // Dictionaries, strings, booleans and null become tokens of the default kind with no
        // value; brackets keep only their text.
        PDEToken token;
        if (t.tok == PDF_TOK_INT || t.tok == PDF_TOK_REAL) {
            token.kind = PDEToken::Number;
            token.number = t.number;
        } else if (t.tok == PDF_TOK_NAME) {
            token.kind = PDEToken::Name;
            token.text = t.text;
            p.secondLastName = p.lastName;
            p.lastName = t.text;
        } else if (t.tok == PDF_TOK_KEYWORD) {
            token.kind = PDEToken::Operator;
            token.text = t.text;
        } else if (t.tok == PDF_TOK_OPEN_ARRAY) {
            token.text = "[";
        } else if (t.tok == PDF_TOK_CLOSE_ARRAY) {
            token.text = "]";
        }
        // Only the most recent dictionary is kept; the previous one is dropped so each is owned
        // exactly once.
        if (t.dict != nullptr) {
            // Keep the dictionary that may be the property list of a BDC.
            pdf_drop_obj(Ctx(), p.lastDict);
            p.lastDict = t.dict;
        }
        p.tokens.push_back(token);
        const bool isDict = t.dict != nullptr;
        // Operands only accumulate; just an operator can complete an element.
        if (token.kind != PDEToken::Operator) {
            prevWasDict = isDict;
            continue;
        }
        const bool dictBefore = prevWasDict;
        prevWasDict = false;

        const std::string& op = token.text;
        // The dictionary entries between BI and ID are lexed and discarded, the image data is
        // skipped by byte search, and a synthetic EI token is added. t.end moves past EI only when
        // one is found; otherwise the element ends where BI ended.
        if (op == "BI") {
            // Dictionary entries until ID, then raw data until EI.
            for (;;) {
                Lexed k = lexer.Next();
                // An entry's value may be a dictionary (DecodeParms): not kept.
                pdf_drop_obj(Ctx(), k.dict);
                if (k.tok == PDF_TOK_EOF || k.tok == PDF_TOK_ERROR) break;
                if (k.tok == PDF_TOK_KEYWORD && k.text == "ID") {
                    size_t end = 0;
                    if (lexer.SkipInlineImageData(k.end, end)) t.end = end;
                    break;
                }
            }
            p.tokens.push_back(PDEToken{PDEToken::Operator, 0, "EI"});
            NoteCompletion(p, kPDEInlineImage);
        } else if ((op == "q" || op == "BT" || op == "BDC" || op == "BMC") && p.stack.size() >= kMaxNesting) {
            MarkUnreadable(content, bytes, p, "operators nest deeper than " + std::to_string(kMaxNesting) + " levels");
            return;
        } else if (op == "q") {
            p.stack.push_back(Group{'q'});
        } else if (op == "BT") {
            p.stack.push_back(Group{'T'});
        } else if (op == "BDC" || op == "BMC") {
            // Only the outermost BDC/BMC sets the element's tag, property list and body start;
            // nested ones just push a group.
            if (p.stack.empty()) {
                // The container's own property list: the dictionary just
                // before its BDC, never one of a container nested inside it.
                const bool inlineProps = op == "BDC" && dictBefore;
                // For BMC or an inline property list the last name is the tag; for a named
                // property list the last name is the resource key and the second-last is the tag.
                const std::string& tag = op == "BMC" || inlineProps ? p.lastName : p.secondLastName;
                p.tag = hostapp::InternAtom(tag.c_str());
                pdf_drop_obj(Ctx(), p.props);
                p.props = nullptr;
                if (inlineProps) {
                    p.props = p.lastDict;
                    p.lastDict = nullptr;
                }
                if (op == "BDC" && !inlineProps && !p.lastName.empty()) {
                    // Named property list: look it up in the resources.
                    const char* name = p.lastName.c_str();
                    pdf_obj* found = nullptr;
                    TryGuard([&](fz_context* ctx) {
                        // The entry is kept so p.props owns it; a missing /Properties dictionary
                        // or entry leaves it null.
                        found = pdf_keep_obj(ctx, pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Properties)), name));
                    });
                    p.props = found;
                }
                // The body starts right after the BDC/BMC operator.
                p.innerStart = t.end;
            }
            p.stack.push_back(Group{'M'});
        } else if (op == "Q" || op == "ET" || op == "EMC") {
            // A closer that matches no open group is dropped inside a group; at top level it
            // becomes an opaque element of its own, keeping the bytes as written.
            const char want = op == "Q" ? 'q' : op == "ET" ? 'T' : 'M';
            if (p.stack.empty() || p.stack.back().opener != want) {
                if (p.stack.empty()) NoteCompletion(p, kPDEOpaque);   // unbalanced: keep as written
            } else {
                const Group g = p.stack.back();
                p.stack.pop_back();
                // Three bytes back from the end of EMC, so the body stops before EMC: for bytes
                // "/P BMC 0 0 m 5 5 l S EMC", innerEnd points at the E.
                if (want == 'M' && p.stack.empty()) p.innerEnd = t.end - 3;
                PDEType kind = kPDEOpaque;
                if (want == 'T') kind = kPDEText;
                else if (want == 'M') kind = kPDEContainer;
                else kind = g.completions == 1 ? g.innerKind : kPDEOpaque;
                if (p.stack.empty()) {
                    p.kind = kind;
                    p.complete = true;
                } else if (want == 'T') {
                    // A nested BT counts as one text completion of the enclosing group.
                    NoteCompletion(p, kPDEText);
                } else {
                    // A nested q or marked-content group passes all its completions up, so an
                    // outer q holding a q with two paths still counts two and ends opaque; a
                    // nested container always passes up kPDEOpaque, so "q /P BMC 0 0 m S EMC Q" is
                    // opaque too.
                    NoteCompletion(p, g.completions == 1 && want == 'q' ? g.innerKind : kPDEOpaque, g.completions);
                }
            }
        } else if (IsPaintOp(op)) {
            NoteCompletion(p, kPDEPath);
        } else if (op == "Do") {
            // The xobject name is recorded only for a Do at top level.
            const PDEType kind = XObjectKind(resources, p.lastName);
            if (p.stack.empty()) p.xobject = p.lastName;
            NoteCompletion(p, kind);
        } else if (op == "sh" || op == "MP" || op == "DP" || op == "d0" || op == "d1") {
            NoteCompletion(p, kPDEOpaque);
        } else if (IsTextShowOp(op) && p.stack.empty()) {
            NoteCompletion(p, kPDEOpaque);
        } else if (op == "cm" && p.stack.empty()) {
            // A matrix set outside any q/Q stays in force for what follows.
            ctm = fz_concat(MatrixFromTokens(p.tokens, p.tokens.size() - 1), ctm);
        }
        // Emitting resets p, so the next element starts just after this operator.
        if (p.complete) AppendElement(content, bytes, p, t.end, ctm, resources);
    }
    // What is left (trailing white space, or an unfinished run) is kept as written.
    if (p.start < bytes.size()) {
        const bool onlySpace = bytes.find_first_not_of(" \t\r\n\f", p.start) == std::string::npos;
        if (onlySpace && !content.elements.empty() && !content.elements.back()->created) {
            content.elements.back()->bytes += bytes.substr(p.start);
        } else {
            p.kind = kPDEOpaque;
            AppendElement(content, bytes, p, bytes.size(), ctm, resources);
        }
    }
    // Only dictionaries gathered after the last emitted element are still held here.
    pdf_drop_obj(Ctx(), p.props);
    pdf_drop_obj(Ctx(), p.lastDict);
}

namespace {

// Content that cannot be split: kept whole, as one opaque run after the
// elements read so far, and marked so that it is never written back.
void MarkUnreadable(PDEContentRec_& content, const std::string& bytes, Pending& p, const std::string& why) {
    pdf_drop_obj(Ctx(), p.props);
    pdf_drop_obj(Ctx(), p.lastDict);
    const size_t start = p.start;
    p = Pending{};
    p.start = start;
    p.kind = kPDEOpaque;
    fz_matrix ctm = fz_identity;
    AppendElement(content, bytes, p, bytes.size(), ctm, nullptr);
    content.unreadable = why;
}

}  // namespace

// The body is parsed on the first call only; innerPending is cleared first, and the kept resources
// are dropped afterwards since no later parse needs them. An empty or out-of-range body leaves
// inner with no elements.
PDEContentRec_* ContainerContent(PDEElementRec_& e) {
    if (e.inner == nullptr || !e.innerPending) return e.inner;
    e.innerPending = false;
    if (e.innerTo > e.innerFrom && e.innerTo <= e.bytes.size())
        ParseContent(*e.inner, e.bytes.substr(e.innerFrom, e.innerTo - e.innerFrom), e.innerResources);
    pdf_drop_obj(Ctx(), e.innerResources);
    e.innerResources = nullptr;
    return e.inner;
}

namespace {

// The new element is tracked with the one reference that content.elements holds, and the gathered
// tokens move into it.
void AppendElement(PDEContentRec_& content, const std::string& bytes, Pending& p, size_t end, fz_matrix& ctm,
                   pdf_obj* resources) {
    auto* e = new PDEElementRec_();
    Track(e);
    e->kind = p.kind;
    e->bytes = bytes.substr(p.start, end - p.start);
    e->tokens = std::move(p.tokens);
    e->ctmAfter = ctm;
    if (e->kind == kPDEForm || e->kind == kPDEImage) e->xobjectName = p.xobject;
    if (e->kind == kPDEContainer) {
        e->tag = p.tag;
        // The container takes over p.props, so the drop below does not free it.
        e->props = p.props;
        p.props = nullptr;
        auto* inner = new PDEContentRec_();
        Track(inner);
        inner->doc = content.doc;
        e->inner = inner;
        // Split on first use: splitting every level now would read deeply
        // nested content once per level.
        if (p.innerEnd > p.innerStart) {
            e->innerPending = true;
            // The body offsets are made relative to the element's own bytes: an element starting
            // at 100 whose BDC ends at 112 and whose EMC starts at 150 gets innerFrom 12 and
            // innerTo 50.
            e->innerFrom = p.innerStart - p.start;
            e->innerTo = p.innerEnd - p.start;
            // The resources are kept so ContainerContent can resolve names inside the body when it
            // parses later.
            e->innerResources = pdf_keep_obj(Ctx(), resources);
        }
    }
    content.elements.push_back(e);
    pdf_drop_obj(Ctx(), p.props);
    pdf_drop_obj(Ctx(), p.lastDict);
    p = Pending{};
    p.start = end;
}

}  // namespace

// ---- Reading parsed elements -------------------------------------------------

namespace {

// Points stored per segment kind in pathData; close-path and unknown kinds carry none.
int PointsOf(ASInt32 kind) {
    switch (kind) {
        case kPDEMoveTo:
        case kPDELineTo: return 1;
        case kPDECurveTo: return 3;
        case kPDECurveToV:
        case kPDECurveToY:
        case kPDERect: return 2;
        default: return 0;
    }
}

void PushPoint(std::vector<ASInt32>& data, double x, double y) {
    data.push_back(FloatToFixed(x));
    data.push_back(FloatToFixed(y));
}

// Numbers just before token i.
bool Operands(const std::vector<PDEToken>& t, size_t i, size_t n, double* out) {
    if (i < n) return false;
    for (size_t k = 0; k < n; ++k) {
        const PDEToken& tok = t[i - n + k];
        if (tok.kind != PDEToken::Number) return false;
        out[k] = tok.number;
    }
    return true;
}

}  // namespace

// Decodes once, guarded by pathRead. pathData becomes a list of segment kinds, each followed by
// its points as fixed-point x, y pairs: "0 0 m 10 0 l S" gives [MoveTo, 0, 0, LineTo, 10, 0] with
// a stroke paint operation. Only the element's own tokens are read, so state set by earlier
// elements is not reflected; operators with missing or non-number operands are skipped.
void ReadParsedPath(PDEElementRec_& e) {
    if (e.pathRead || e.kind != kPDEPath) return;
    e.pathRead = true;
    e.pathData.clear();
    fz_matrix local = fz_identity;
    double v[6];
    for (size_t i = 0; i < e.tokens.size(); ++i) {
        const PDEToken& t = e.tokens[i];
        if (t.kind != PDEToken::Operator) continue;
        const std::string& op = t.text;
        if (op == "m" && Operands(e.tokens, i, 2, v)) {
            e.pathData.push_back(kPDEMoveTo), PushPoint(e.pathData, v[0], v[1]);
        } else if (op == "l" && Operands(e.tokens, i, 2, v)) {
            e.pathData.push_back(kPDELineTo), PushPoint(e.pathData, v[0], v[1]);
        } else if (op == "c" && Operands(e.tokens, i, 6, v)) {
            e.pathData.push_back(kPDECurveTo);
            for (int k = 0; k < 3; ++k) PushPoint(e.pathData, v[2 * k], v[2 * k + 1]);
        } else if ((op == "v" || op == "y") && Operands(e.tokens, i, 4, v)) {
            e.pathData.push_back(op == "v" ? kPDECurveToV : kPDECurveToY);
            PushPoint(e.pathData, v[0], v[1]);
            PushPoint(e.pathData, v[2], v[3]);
        } else if (op == "re" && Operands(e.tokens, i, 4, v)) {
            e.pathData.push_back(kPDERect);
            PushPoint(e.pathData, v[0], v[1]);
            PushPoint(e.pathData, v[2], v[3]);
        } else if (op == "h") {
            e.pathData.push_back(kPDEClosePath);
        } else if (op == "cm") {
            // Each cm is applied before the matrix gathered so far, as on the page; the result
            // becomes the element's matrix.
            local = fz_concat(MatrixFromTokens(e.tokens, i), local);
        } else if (op == "w" && Operands(e.tokens, i, 1, v)) {
            e.gstate.lineWidth = FloatToFixed(v[0]);
        } else if (op == "J" && Operands(e.tokens, i, 1, v)) {
            e.gstate.lineCap = static_cast<ASInt32>(v[0]);
        } else if (op == "j" && Operands(e.tokens, i, 1, v)) {
            e.gstate.lineJoin = static_cast<ASInt32>(v[0]);
        } else if (op == "M" && Operands(e.tokens, i, 1, v)) {
            e.gstate.miterLimit = FloatToFixed(v[0]);
        } else if (op == "i" && Operands(e.tokens, i, 1, v)) {
            e.gstate.flatness = FloatToFixed(v[0]);
        } else if (op == "RG" || op == "rg" || op == "G" || op == "g" || op == "K" || op == "k") {
            // Upper-case color operators set the stroke color, lower-case the fill.
            const bool stroke = std::isupper(static_cast<unsigned char>(op[0])) != 0;
            const size_t n = (op == "RG" || op == "rg") ? 3 : (op == "K" || op == "k") ? 4 : 1;
            if (!Operands(e.tokens, i, n, v)) continue;
            PDEColorSpecRec& spec = stroke ? e.gstate.stroke : e.gstate.fill;
            // The old space is released before the spec takes a fresh Device space whose only
            // reference it then holds.
            Release(spec.space);
            auto* space = new PDEColorSpaceRec_();
            Track(space);
            space->family = n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : "DeviceGray";
            spec.space = space;
            spec.value = PDEColorValueRec{};
            for (size_t k = 0; k < n; ++k) spec.value.color[k] = FloatToFixed(v[k]);
        } else if (IsPaintOp(op)) {
            // n is invisible; S and s stroke; B, B*, b and b* both stroke and fill; f, F and f*
            // fill. The starred forms add even-odd filling.
            e.paintOp = (op == "n") ? kPDEInvisible
                      : (op == "S" || op == "s") ? kPDEStroke
                      : (op == "B" || op == "B*" || op == "b" || op == "b*") ? (kPDEStroke | kPDEFill)
                      : kPDEFill;
            if (op == "f*" || op == "B*" || op == "b*") e.paintOp |= kPDEEoFill;
        }
    }
    e.matrix = ASFixedMatrix{FloatToFixed(local.a), FloatToFixed(local.b), FloatToFixed(local.c),
                             FloatToFixed(local.d), FloatToFixed(local.e), FloatToFixed(local.f)};
    // The tokens are kept, since ElementBounds and later reads may use them; only spare capacity
    // is freed.
    e.tokens.shrink_to_fit();
}

namespace {

// h and v hold the translation, placed in MuPDF's e and f.
fz_matrix ToMatrix(const ASFixedMatrix& m) {
    return fz_make_matrix(static_cast<float>(FixedToFloat(m.a)), static_cast<float>(FixedToFloat(m.b)),
                          static_cast<float>(FixedToFloat(m.c)), static_cast<float>(FixedToFloat(m.d)),
                          static_cast<float>(FixedToFloat(m.h)), static_cast<float>(FixedToFloat(m.v)));
}

// Every stored point is transformed, curve control points included, so a curve's bounds can be
// larger than the curve. A re segment stores a corner and a width and height, from which all four
// corners are taken. The walk stops at an unknown kind or truncated data.
fz_rect PathBounds(const std::vector<ASInt32>& data, const fz_matrix& m) {
    fz_rect r = fz_empty_rect;
    auto include = [&r](fz_point pt) { r = fz_include_point_in_rect(r, pt); };
    for (size_t i = 0; i < data.size();) {
        const ASInt32 kind = data[i++];
        const int n = PointsOf(kind);
        if (kind < 0 || kind > kPDEClosePath || i + 2 * n > data.size()) break;
        auto at = [&](int k) {
            return fz_make_point(static_cast<float>(FixedToFloat(data[i + 2 * k])), static_cast<float>(FixedToFloat(data[i + 2 * k + 1])));
        };
        if (kind == kPDERect) {
            const fz_point corner = at(0), size = at(1);
            for (fz_point p : {corner, fz_make_point(corner.x + size.x, corner.y), fz_make_point(corner.x, corner.y + size.y),
                               fz_make_point(corner.x + size.x, corner.y + size.y)})
                include(fz_transform_point(p, m));
        } else {
            for (int k = 0; k < n; ++k) include(fz_transform_point(at(k), m));
        }
        i += static_cast<size_t>(2 * n);
    }
    return r;
}

}  // namespace

// The const_cast lets bounds fill the element's caches: path data and a container's deferred
// parse. Path bounds use the element's own matrix, not the page matrix left in force before it.
// Images map the unit square through the cm operators inside the element, and kinds not handled
// give an empty rect.
fz_rect ElementBounds(const PDEElementRec_& element) {
    PDEElementRec_& e = const_cast<PDEElementRec_&>(element);
    switch (e.kind) {
        case kPDEPath:
            ReadParsedPath(e);
            return PathBounds(e.pathData, ToMatrix(e.matrix));
        case kPDEContainer: {
            fz_rect r = fz_empty_rect;
            if (PDEContentRec_* inner = ContainerContent(e))
                for (PDEElement child : inner->elements) {
                    const fz_rect b = ElementBounds(*child);
                    // Children with empty bounds are skipped, so a container with none gives an
                    // empty rect.
                    if (fz_is_valid_rect(b)) r = fz_is_valid_rect(r) ? fz_union_rect(r, b) : b;
                }
            return r;
        }
        case kPDEImage:
        case kPDEInlineImage: {
            fz_matrix local = fz_identity;
            for (size_t i = 0; i < e.tokens.size(); ++i)
                if (e.tokens[i].kind == PDEToken::Operator && e.tokens[i].text == "cm")
                    local = fz_concat(MatrixFromTokens(e.tokens, i), local);
            return fz_transform_rect(fz_unit_rect, local);
        }
        default:
            return fz_empty_rect;
    }
}

// ---- Writing -------------------------------------------------------------------

namespace {

// Four decimals with trailing zeros trimmed: 1.5 prints "1.5000" and becomes "1.5", 2.0 becomes
// "2", and anything below 1e-6 in size is written "0".
std::string Num(double v) {
    if (std::fabs(v) < 1e-6) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string Fx(ASFixed f) { return Num(FixedToFloat(f)); }

std::string MatrixOp(const fz_matrix& m) {
    return Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) + " cm\n";
}

// Compares with a tolerance so matrices that went through fixed-point rounding still count as the
// identity.
bool IsIdentity(const fz_matrix& m) {
    return std::fabs(m.a - 1) < 1e-6 && std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6 && std::fabs(m.d - 1) < 1e-6 &&
           std::fabs(m.e) < 1e-6 && std::fabs(m.f) < 1e-6;
}

// The operator follows the component count: a DeviceRGB fill of (1, 0, 0) writes "1 0 0 rg", and a
// spec with no space writes one gray value with g or G.
std::string ColorOps(const PDEColorSpecRec& spec, bool stroke) {
    const int n = spec.space != nullptr ? static_cast<const PDEColorSpaceRec_*>(spec.space)->Components() : 1;
    std::string out;
    for (int i = 0; i < n; ++i) out += Fx(spec.value.color[i]) + " ";
    const char* op = n == 3 ? (stroke ? "RG" : "rg") : n == 4 ? (stroke ? "K" : "k") : (stroke ? "G" : "g");
    return out + op + "\n";
}

// Adds an entry to a category of the resources under a fresh name.
std::string AddResource(pdf_obj* resources, pdf_obj* category, const char* prefix, pdf_obj* value) {
    char name[64] = {};
    TryGuard([&](fz_context* ctx) {
        pdf_obj* dict = pdf_dict_get(ctx, resources, category);
        if (!pdf_is_dict(ctx, dict)) dict = pdf_dict_put_dict(ctx, resources, category, 4);
        for (int i = 1;; ++i) {
            fz_snprintf(name, sizeof name, "%s%d", prefix, i);
            if (pdf_dict_gets(ctx, dict, name) == nullptr) break;
        }
        pdf_dict_puts(ctx, dict, name, value);
    });
    return name;
}

// Each call adds a new ExtGState entry holding only ca and CA, even for opacities already present
// in the resources; no state, no resources or a failed dictionary gives no operator.
std::string ExtGStateOp(PDDocRec_& doc, PDEExtGState gs, pdf_obj* resources) {
    if (gs == nullptr || resources == nullptr) return {};
    const auto* rec = static_cast<const PDEExtGStateRec_*>(gs);
    pdf_obj* dict = nullptr;
    const float ca = static_cast<float>(rec->fillOpacity), CA = static_cast<float>(rec->strokeOpacity);
    pdf_document* pdoc = doc.doc;
    if (!TryGuard([&](fz_context* ctx) {
            dict = pdf_new_dict(ctx, pdoc, 3);
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put_real(ctx, dict, PDF_NAME(ca), ca);
            pdf_dict_put_real(ctx, dict, PDF_NAME(CA), CA);
        }))
        return {};
    const std::string name = AddResource(resources, PDF_NAME(ExtGState), "SbGS", dict);
    pdf_drop_obj(Ctx(), dict);
    return "/" + name + " gs\n";
}

// Colors are always written; line width, miter limit, flatness, cap, join and the dash (at most
// kPDEMaxDashes lengths, so a count of zero writes "[] 0 d") only with withLines.
std::string GStateOps(PDDocRec_& doc, const PDEGraphicStateRec& g, pdf_obj* resources, bool withLines) {
    std::string out = ColorOps(g.stroke, true) + ColorOps(g.fill, false);
    if (withLines) {
        out += Fx(g.lineWidth) + " w " + Fx(g.miterLimit) + " M " + Fx(g.flatness) + " i " +
               std::to_string(g.lineCap) + " J " + std::to_string(g.lineJoin) + " j\n";
        out += "[";
        for (int i = 0; i < g.dash.count && i < kPDEMaxDashes; ++i) out += (i ? " " : "") + Fx(g.dash.lengths[i]);
        out += "] " + Fx(g.dash.phase) + " d\n";
    }
    return out + ExtGStateOp(doc, g.extGState, resources);
}

// The inverse of ReadParsedPath: ops is indexed by segment kind, so its order follows the kind
// values for m, l, c, v, y, re and h. Writing stops at an unknown kind or a truncated segment.
std::string PathOps(const std::vector<ASInt32>& data) {
    static const char* ops[] = {"m", "l", "c", "v", "y", "re", "h"};
    std::string out;
    for (size_t i = 0; i < data.size();) {
        const ASInt32 kind = data[i++];
        if (kind < 0 || kind > kPDEClosePath) break;
        const int n = PointsOf(kind);
        if (i + 2 * n > data.size()) break;
        for (int k = 0; k < 2 * n; ++k) out += Fx(data[i + k]) + " ";
        out += std::string(ops[kind]) + "\n";
        i += static_cast<size_t>(2 * n);
    }
    return out;
}

// The inverse of the mapping in ReadParsedPath: stroke, fill and even-odd give B*, fill alone f,
// and no flags n.
std::string PaintOp(ASUns32 op) {
    const bool stroke = op & kPDEStroke, fill = op & kPDEFill, eo = op & kPDEEoFill;
    if (stroke && fill) return eo ? "B*\n" : "B\n";
    if (fill) return eo ? "f*\n" : "f\n";
    if (stroke) return "S\n";
    return "n\n";
}

// Every byte as two upper-case hex digits, so the text needs no escaping: "Hi" becomes <4869>.
std::string HexString(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + ">";
}

// Each call adds a new indirect Type1 font object with the run's base font and, when set, its
// encoding, under a fresh resource name. The working dictionary is always dropped; the indirect
// reference is dropped once the resources hold it. Failure raises pdErrBadContent.
std::string FontResource(PDDocRec_& doc, PDEFontRec_* font, pdf_obj* resources) {
    pdf_obj* dict = nullptr;
    const char* base = font->baseFont.c_str();
    const char* enc = font->encoding.c_str();
    pdf_document* pdoc = doc.doc;
    if (!TryGuard([&](fz_context* ctx) {
            pdf_obj* f = pdf_new_dict(ctx, pdoc, 4);
            fz_try(ctx) {
                pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type1));
                pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), base);
                if (*enc) pdf_dict_put_name(ctx, f, PDF_NAME(Encoding), enc);
                dict = pdf_add_object(ctx, pdoc, f);
            }
            fz_always(ctx) { pdf_drop_obj(ctx, f); }
            fz_catch(ctx) { fz_rethrow(ctx); }
        }))
        ASRaise(pdErrBadContent);
    const std::string name = AddResource(resources, PDF_NAME(Font), "SbF", dict);
    pdf_drop_obj(Ctx(), dict);
    return name;
}

// Prints the dictionary in tight ASCII form for inline use after a BDC tag; any failure gives an
// empty string.
std::string PropsText(pdf_obj* props) {
    std::string out;
    char* text = nullptr;
    size_t len = 0;
    TryGuard([&](fz_context* ctx) { text = pdf_sprint_obj(ctx, nullptr, 0, &len, props, 1, 1); });
    if (text != nullptr) {
        out.assign(text, len);
        fz_free(Ctx(), text);
    }
    return out;
}

bool ContentChanged(const PDEContentRec_& content);

// A container whose body has not been parsed cannot have been edited, so it counts as unchanged.
bool ElementChanged(const PDEElementRec_& e) {
    return e.created || (e.kind == kPDEContainer && e.inner != nullptr && !e.innerPending && ContentChanged(*e.inner));
}

bool ContentChanged(const PDEContentRec_& content) {
    if (content.changed) return true;
    for (PDEElement e : content.elements)
        if (ElementChanged(*e)) return true;
    return false;
}

std::string SerializeElementAs(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources, bool commit);

// The content's bytes. With commit, elements written anew take these bytes as
// their own, as if they had been read from the page.
std::string SerializeContent(PDDocRec_& doc, PDEContentRec_& content, pdf_obj* resources, bool commit) {
    std::string out;
    fz_matrix ctm = fz_identity;
    for (PDEElement e : content.elements) {
        if (ElementChanged(*e)) {
            std::string body = SerializeElementAs(doc, *e, resources, commit);
            // Undo a matrix the page left in force, so new elements sit in user space.
            if (!IsIdentity(ctm)) body = "q\n" + MatrixOp(fz_invert_matrix(ctm)) + body + "Q\n";
            // A line break before generated bytes keeps them from running into the last token of
            // the bytes before.
            if (!out.empty() && out.back() != '\n') body.insert(0, "\n");
            out += body;
            // With commit, the generated bytes replace the element's own and it counts as read, so
            // a later write copies it unchanged.
            if (commit) {
                e->bytes = body;
                e->created = false;
                e->ctmAfter = ctm;
            }
        } else {
            out += e->bytes;
            ctm = e->ctmAfter;
        }
    }
    if (commit) content.changed = false;
    return out;
}

// Unchanged elements give back their original bytes. Paths are written inside q/Q with their
// matrix, full graphic state, segments and paint operator. Containers write their tag (Span when
// the atom has no text), inline properties and the serialized body. Each text run gets its own
// BT/ET with its full text state, Tm and a hex string shown by Tj. Other kinds keep their bytes.
std::string SerializeElementAs(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources, bool commit) {
    if (!ElementChanged(e)) return e.bytes;
    std::string out;
    switch (e.kind) {
        case kPDEPath: {
            out = "q\n";
            const fz_matrix m = ToMatrix(e.matrix);
            if (!IsIdentity(m)) out += MatrixOp(m);
            out += GStateOps(doc, e.gstate, resources, true) + PathOps(e.pathData) + PaintOp(e.paintOp) + "Q\n";
            break;
        }
        case kPDEContainer: {
            const char* tag = hostapp::AtomString(e.tag);
            out = "/" + std::string(tag != nullptr ? tag : "Span");
            out += e.props != nullptr ? " " + PropsText(e.props) + " BDC\n" : " BMC\n";
            if (PDEContentRec_* inner = ContainerContent(e)) out += SerializeContent(doc, *inner, resources, commit);
            if (!out.empty() && out.back() != '\n') out += '\n';
            out += "EMC\n";
            break;
        }
        case kPDEText: {
            // A text element with no runs writes nothing at all.
            if (e.runs.empty()) return {};
            out = "q\n";
            for (PDETextRun& run : e.runs) {
                const std::string font = FontResource(doc, run.font, resources);
                const PDETextStateRec& ts = run.tstate;
                out += GStateOps(doc, run.gstate, resources, true);
                out += "BT\n/" + font + " " + Fx(ts.fontSize) + " Tf " + Fx(ts.charSpacing) + " Tc " +
                       Fx(ts.wordSpacing) + " Tw " + Fx(ts.horizontalScale) + " Tz " + Fx(ts.leading) + " TL " +
                       Fx(ts.textRise) + " Ts " + std::to_string(ts.renderMode) + " Tr\n";
                const fz_matrix m = ToMatrix(run.matrix);
                out += Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) +
                       " Tm\n" + HexString(run.bytes) + " Tj\nET\n";
            }
            out += "Q\n";
            break;
        }
        default:
            out = e.bytes;
    }
    return out;
}

}  // namespace

// Writes nothing back into the elements, but the fonts and ExtGStates it writes are still added to
// resources.
std::string SerializeElement(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources) {
    return SerializeElementAs(doc, e, resources, false);
}

namespace {

// Inside a guard: appends a content stream's decoded bytes to joined, reading
// no more than limit bytes in all. Answers false when there were more.
bool AppendBounded(fz_context* ctx, fz_buffer* joined, pdf_obj* stream, size_t limit) {
    fz_stream* stm = pdf_open_stream(ctx, stream);
    bool whole = true;
    fz_try(ctx) {
        unsigned char chunk[65536];
        for (;;) {
            const size_t n = fz_read(ctx, stm, chunk, sizeof chunk);
            if (n == 0) break;
            if (joined->len + n > limit) {
                whole = false;
                break;
            }
            fz_append_data(ctx, joined, chunk, n);
        }
    }
    fz_always(ctx) { fz_drop_stream(ctx, stm); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return whole;
}

// The page's content bytes (all its streams, joined by a line break), its
// /Contents object and resources. Raises pdErrBadContent when they cannot be
// read; whole is false (and the bytes incomplete) past kMaxContentBytes.
std::string ReadPageContents(PDPageRec_& page, pdf_obj*& contentsObj, pdf_obj*& resources, bool& whole) {
    fz_buffer* joined = nullptr;
    pdf_obj* pageObj = page.obj;
    bool complete = true;
    Guard([&](fz_context* ctx) {
        contentsObj = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
        resources = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
        joined = fz_new_buffer(ctx, 1024);
        fz_try(ctx) {
            if (pdf_is_array(ctx, contentsObj)) {
                for (int i = 0, n = pdf_array_len(ctx, contentsObj); i < n && complete; ++i) {
                    pdf_obj* s = pdf_array_get(ctx, contentsObj, i);
                    if (!pdf_is_stream(ctx, s)) continue;
                    if (i > 0) fz_append_byte(ctx, joined, '\n');
                    complete = AppendBounded(ctx, joined, s, kMaxContentBytes);
                }
            } else if (pdf_is_stream(ctx, contentsObj)) {
                complete = AppendBounded(ctx, joined, contentsObj, kMaxContentBytes);
            }
        }
        fz_catch(ctx) {
            fz_drop_buffer(ctx, joined);
            joined = nullptr;
            fz_rethrow(ctx);
        }
    }, pdErrBadContent);
    whole = complete;
    if (!complete) {
        fz_drop_buffer(Ctx(), joined);
        return {};
    }
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(Ctx(), joined, &data);
    std::string bytes(reinterpret_cast<const char*>(data), len);
    fz_drop_buffer(Ctx(), joined);
    return bytes;
}

// Why changed content cannot be written back (empty when it can): content
// that could not be read, at any level that changed.
std::string UnwritableReason(PDEContentRec_& content) {
    if (!content.unreadable.empty()) return content.unreadable;
    for (PDEElement e : content.elements) {
        if (e->kind != kPDEContainer || e->inner == nullptr || e->innerPending || !ElementChanged(*e)) continue;
        std::string why = UnwritableReason(*e->inner);
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace

// Returns the cached content, with one more reference, while /Contents is still the same object:
// compared by object number when both are indirect, otherwise by pointer or value. A stale entry
// is released and removed. Content past kMaxContentBytes gets no elements and is marked
// unreadable, so edits to it can never be written.
PDEContent AcquirePageContent(PDPageRec_& page) {
    PDDocRec_& doc = *page.doc;
    pdf_obj* contentsObj = nullptr;
    pdf_obj* resources = nullptr;
    auto it = doc.contents.find(page.obj);
    if (it != doc.contents.end()) {
        // Hand back the same content while the page's stream is the one it came from.
        bool same = false;
        pdf_obj* cached = it->second->contentsObj;
        TryGuard([&](fz_context* ctx) {
            pdf_obj* current = pdf_dict_get(ctx, page.obj, PDF_NAME(Contents));
            same = pdf_is_indirect(ctx, current) && pdf_is_indirect(ctx, cached)
                       ? pdf_to_num(ctx, current) == pdf_to_num(ctx, cached)
                       : current == cached || pdf_objcmp(ctx, current, cached) == 0;
        });
        if (same) {
            Retain(it->second);
            return it->second;
        }
        Release(it->second);
        doc.contents.erase(it);
    }
    bool whole = true;
    const std::string bytes = ReadPageContents(page, contentsObj, resources, whole);
    auto* content = new PDEContentRec_();
    Track(content);
    content->doc = &doc;
    fz_context* ctx = Ctx();
    content->page = pdf_keep_obj(ctx, page.obj);
    content->contentsObj = pdf_keep_obj(ctx, contentsObj);
    content->resources = pdf_keep_obj(ctx, resources);
    if (whole) ParseContent(*content, bytes, resources);
    else content->unreadable = "the content is larger than " + std::to_string(kMaxContentBytes >> 20) + " MB";
    doc.contents[page.obj] = content;   // the document's reference
    Retain(content);                    // the caller's
    return content;
}

// Does nothing when nothing changed. Unreadable content refuses the write and records a message
// with the one-based page number for the next save. The page is given its own resources dictionary
// before serializing, because serializing adds fonts and ExtGStates to it. The new stream replaces
// /Contents whole, so the cached content matches it on the next AcquirePageContent.
void WritePageContent(PDPageRec_& page, PDEContentRec_& content) {
    if (!ContentChanged(content)) return;
    PDDocRec_& doc = *page.doc;
    // Written after content its readers cannot get through, a change would
    // never show: refuse it, and have the next save say so.
    const std::string why = UnwritableReason(content);
    if (!why.empty()) {
        const int number = PageNumber(page);
        doc.unwritten = "a change to page " + std::to_string(number + 1) +
                        " could not be written, as its content cannot be read (" + why + ")";
        ASRaise(pdErrBadContent);
    }
    pdf_obj* pageObj = page.obj;
    pdf_obj* resources = nullptr;
    // The page gets resources of its own (a copy of inherited ones) to add to.
    Guard([&](fz_context* ctx) {
        resources = pdf_dict_get(ctx, pageObj, PDF_NAME(Resources));
        if (!pdf_is_dict(ctx, resources)) {
            pdf_obj* inherited = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
            pdf_obj* own = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc.doc, 4);
            pdf_dict_put_drop(ctx, pageObj, PDF_NAME(Resources), own);
            resources = pdf_dict_get(ctx, pageObj, PDF_NAME(Resources));
        }
    }, pdErrBadContent);
    // Commits: the elements take the written bytes as their own, so this same stream reads back as
    // unchanged content.
    const std::string bytes = SerializeContent(doc, content, resources, true);
    pdf_document* pdoc = doc.doc;
    const char* data = bytes.data();
    const size_t size = bytes.size();
    pdf_obj* streamRef = nullptr;
    Guard([&](fz_context* ctx) {
        fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), size);
        fz_try(ctx) {
            streamRef = pdf_add_stream(ctx, pdoc, buf, nullptr, 0);
            pdf_dict_put(ctx, pageObj, PDF_NAME(Contents), streamRef);
        }
        fz_always(ctx) { fz_drop_buffer(ctx, buf); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    }, pdErrBadContent);
    fz_context* ctx = Ctx();
    pdf_drop_obj(ctx, content.contentsObj);
    content.contentsObj = streamRef;   // takes the reference
    pdf_drop_obj(ctx, content.resources);
    content.resources = pdf_keep_obj(ctx, resources);
    // Flags the document as changed and counts one more whole-page change.
    MarkChanged(doc);
    ++doc.pageWideChanges;
}

}  // namespace hostapp::pdf
