// Declarations of the host's implementations of every table entry
// (namespace hostimpl). Each hostapp/tables/<table>_*.cpp defines its part.
#pragma once

#include "sdk/hft.h"

#define SDK_TABLE_EXPANDER "hostapp/tables/detail/declare.h"
#include "sdk/detail/each_table.h"
#undef SDK_TABLE_EXPANDER
