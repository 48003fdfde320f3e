// The table of module resources the host's platform looks up by number.
#include <vector>

#include "plugin/resources/artwork.h"

namespace scribova::art {
namespace {

const std::vector<win::ResourceEntry>& AllEntries() {
    static const std::vector<win::ResourceEntry> entries = [] {
        const std::span<const win::ResourceEntry> artwork = ArtworkEntries();
        std::vector<win::ResourceEntry> all(artwork.begin(), artwork.end());
        const std::vector<win::ResourceEntry> dialogs = DialogEntries();
        all.insert(all.end(), dialogs.begin(), dialogs.end());
        return all;
    }();
    return entries;
}

}  // namespace
}  // namespace scribova::art

// Filled when the library is loaded, before the host looks anything up.
extern "C" SCRIBOVA_RESOURCE_EXPORT const win::ResourceTable ScribovaModuleResources = {
    win::kResourceTableVersion, static_cast<std::uint32_t>(scribova::art::AllEntries().size()),
    scribova::art::AllEntries().data()};
