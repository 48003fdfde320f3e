/*
 * Initialises COM apartment-threaded for the calling thread; any non-negative result means an
 * uninitialise is owed.
 */
#include "plugin/shell/com_init.h"

#include "platform/com/com.h"

namespace scribova {

bool InitializeComForThread() { return win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED) >= 0; }

void UninitializeComForThread() { win::CoUninitialize(); }

}  // namespace scribova
