// A read-only stand-in for the system registry, kept in a small text file
// whose path the host sets (SetRegistryFile). The file is read afresh by
// every RegOpenKeyEx, so a user or a test may edit it between runs.
//
// File format (UTF-8 or plain ASCII text, one item a line):
//
//   ; a comment (also lines starting with '#'); blank lines are ignored
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Tovrin\Scribova\Settings]
//   "LockOutputInkType"=dword:00000002       REG_DWORD, 1-8 hex digits
//   "Name"="some text"                        REG_SZ, \" and \\ escapes
//   "Big"=qword:0000000100000000              REG_QWORD, 1-16 hex digits
//   "Blob"=hex:01,ff,20                       REG_BINARY
//   "Other"=hex(7):41,00,00,00                any type by number, raw bytes
//   @="default value"                         the key's unnamed value
//
// A section line names a key by its root (HKEY_LOCAL_MACHINE, HKLM,
// HKEY_CURRENT_USER, HKCU) and path; value lines belong to the section above
// them. Key paths and value names compare without regard to ASCII case.
// A line that cannot be read (bad syntax, bad digits, a value outside any
// section) is ignored; the rest of the file still counts. A value given twice
// keeps its last form.
#pragma once

#include <filesystem>

#include "platform/win/win_types.h"

namespace win {

using REGSAM = DWORD;

// Predefined root keys.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
};

enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Where the registry file lives; an empty path means no registry (every key
// is missing).
void SetRegistryFile(const std::filesystem::path& path);
std::filesystem::path RegistryFile();

// Opens root\subKey for reading. ERROR_FILE_NOT_FOUND when the key is not in
// the file (or there is no file), ERROR_ACCESS_DENIED when write access is
// asked for (the stand-in is read-only), ERROR_INVALID_HANDLE for an unknown
// root. The view flags (KEY_WOW64_*) are accepted and have no effect.
LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM desired, HKEY* result);
// Reads a value of an open key. type and data/size are each optional. With
// data null, size receives the size needed; a buffer smaller than the value
// gives ERROR_MORE_DATA and the size needed. REG_SZ data carries its
// terminating zero. name null or "" is the unnamed value.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

}  // namespace win
