/*
 * Keeps one record per host function table the SDK lists, filled once with the host's procedures,
 * and hands out a record's address as that table's handle. ConfigureTables resets each record's
 * offered version and its exact-only and withheld marks from the options. GrantTable checks a
 * request by name and version, and TableVersion maps a handle back to its offered version. The
 * array is never freed, so a handle stays valid after reconfiguration.
 */
#include "hostapp/core/table_server.h"

#include <array>
#include <string>
#include <vector>

#include "hostapp/core/atoms.h"
#include "hostapp/tables/impl.h"

#define SDK_TABLE_EXPANDER "hostapp/tables/detail/fill.h"
#include "sdk/detail/each_table.h"
#undef SDK_TABLE_EXPANDER

namespace hostapp {
namespace {

// record is the HFTRec whose address GrantTable hands out; it points at name and entries, and
// ConfigureTables keeps its version equal to offered.
struct ServedTable {
    std::string name;
    ASUns32 offered = 0;
    bool exactOnly = false;
    bool withheld = false;
    std::vector<ASGenericProc> entries;
    HFTRec record{};
};

std::array<ServedTable, sdk::kTableCount>& Served() {
    // Never destroyed: a plug-in's library destructors may call through its
    // tables while the process exits.
    static auto* served = new std::array<ServedTable, sdk::kTableCount>([] {
        std::array<ServedTable, sdk::kTableCount> tables;
        // i indexes the array in the order of the SDK's table list, so that list and kTableCount
        // must agree.
        int i = 0;
#define SDK_SERVE_TABLE(Id, tableName, defaultVersion)                              \
    {                                                                               \
        ServedTable& t = tables[i++];                                               \
        t.name = tableName;                                                         \
        t.offered = defaultVersion;                                                 \
        t.entries.assign(sdk::tables::Id::kCount, nullptr);                         \
        hosttables::Fill##Id(t.entries.data());                                     \
    }
        SDK_TABLES(SDK_SERVE_TABLE)
#undef SDK_SERVE_TABLE
        for (auto& t : tables)
            t.record = HFTRec{t.name.c_str(), t.offered, static_cast<ASUns32>(t.entries.size()),
                              t.entries.data()};
        return tables;
    }());
    return *served;
}

}  // namespace

// Every table starts again from its default version, so a call replaces the previous options
// rather than adding to them. For example, an exact version 3 makes requests for 2 and 4 fail,
// where a default of 5 would grant 2.
void ConfigureTables(const HostOptions& options) {
    int i = 0;
#define SDK_RESET_TABLE(Id, tableName, defaultVersion)                    \
    {                                                                     \
        ServedTable& t = Served()[i++];                                   \
        t.offered = defaultVersion;                                       \
        t.exactOnly = false;                                              \
        t.withheld = options.withheldTables.count(tableName) != 0;        \
        if (auto it = options.exactTableVersions.find(tableName);         \
            it != options.exactTableVersions.end()) {                     \
            t.offered = it->second;                                       \
            t.exactOnly = true;                                           \
        }                                                                 \
        t.record.version = t.offered;                                     \
    }
    SDK_TABLES(SDK_RESET_TABLE)
#undef SDK_RESET_TABLE
}

// Names are compared by content. An atom with no string, an unknown name or a withheld table gives
// null. Without exactOnly, an offered version 4 grants requests for 0 to 4 and refuses 5.
HFT GrantTable(ASAtom name, ASUns32 version) {
    const char* wanted = AtomString(name);
    if (wanted == nullptr) return nullptr;
    for (ServedTable& t : Served()) {
        if (t.name != wanted) continue;
        if (t.withheld) return nullptr;
        const bool granted = t.exactOnly ? version == t.offered : version <= t.offered;
        return granted ? &t.record : nullptr;
    }
    return nullptr;
}

// Tables are matched by address only, so a null or foreign handle gives kHFTUnknownVersion.
ASUns32 TableVersion(HFT table) {
    for (const ServedTable& t : Served())
        if (table == &t.record) return t.offered;
    return kHFTUnknownVersion;
}

}  // namespace hostapp
