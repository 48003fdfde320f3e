// The "AcroSupport" table: table versions and fixed-point arithmetic.
#include <cmath>

#include "hostapp/core/table_server.h"
#include "hostapp/tables/impl.h"

namespace {

// Every fixed-point operation in this table converts to double, computes there and converts back
// with FloatToFixed, so rounding and range limits come from that conversion alone.
double ToD(ASFixed f) { return FixedToFloat(f); }

}  // namespace

namespace hostimpl {

ASUns32 HFTGetVersion(HFT table) { return hostapp::TableVersion(table); }

ASFixed ASFixedMul(ASFixed a, ASFixed b) { return FloatToFixed(ToD(a) * ToD(b)); }

ASFixed ASFixedDiv(ASFixed a, ASFixed b) {
    // A zero divisor gives an infinity with the dividend's sign; a zero dividend counts as
    // non-negative and yields positive infinity.
    if (b == 0) return a >= 0 ? fixedPositiveInfinity : fixedNegativeInfinity;
    return FloatToFixed(ToD(a) / ToD(b));
}

void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
    if (result == nullptr || m1 == nullptr || m2 == nullptr) ASRaise(genErrBadParm);
    // result = m2 followed by m1 (m1 applied last), as PDF concatenation.
    const double a1 = ToD(m1->a), b1 = ToD(m1->b), c1 = ToD(m1->c), d1 = ToD(m1->d), h1 = ToD(m1->h), v1 = ToD(m1->v);
    const double a2 = ToD(m2->a), b2 = ToD(m2->b), c2 = ToD(m2->c), d2 = ToD(m2->d), h2 = ToD(m2->h), v2 = ToD(m2->v);
    // Building into a local and assigning at the end keeps the result correct when result points
    // at m1 or m2.
    ASFixedMatrix r;
    // Points are row vectors [x y 1] times the matrix, so m2's translation runs through m1's
    // linear part before m1's own is added; e.g. m2 translating by 10 in h and m1 scaling by 2
    // give r.h = 10*2 + 0 + 0 = 20.
    r.a = FloatToFixed(a2 * a1 + b2 * c1);
    r.b = FloatToFixed(a2 * b1 + b2 * d1);
    r.c = FloatToFixed(c2 * a1 + d2 * c1);
    r.d = FloatToFixed(c2 * b1 + d2 * d1);
    r.h = FloatToFixed(h2 * a1 + v2 * c1 + h1);
    r.v = FloatToFixed(h2 * b1 + v2 * d1 + v1);
    *result = r;
}

void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p) {
    if (result == nullptr || m == nullptr || p == nullptr) ASRaise(genErrBadParm);
    const double x = ToD(p->h), y = ToD(p->v);
    ASFixedPoint r;
    r.h = FloatToFixed(ToD(m->a) * x + ToD(m->c) * y + ToD(m->h));
    r.v = FloatToFixed(ToD(m->b) * x + ToD(m->d) * y + ToD(m->v));
    *result = r;
}

void ASFixedMatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* r) {
    if (result == nullptr || m == nullptr || r == nullptr) ASRaise(genErrBadParm);
    // All four corners are mapped because a rotation or skew can move any of them to an extreme.
    const ASFixedPoint corners[4] = {{r->left, r->top}, {r->right, r->top}, {r->left, r->bottom}, {r->right, r->bottom}};
    // Each edge starts at its opposite extreme so the first corner sets it; the result always has
    // top at or above bottom, whatever the input's orientation.
    ASFixedRect out{fixedPositiveInfinity, fixedNegativeInfinity, fixedNegativeInfinity, fixedPositiveInfinity};
    for (const ASFixedPoint& c : corners) {
        ASFixedPoint t;
        ASFixedMatrixTransform(&t, m, &c);
        if (t.h < out.left) out.left = t.h;
        if (t.h > out.right) out.right = t.h;
        if (t.v > out.top) out.top = t.v;
        if (t.v < out.bottom) out.bottom = t.v;
    }
    *result = out;
}

ASBool ASFixedMatrixInvert(ASFixedMatrix* result, const ASFixedMatrix* m) {
    if (result == nullptr || m == nullptr) ASRaise(genErrBadParm);
    const double a = ToD(m->a), b = ToD(m->b), c = ToD(m->c), d = ToD(m->d), h = ToD(m->h), v = ToD(m->v);
    const double det = a * d - b * c;
    // A near-zero determinant leaves result untouched and returns false.
    if (std::fabs(det) < 1e-12) return false;
    ASFixedMatrix r;
    r.a = FloatToFixed(d / det);
    r.b = FloatToFixed(-b / det);
    r.c = FloatToFixed(-c / det);
    r.d = FloatToFixed(a / det);
    // E.g. a=d=2, b=c=0, h=4, v=6: det=4, r.a=0.5, r.h=(0-2*4)/4=-2, r.v=(0-2*6)/4=-3.
    r.h = FloatToFixed((c * v - d * h) / det);
    r.v = FloatToFixed((b * h - a * v) / det);
    *result = r;
    return true;
}

}  // namespace hostimpl
