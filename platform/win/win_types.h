// Basic types and constants of the platform layer: handles, integer types,
// result values. Shared by the host, the plug-in and the other platform
// pieces (com, ink, ui). Everything lives in namespace win.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = int;
using WCHAR = char16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Opaque handles. Each kind has a record of its own inside the platform
// library; callers only pass them around.
struct WindowRec;
struct DeviceContextRec;
struct BitmapRec;
struct CursorRec;
struct KeyRec;
using HWND = WindowRec*;
using HDC = DeviceContextRec*;
using HBITMAP = BitmapRec*;
using HCURSOR = CursorRec*;
using HKEY = KeyRec*;
// A generic kernel-object handle (mutexes); an instance is a loaded module's
// dlopen handle.
using HANDLE = void*;
using HINSTANCE = void*;
using HMODULE = void*;

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// Error codes reported by GetLastError and by the registry calls.
enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_MORE_DATA = 234,
    ERROR_NOT_OWNER = 288,
    ERROR_RESOURCE_NOT_FOUND = 1814,
};

// The calling thread's last error, set by calls that report through BOOL or
// null results.
DWORD GetLastError();
void SetLastError(DWORD code);

// Closes a handle of a kernel object (a mutex). FALSE for an unknown handle.
BOOL CloseHandle(HANDLE handle);

}  // namespace win
