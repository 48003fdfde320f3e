// COM initialisation of the thread that loads the library. Kept apart from
// the other platform headers the application object includes.
#pragma once

namespace scribova {

// Apartment-model initialisation; true when a matching uninitialise is owed.
bool InitializeComForThread();
void UninitializeComForThread();

}  // namespace scribova
