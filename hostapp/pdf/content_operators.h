// What the host needs to know of content operators and their operands, shared
// by the parser, path reading, bounds and writing.
#pragma once

#include <string>
#include <vector>

#include "hostapp/pdf/content.h"

namespace hostapp::pdf {

// S, s, f, F, f*, B, B*, b, b* and n: the operators that paint a path.
bool IsPaintOp(const std::string& op);
// The matrix of the six numbers before token opIndex (identity when they are not numbers).
fz_matrix MatrixFromTokens(const std::vector<PDEToken>& t, size_t opIndex);
// How many points a path segment of the kind carries.
int PointsOf(ASInt32 kind);
fz_matrix ToMatrix(const ASFixedMatrix& m);

}  // namespace hostapp::pdf
