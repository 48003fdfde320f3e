// Mutexes with the semantics the plug-in's capture lock relies on: unnamed,
// optionally owned at creation, timed waits, recursive ownership by one
// thread (each wait that succeeds must be matched by a release), and
// abandonment when the owning thread ends without releasing.
#pragma once

#include "platform/win/win_types.h"

namespace win {

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
enum : DWORD {
    WAIT_OBJECT_0 = 0x00000000u,
    WAIT_ABANDONED = 0x00000080u,
    WAIT_TIMEOUT = 0x00000102u,
    WAIT_FAILED = 0xFFFFFFFFu,
};

// Only unnamed mutexes are offered: a name gives null with
// ERROR_INVALID_PARAMETER. attributes must be null.
HANDLE CreateMutex(void* attributes, BOOL initialOwner, const char* name);
// WAIT_OBJECT_0 once the calling thread owns the mutex; WAIT_TIMEOUT after
// milliseconds without it; WAIT_ABANDONED when the calling thread gets it
// from an owner thread that ended without releasing (it owns it then);
// WAIT_FAILED for a handle that is not a mutex.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE handle);
// CloseHandle (types.h) closes a mutex; a thread blocked in a wait on it keeps
// waiting on the object until its time-out.

}  // namespace win
