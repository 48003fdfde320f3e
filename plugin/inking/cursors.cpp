#include "plugin/inking/cursors.h"

#include <algorithm>

namespace scribova {

namespace {

struct WidthCursor {
    ASInt32 maxWidth;  // widths up to this one use the cursor
    std::uint32_t id;
};

// Outline sizes grow with the width; the numbers are the resources' own.
constexpr WidthCursor kWidthCursors[] = {
    {4, 1035},  {5, 1036},  {6, 1037},  {7, 1038},  {8, 1039},  {9, 1040},  {10, 1041},
    {11, 1043}, {13, 1042}, {15, 1044}, {18, 1047}, {21, 1048}, {24, 1046}, {27, 1049},
};
constexpr std::uint32_t kWidestCursor = 1045;

constexpr ASInt32 kWideFrom = 4;
constexpr int kDarkFrom = 30;

}  // namespace

std::uint32_t WidthCursorId(ASInt32 widthPixels) {
    if (widthPixels < 0) return kWidestCursor;
    for (const WidthCursor& c : kWidthCursors)
        if (widthPixels <= c.maxWidth) return c.id;
    return kWidestCursor;
}

std::optional<std::uint32_t> CursorForPen(const PenRecord& pen) {
    const int red = pen.color & 0xFF, green = (pen.color >> 8) & 0xFF, blue = (pen.color >> 16) & 0xFF;
    const int darkness = 255 - std::min({red, green, blue});
    if (pen.width >= kWideFrom && darkness >= kDarkFrom) return std::nullopt;
    return WidthCursorId(pen.width);
}

}  // namespace scribova
