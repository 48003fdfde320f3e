// Host-free pieces of the annotation builder: rectangles, markup quads,
// border widths and flag changes.
#include <algorithm>
#include <cmath>

#include "plugin/document/acrobat_page.h"

namespace scribova {

namespace {

// The annotation flag bits ApplyInkFlags touches; all other bits pass through unchanged.
constexpr ASUns32 kFlagHidden = 0x2;
constexpr ASUns32 kFlagLocked = 0x80;

}  // namespace

// Rotations 0 and 180 share one point order, and 90 and 270 share another. For example, at
// rotation 0, left 10, top 50, right 40, bottom 20 gives 10,50 40,50 10,20 40,20.
std::vector<ASFixed> MarkupQuadForRotation(const ASFixedRect& r, ASInt32 rotation) {
    switch (rotation) {
        case 0:
        case 180: return {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom};
        case 90:
        case 270: return {r.right, r.top, r.right, r.bottom, r.left, r.top, r.left, r.bottom};
        default: return {};
    }
}

ASFixedRect NormalizedRect(const ASFixedRect& r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
            std::min(r.top, r.bottom)};
}

bool RectContains(const ASFixedRect& outer, const ASFixedRect& inner) {
    const ASFixedRect o = NormalizedRect(outer);
    const ASFixedRect i = NormalizedRect(inner);
    return o.left <= i.left && o.right >= i.right && o.bottom <= i.bottom && o.top >= i.top;
}

// Adding 0.5 and truncating rounds halves up only for positive widths: 1.5 gives 2, but -1.5 gives
// trunc(-1.0) = -1. The negated comparison sends NaN, as well as values at or below the minimum,
// to INT32_MIN.
ASInt32 BorderWidthValue(double width) {
    const double truncated = std::trunc(width + 0.5);
    if (!(truncated > -2147483648.0)) return INT32_MIN;
    if (truncated > 2147483647.0) return INT32_MAX;
    return static_cast<ASInt32>(truncated);
}

// The two changes are applied independently. For example, flags 0x82 with visible and unlocked,
// and both changes on, gives 0.
ASUns32 ApplyInkFlags(ASUns32 flags, bool visible, bool locked, bool changeVisibility, bool changeLock) {
    if (changeVisibility) flags = visible ? (flags & ~kFlagHidden) : (flags | kFlagHidden);
    if (changeLock) flags = locked ? (flags | kFlagLocked) : (flags & ~kFlagLocked);
    return flags;
}

}  // namespace scribova
