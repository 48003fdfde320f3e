// Where an element lies on the page, in user space.
#include "hostapp/pdf/content.h"
#include "hostapp/pdf/content_operators.h"

namespace hostapp::pdf {
namespace {

// Walks pathData as a kind followed by PointsOf(kind) fixed-point x,y pairs, transforming each
// point by m into the rect. It stops at a kind out of range or a segment whose points would run
// past the end.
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
        // A rect's second point is its width and height, so all four corners are transformed;
        // corner (10,20) and size (30,5) add (10,20), (40,20), (10,25) and (40,25). This matters
        // under a rotating m.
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

fz_rect ElementBounds(const PDEElementRec_& element) {
    // The const_cast lets ReadParsedPath fill the path fields, and lets ContainerContent split
    // inner content on first use.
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
                    // Children with invalid (e.g. empty) bounds are skipped; with none valid the
                    // container's bounds stay empty.
                    if (fz_is_valid_rect(b)) r = fz_is_valid_rect(r) ? fz_union_rect(r, b) : b;
                }
            return r;
        }
        case kPDEImage:
        case kPDEInlineImage: {
            // An image fills the unit square of its own space. Each cm in its tokens is applied
            // before those read earlier; "100 0 0 50 20 30 cm" gives (20,30)-(120,80).
            fz_matrix local = fz_identity;
            for (size_t i = 0; i < e.tokens.size(); ++i)
                if (e.tokens[i].kind == PDEToken::Operator && e.tokens[i].text == "cm")
                    local = fz_concat(MatrixFromTokens(e.tokens, i), local);
            return fz_transform_rect(fz_unit_rect, local);
        }
        default:
            // Text, forms and opaque runs report empty bounds.
            return fz_empty_rect;
    }
}

}  // namespace hostapp::pdf
