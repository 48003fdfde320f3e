// Grants host function tables by name and version.
//
// A table is granted when the requested version is at most the version the
// host offers. A table given an exact version in the options is granted only
// to a request for exactly that version, the way an older host that knows a
// single version of it behaves; a withheld table is never granted. The
// version query answers the version a granted table carries.
#pragma once

#include "hostapp/core/options.h"
#include "sdk/hft.h"

namespace hostapp {

void ConfigureTables(const HostOptions& options);
HFT GrantTable(ASAtom name, ASUns32 version);
ASUns32 TableVersion(HFT table);

}  // namespace hostapp
