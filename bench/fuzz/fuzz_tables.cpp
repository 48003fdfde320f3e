// Kept apart from fuzz_support.cpp: only the targets that link the plug-in's
// call layer bind tables.
#include "fuzz_support.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/options.h"
#include "hostapp/core/table_server.h"
#include "plugin/host/calls.h"

namespace scribova::fuzz {

void BindHostTables() {
    hostapp::ConfigureTables(hostapp::HostOptions{});
#define SCRIBOVA_BIND_TABLE(Id, name, version) \
    host::Bound(sdk::TableId::Id) = {hostapp::GrantTable(hostapp::InternAtom(name), version), version};
    SDK_TABLES(SCRIBOVA_BIND_TABLE)
#undef SCRIBOVA_BIND_TABLE
}

}  // namespace scribova::fuzz
