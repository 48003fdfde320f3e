// The outline cursors that show a pen's width while the inking tool is active.
#pragma once

#include <cstdint>
#include <optional>

#include "plugin/settings/settings.h"

namespace scribova {

// The width cursor's resource number for a pen width in pixels.
std::uint32_t WidthCursorId(ASInt32 widthPixels);

// The cursor the inking tool shows for the pen: its width cursor, or none for
// a wide, dark pen (width 4 or more with 255 minus its smallest colour
// component at least 30), which keeps the cursor that the host or the
// collector shows.
std::optional<std::uint32_t> CursorForPen(const PenRecord& pen);

}  // namespace scribova
