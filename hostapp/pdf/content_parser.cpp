// Content bytes split into top-level elements: each run of operators up to a
// completed drawing (a path, text, a marked-content container, an XObject,
// an inline image) becomes one element that keeps its bytes and tokens.
#include "hostapp/core/atoms.h"
#include "hostapp/pdf/content.h"
#include "hostapp/pdf/content_lexer.h"
#include "hostapp/pdf/content_operators.h"

namespace hostapp::pdf {
namespace {

bool IsTextShowOp(const std::string& op) {
    return op == "Tj" || op == "TJ" || op == "'" || op == "\"";
}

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

// What a walk through one element found, to name its kind.
struct Group {
    char opener = 0;           // 'q', 'T' (BT), 'M' (BDC/BMC)
    int completions = 0;       // drawing operations inside
    PDEType innerKind = kPDEOpaque;
};

// The element being gathered.
struct Pending {
    size_t start = 0;
    std::vector<PDEToken> tokens;
    std::vector<Group> stack;
    PDEType kind = kPDEOpaque;
    bool complete = false;
    ASAtom tag = ASAtomNull;
    pdf_obj* props = nullptr;      // the property list of the container being gathered
    pdf_obj* lastDict = nullptr;   // the dictionary most recently read
    size_t innerStart = 0, innerEnd = 0;
    std::string lastName, xobject;
    std::string secondLastName;
};

void AppendElement(PDEContentRec_& content, const std::string& bytes, Pending& p, size_t end, fz_matrix& ctm,
                   pdf_obj* resources);
void MarkUnreadable(PDEContentRec_& content, const std::string& bytes, Pending& p, const std::string& why);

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

void ParseContent(PDEContentRec_& content, const std::string& bytes, pdf_obj* resources) {
    pdf_document* pdoc = content.doc != nullptr ? content.doc->doc : nullptr;
    Lexer lexer(bytes, pdoc);
    Pending p;
    fz_matrix ctm = fz_identity;
    bool prevWasDict = false;
    size_t arrays = 0;
    for (;;) {
        Lexed t = lexer.Next();
        if (t.tok == PDF_TOK_EOF || t.tok == PDF_TOK_ERROR) break;
        if (t.tok == PDF_TOK_OPEN_ARRAY && ++arrays > kMaxArrayNesting) {
            MarkUnreadable(content, bytes, p, "arrays nest deeper than " + std::to_string(kMaxArrayNesting) + " levels");
            return;
        }
        if (t.tok == PDF_TOK_CLOSE_ARRAY && arrays > 0) --arrays;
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
        if (t.dict != nullptr) {
            // Keep the dictionary that may be the property list of a BDC.
            pdf_drop_obj(Ctx(), p.lastDict);
            p.lastDict = t.dict;
        }
        p.tokens.push_back(token);
        const bool isDict = t.dict != nullptr;
        if (token.kind != PDEToken::Operator) {
            prevWasDict = isDict;
            continue;
        }
        const bool dictBefore = prevWasDict;
        prevWasDict = false;

        const std::string& op = token.text;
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
            if (p.stack.empty()) {
                // The container's own property list: the dictionary just
                // before its BDC, never one of a container nested inside it.
                const bool inlineProps = op == "BDC" && dictBefore;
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
                        found = pdf_keep_obj(ctx, pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Properties)), name));
                    });
                    p.props = found;
                }
                p.innerStart = t.end;
            }
            p.stack.push_back(Group{'M'});
        } else if (op == "Q" || op == "ET" || op == "EMC") {
            const char want = op == "Q" ? 'q' : op == "ET" ? 'T' : 'M';
            if (p.stack.empty() || p.stack.back().opener != want) {
                if (p.stack.empty()) NoteCompletion(p, kPDEOpaque);   // unbalanced: keep as written
            } else {
                const Group g = p.stack.back();
                p.stack.pop_back();
                if (want == 'M' && p.stack.empty()) p.innerEnd = t.end - 3;
                PDEType kind = kPDEOpaque;
                if (want == 'T') kind = kPDEText;
                else if (want == 'M') kind = kPDEContainer;
                else kind = g.completions == 1 ? g.innerKind : kPDEOpaque;
                if (p.stack.empty()) {
                    p.kind = kind;
                    p.complete = true;
                } else if (want == 'T') {
                    NoteCompletion(p, kPDEText);
                } else {
                    NoteCompletion(p, g.completions == 1 && want == 'q' ? g.innerKind : kPDEOpaque, g.completions);
                }
            }
        } else if (IsPaintOp(op)) {
            NoteCompletion(p, kPDEPath);
        } else if (op == "Do") {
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
            e->innerFrom = p.innerStart - p.start;
            e->innerTo = p.innerEnd - p.start;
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

}  // namespace hostapp::pdf
