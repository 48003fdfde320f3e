// Splits the dialog script (dialogs.rc, compiled in as text by the build) into
// one RT_DIALOG resource per template: from its "DIALOG id" line up to and
// including its "END" line.
#include <charconv>
#include <string_view>

#include "plugin/resources/artwork.h"

extern const char kScribovaDialogScript[];

namespace scribova::art {

std::vector<win::ResourceEntry> DialogEntries() {
    std::vector<win::ResourceEntry> entries;
    const std::string_view script(kScribovaDialogScript);
    size_t start = std::string_view::npos;
    std::uint32_t id = 0;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t eol = script.find('\n', pos);
        if (eol == std::string_view::npos) eol = script.size();
        std::string_view line = script.substr(pos, eol - pos);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.rfind("DIALOG ", 0) == 0) {
            start = pos;
            const std::string_view number = line.substr(7);
            std::from_chars(number.data(), number.data() + number.size(), id);
        } else if (start != std::string_view::npos && (line == "END" || line == "END\r")) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(script.data() + start);
            entries.push_back({win::RT_DIALOG, id, 0, 0, 0, 0, data, eol - start});
            start = std::string_view::npos;
        }
        pos = eol + 1;
    }
    return entries;
}

}  // namespace scribova::art
