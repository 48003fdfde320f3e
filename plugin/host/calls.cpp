/*
 * Owns the process-wide array of bound tables, one zero-initialised slot per table id.
 */
#include "plugin/host/calls.h"

#include <array>

namespace scribova::host {

BoundTable& Bound(sdk::TableId id) {
    static std::array<BoundTable, sdk::kTableCount> tables{};
    return tables[static_cast<size_t>(id)];
}

}  // namespace scribova::host
