// The note shown by commands whose work is not built yet.
#pragma once

namespace scribova {

inline constexpr const char* kNotAvailableText = "This command is not available yet.";

// Shows kNotAvailableText in the host's note alert.
void ShowNotAvailableNote();

}  // namespace scribova
