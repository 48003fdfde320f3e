// The plug-in's bound host function tables and the typed calls over them.
// Every host call the plug-in makes goes through these wrappers; a call whose
// table is not bound, or whose entry the host does not offer, raises
// genErrNoEntry like any other host error.
#pragma once

#include "sdk/hft.h"

namespace scribova::host {

struct BoundTable {
    HFT table = nullptr;
    ASUns32 version = 0;
};

// One slot per table, filled by the set-up routine (and, for "Forms", by the
// import callback). Process-wide, written only on the host's UI thread.
BoundTable& Bound(sdk::TableId id);

inline ASGenericProc Entry(sdk::TableId id, ASUns32 position) {
    HFT table = Bound(id).table;
    if (table == nullptr || position >= table->count || table->entries[position] == nullptr)
        ASRaise(genErrNoEntry);
    return table->entries[position];
}

inline bool IsBound(sdk::TableId id) { return Bound(id).table != nullptr; }

}  // namespace scribova::host

#define SDK_TABLE_EXPANDER "plugin/host/detail/wrappers.h"
#include "sdk/detail/each_table.h"
#undef SDK_TABLE_EXPANDER
