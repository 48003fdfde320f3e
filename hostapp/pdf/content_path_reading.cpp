// The segments, matrix, line settings, colours and paint operation of a path
// element read back from its tokens.
#include <cctype>

#include "hostapp/pdf/content.h"
#include "hostapp/pdf/content_operators.h"

namespace hostapp::pdf {
namespace {

// Each point becomes two fixed-point entries in the flat segment array, x first and then y.
void PushPoint(std::vector<ASInt32>& data, double x, double y) {
    data.push_back(FloatToFixed(x));
    data.push_back(FloatToFixed(y));
}

// Numbers just before token i.
bool Operands(const std::vector<PDEToken>& t, size_t i, size_t n, double* out) {
    // Fails when fewer than n tokens come before i, or when any of them is not a number. For "10
    // 20 m" with i at 2 and n of 2, t[0] and t[1] go into out[0] and out[1].
    if (i < n) return false;
    for (size_t k = 0; k < n; ++k) {
        const PDEToken& tok = t[i - n + k];
        if (tok.kind != PDEToken::Number) return false;
        out[k] = tok.number;
    }
    return true;
}

}  // namespace

// Runs once per element. It rebuilds pathData as a flat array in which each segment is its kind
// code followed by its points as fixed-point x,y pairs, and it takes line settings, colours,
// matrix and paint operation from the same tokens.
void ReadParsedPath(PDEElementRec_& e) {
    if (e.pathRead || e.kind != kPDEPath) return;
    // The flag is set before the work, so a second call returns at once even if this one stopped
    // part way.
    e.pathRead = true;
    e.pathData.clear();
    // Collects every cm operator of the element. Each new matrix is passed to fz_concat first, in
    // front of the matrix collected so far.
    fz_matrix local = fz_identity;
    double v[6];
    for (size_t i = 0; i < e.tokens.size(); ++i) {
        const PDEToken& t = e.tokens[i];
        // Only operators do anything. Their numbers are found by looking back from the operator.
        if (t.kind != PDEToken::Operator) continue;
        const std::string& op = t.text;
        // An operator whose operands are missing or not numbers matches no branch and is skipped.
        if (op == "m" && Operands(e.tokens, i, 2, v)) {
            e.pathData.push_back(kPDEMoveTo), PushPoint(e.pathData, v[0], v[1]);
        } else if (op == "l" && Operands(e.tokens, i, 2, v)) {
            e.pathData.push_back(kPDELineTo), PushPoint(e.pathData, v[0], v[1]);
        } else if (op == "c" && Operands(e.tokens, i, 6, v)) {
            e.pathData.push_back(kPDECurveTo);
            // c carries three points, so v[0] to v[5] are pushed as three pairs.
            for (int k = 0; k < 3; ++k) PushPoint(e.pathData, v[2 * k], v[2 * k + 1]);
        } else if ((op == "v" || op == "y") && Operands(e.tokens, i, 4, v)) {
            // v and y carry two points each, while c carries three.
            e.pathData.push_back(op == "v" ? kPDECurveToV : kPDECurveToY);
            PushPoint(e.pathData, v[0], v[1]);
            PushPoint(e.pathData, v[2], v[3]);
        } else if (op == "re" && Operands(e.tokens, i, 4, v)) {
            // re keeps its four numbers in order as two pairs: x,y first, then width,height.
            e.pathData.push_back(kPDERect);
            PushPoint(e.pathData, v[0], v[1]);
            PushPoint(e.pathData, v[2], v[3]);
        } else if (op == "h") {
            e.pathData.push_back(kPDEClosePath);
        } else if (op == "cm") {
            // MatrixFromTokens reads the six operands itself.
            local = fz_concat(MatrixFromTokens(e.tokens, i), local);
        } else if (op == "w" && Operands(e.tokens, i, 1, v)) {
            e.gstate.lineWidth = FloatToFixed(v[0]);
        } else if (op == "J" && Operands(e.tokens, i, 1, v)) {
            // Cap and join style are truncated to whole numbers.
            e.gstate.lineCap = static_cast<ASInt32>(v[0]);
        } else if (op == "j" && Operands(e.tokens, i, 1, v)) {
            e.gstate.lineJoin = static_cast<ASInt32>(v[0]);
        } else if (op == "M" && Operands(e.tokens, i, 1, v)) {
            e.gstate.miterLimit = FloatToFixed(v[0]);
        } else if (op == "i" && Operands(e.tokens, i, 1, v)) {
            e.gstate.flatness = FloatToFixed(v[0]);
        } else if (op == "RG" || op == "rg" || op == "G" || op == "g" || op == "K" || op == "k") {
            // An uppercase first letter (RG, G, K) sets the stroke colour, and a lowercase one
            // sets the fill colour.
            const bool stroke = std::isupper(static_cast<unsigned char>(op[0])) != 0;
            // The operand count also picks the family: 3 for RGB, 4 for CMYK and 1 for gray.
            const size_t n = (op == "RG" || op == "rg") ? 3 : (op == "K" || op == "k") ? 4 : 1;
            // With bad operands the colour set earlier is left as it was.
            if (!Operands(e.tokens, i, n, v)) continue;
            PDEColorSpecRec& spec = stroke ? e.gstate.stroke : e.gstate.fill;
            // The old colour space is released before a new, tracked one takes its place.
            Release(spec.space);
            auto* space = new PDEColorSpaceRec_();
            Track(space);
            space->family = n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : "DeviceGray";
            spec.space = space;
            // Cleared first, so unused components read as zero. A gray colour sets only color[0].
            spec.value = PDEColorValueRec{};
            for (size_t k = 0; k < n; ++k) spec.value.color[k] = FloatToFixed(v[k]);
        } else if (IsPaintOp(op)) {
            // n is invisible; S and s stroke; B, B*, b and b* stroke and fill; any other paint
            // operator fills. When several paint operators appear, the last one wins.
            e.paintOp = (op == "n") ? kPDEInvisible
                      : (op == "S" || op == "s") ? kPDEStroke
                      : (op == "B" || op == "B*" || op == "b" || op == "b*") ? (kPDEStroke | kPDEFill)
                      : kPDEFill;
            // The starred forms add even-odd filling on top.
            if (op == "f*" || op == "B*" || op == "b*") e.paintOp |= kPDEEoFill;
        }
    }
    // The combined cm matrix is stored in fixed point only after every token has been read.
    e.matrix = ASFixedMatrix{FloatToFixed(local.a), FloatToFixed(local.b), FloatToFixed(local.c),
                             FloatToFixed(local.d), FloatToFixed(local.e), FloatToFixed(local.f)};
    e.tokens.shrink_to_fit();
}

}  // namespace hostapp::pdf
