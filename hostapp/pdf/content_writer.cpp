/*
 * Turns a content's elements back into content-stream text. SerializeContent walks the elements in
 * order: unchanged ones give their stored bytes and the matrix left in force after them, and
 * changed or created ones go through SerializeElementAs. SerializeElementAs writes paths,
 * marked-content containers and text runs from their fields and adds the fonts and graphic states
 * they need to the resources. Containers call SerializeContent again for their inner content. With
 * commit, new bytes replace an element's stored ones and its created flag is cleared, so later
 * passes copy them unchanged.
 */
#include "hostapp/pdf/content_writer.h"

#include <cmath>
#include <cstdio>

#include "hostapp/core/atoms.h"
#include "hostapp/pdf/content_operators.h"
#include "hostapp/pdf/content_resources.h"

namespace hostapp::pdf {
namespace {

std::string Num(double v) {
    // Values near zero print as "0", so no "-0" form appears.
    if (std::fabs(v) < 1e-6) return "0";
    char buf[40];
    // Four decimals, then trailing zeros and the point are trimmed: 1.5 gives "1.5000" and then
    // "1.5", and 2 gives "2".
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

bool IsIdentity(const fz_matrix& m) {
    return std::fabs(m.a - 1) < 1e-6 && std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6 && std::fabs(m.d - 1) < 1e-6 &&
           std::fabs(m.e) < 1e-6 && std::fabs(m.f) < 1e-6;
}

std::string ColorOps(const PDEColorSpecRec& spec, bool stroke) {
    // Without a colour space, one component is written with the gray operator. An RGB space gives
    // "r g b RG" or "r g b rg".
    const int n = spec.space != nullptr ? static_cast<const PDEColorSpaceRec_*>(spec.space)->Components() : 1;
    std::string out;
    for (int i = 0; i < n; ++i) out += Fx(spec.value.color[i]) + " ";
    // Any count other than 3 or 4 falls back to the gray operators.
    const char* op = n == 3 ? (stroke ? "RG" : "rg") : n == 4 ? (stroke ? "K" : "k") : (stroke ? "G" : "g");
    return out + op + "\n";
}

std::string GStateOps(PDDocRec_& doc, const PDEGraphicStateRec& g, pdf_obj* resources, bool withLines) {
    std::string out = ColorOps(g.stroke, true) + ColorOps(g.fill, false);
    if (withLines) {
        out += Fx(g.lineWidth) + " w " + Fx(g.miterLimit) + " M " + Fx(g.flatness) + " i " +
               std::to_string(g.lineCap) + " J " + std::to_string(g.lineJoin) + " j\n";
        out += "[";
        // At most kPDEMaxDashes lengths are written, separated by spaces, as in "[3 2] 0 d".
        for (int i = 0; i < g.dash.count && i < kPDEMaxDashes; ++i) out += (i ? " " : "") + Fx(g.dash.lengths[i]);
        out += "] " + Fx(g.dash.phase) + " d\n";
    }
    return out + ExtGStateOp(doc, g.extGState, resources);
}

std::string PathOps(const std::vector<ASInt32>& data) {
    static const char* ops[] = {"m", "l", "c", "v", "y", "re", "h"};
    std::string out;
    for (size_t i = 0; i < data.size();) {
        const ASInt32 kind = data[i++];
        // A kind code outside the table ends the output, and the rest of the data is dropped.
        if (kind < 0 || kind > kPDEClosePath) break;
        const int n = PointsOf(kind);
        // A segment whose points run past the end of the data also ends the output.
        if (i + 2 * n > data.size()) break;
        // The coordinates are written before the operator, in the order they were stored.
        for (int k = 0; k < 2 * n; ++k) out += Fx(data[i + k]) + " ";
        out += std::string(ops[kind]) + "\n";
        i += static_cast<size_t>(2 * n);
    }
    return out;
}

std::string PaintOp(ASUns32 op) {
    // Even-odd changes only the forms that fill. A stroke on its own is always S.
    const bool stroke = op & kPDEStroke, fill = op & kPDEFill, eo = op & kPDEEoFill;
    if (stroke && fill) return eo ? "B*\n" : "B\n";
    if (fill) return eo ? "f*\n" : "f\n";
    if (stroke) return "S\n";
    return "n\n";
}

// Each byte becomes two uppercase hex digits: the bytes 0x41 and 0x0A give "<410A>".
std::string HexString(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + ">";
}

std::string PropsText(pdf_obj* props) {
    std::string out;
    char* text = nullptr;
    size_t len = 0;
    // If printing fails, the text stays null and the result is empty.
    TryGuard([&](fz_context* ctx) { text = pdf_sprint_obj(ctx, nullptr, 0, &len, props, 1, 1); });
    if (text != nullptr) {
        out.assign(text, len);
        fz_free(Ctx(), text);
    }
    return out;
}

std::string SerializeElementAs(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources, bool commit);

}  // namespace

bool ElementChanged(const PDEElementRec_& e) {
    // A container counts as changed only when its inner content is loaded, not pending, and itself
    // changed.
    return e.created || (e.kind == kPDEContainer && e.inner != nullptr && !e.innerPending && ContentChanged(*e.inner));
}

bool ContentChanged(const PDEContentRec_& content) {
    if (content.changed) return true;
    for (PDEElement e : content.elements)
        if (ElementChanged(*e)) return true;
    return false;
}

std::string SerializeContent(PDDocRec_& doc, PDEContentRec_& content, pdf_obj* resources, bool commit) {
    std::string out;
    // Holds the matrix in force at this point of the page, taken from the last unchanged element's
    // ctmAfter.
    fz_matrix ctm = fz_identity;
    for (PDEElement e : content.elements) {
        if (ElementChanged(*e)) {
            std::string body = SerializeElementAs(doc, *e, resources, commit);
            // Undo a matrix the page left in force, so new elements sit in user space.
            if (!IsIdentity(ctm)) body = "q\n" + MatrixOp(fz_invert_matrix(ctm)) + body + "Q\n";
            // Keeps the new operators from running into the end of the previous element's bytes.
            if (!out.empty() && out.back() != '\n') body.insert(0, "\n");
            out += body;
            if (commit) {
                e->bytes = body;
                e->created = false;
                // The element records the matrix it was written under. Once committed, it is
                // treated like one read from the page.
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

namespace {

std::string SerializeElementAs(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources, bool commit) {
    // An unchanged element is given its stored bytes as they are.
    if (!ElementChanged(e)) return e.bytes;
    std::string out;
    switch (e.kind) {
        case kPDEPath: {
            // Paths are wrapped in q/Q, so their matrix and state do not reach the elements that
            // follow.
            out = "q\n";
            const fz_matrix m = ToMatrix(e.matrix);
            if (!IsIdentity(m)) out += MatrixOp(m);
            out += GStateOps(doc, e.gstate, resources, true) + PathOps(e.pathData) + PaintOp(e.paintOp) + "Q\n";
            break;
        }
        case kPDEContainer: {
            const char* tag = hostapp::AtomString(e.tag);
            // Without a tag, the container is written as Span.
            out = "/" + std::string(tag != nullptr ? tag : "Span");
            // Properties make the opening a BDC with the printed dictionary; without them it is a
            // BMC.
            out += e.props != nullptr ? " " + PropsText(e.props) + " BDC\n" : " BMC\n";
            if (PDEContentRec_* inner = ContainerContent(e)) out += SerializeContent(doc, *inner, resources, commit);
            if (!out.empty() && out.back() != '\n') out += '\n';
            out += "EMC\n";
            break;
        }
        case kPDEText: {
            // A text element with no runs writes nothing at all, not even q/Q.
            if (e.runs.empty()) return {};
            out = "q\n";
            for (PDETextRun& run : e.runs) {
                // Each run gets a font resource name of its own from FontResource.
                const std::string font = FontResource(doc, run.font, resources);
                const PDETextStateRec& ts = run.tstate;
                out += GStateOps(doc, run.gstate, resources, true);
                out += "BT\n/" + font + " " + Fx(ts.fontSize) + " Tf " + Fx(ts.charSpacing) + " Tc " +
                       Fx(ts.wordSpacing) + " Tw " + Fx(ts.horizontalScale) + " Tz " + Fx(ts.leading) + " TL " +
                       Fx(ts.textRise) + " Ts " + std::to_string(ts.renderMode) + " Tr\n";
                const fz_matrix m = ToMatrix(run.matrix);
                // Each run sets its full text matrix inside its own BT/ET, so runs do not depend
                // on one another.
                out += Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) +
                       " Tm\n" + HexString(run.bytes) + " Tj\nET\n";
            }
            out += "Q\n";
            break;
        }
        default:
            // Other kinds are written from their stored bytes.
            out = e.bytes;
    }
    return out;
}

}  // namespace

std::string SerializeElement(PDDocRec_& doc, PDEElementRec_& e, pdf_obj* resources) {
    // Writes the element without committing, so its stored bytes and flags stay as they are.
    return SerializeElementAs(doc, e, resources, false);
}

}  // namespace hostapp::pdf
