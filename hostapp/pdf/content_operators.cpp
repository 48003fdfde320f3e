/*
 * Operator and operand helpers: which operators paint a path, reading a six-number matrix before
 * an operator, points per path segment, and fixed-point to float matrices.
 */
#include "hostapp/pdf/content_operators.h"

namespace hostapp::pdf {

bool IsPaintOp(const std::string& op) {
    static const char* ops[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    for (const char* o : ops)
        if (op == o) return true;
    return false;
}

fz_matrix MatrixFromTokens(const std::vector<PDEToken>& t, size_t opIndex) {
    // Needs six number tokens before the operator. For example, "1 0 0 1 10 20 cm" with cm at
    // index 6 gives a translation by (10,20). Fewer tokens, or any non-number among them, give
    // identity.
    if (opIndex < 6) return fz_identity;
    for (size_t i = opIndex - 6; i < opIndex; ++i)
        if (t[i].kind != PDEToken::Number) return fz_identity;
    return fz_make_matrix(static_cast<float>(t[opIndex - 6].number), static_cast<float>(t[opIndex - 5].number),
                          static_cast<float>(t[opIndex - 4].number), static_cast<float>(t[opIndex - 3].number),
                          static_cast<float>(t[opIndex - 2].number), static_cast<float>(t[opIndex - 1].number));
}

int PointsOf(ASInt32 kind) {
    switch (kind) {
        case kPDEMoveTo:
        case kPDELineTo: return 1;
        case kPDECurveTo: return 3;
        case kPDECurveToV:
        case kPDECurveToY:
        case kPDERect: return 2;
        // Closepath and unknown kinds carry no points, so a walk advances past only the kind.
        default: return 0;
    }
}

fz_matrix ToMatrix(const ASFixedMatrix& m) {
    // h and v are the translation, taking fz_matrix's e and f places.
    return fz_make_matrix(static_cast<float>(FixedToFloat(m.a)), static_cast<float>(FixedToFloat(m.b)),
                          static_cast<float>(FixedToFloat(m.c)), static_cast<float>(FixedToFloat(m.d)),
                          static_cast<float>(FixedToFloat(m.h)), static_cast<float>(FixedToFloat(m.v)));
}

}  // namespace hostapp::pdf
