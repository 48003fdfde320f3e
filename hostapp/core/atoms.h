// Process-wide atom table: 16-bit identifiers for strings, interned once.
#pragma once

#include <string>

#include "sdk/types.h"

namespace hostapp {

ASAtom InternAtom(const char* str);             // raises genErrNoMemory when the table is full
const char* AtomString(ASAtom atom);             // null for an unknown atom
bool AtomExists(const char* str);

}  // namespace hostapp
