// System services: known folders, the user's name, module file names, code
// pages and invariant case mapping.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com/com.h"   // HRESULT and its codes
#include "platform/win/win_types.h"

namespace win {

// The longest path a buffer must hold, with its terminating NUL: on Linux a
// path may be PATH_MAX bytes long (Windows' 260 would turn off the settings
// and the log for a data folder a little deeper than usual).
inline constexpr int MAX_PATH = 4096;

// ---- Known folders --------------------------------------------------------

enum : int {
    CSIDL_APPDATA = 0x001A,        // the user's roaming application-data folder
    CSIDL_LOCAL_APPDATA = 0x001C,
    CSIDL_FLAG_CREATE = 0x8000,
};
// The roaming application-data folder: set by the host (--data-dir); when
// unset, $XDG_DATA_HOME, or ~/.local/share.
void SetAppDataFolder(const std::filesystem::path& folder);
std::filesystem::path AppDataFolder();
// Writes the folder into path (MAX_PATH characters). With CSIDL_FLAG_CREATE
// the folder is created (with its parents) when missing. E_FAIL when it does
// not exist (and may not be created) or is too long; E_INVALIDARG for an
// unknown folder id. CSIDL_LOCAL_APPDATA answers the same folder.
HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, char* path);

// ---- The user and modules ------------------------------------------------

// The logon name of the user running the process, as 8-bit text. *size holds
// the buffer size in bytes on entry and the characters written plus one on
// return; a buffer too small gives FALSE, ERROR_INSUFFICIENT_BUFFER and the
// size needed in *size.
BOOL GetUserName(char* buffer, DWORD* size);
// The full path of a loaded module (a dlopen handle; null: the executable).
// Copies at most size - 1 characters and a zero; a longer path is cut and
// gives ERROR_INSUFFICIENT_BUFFER. Returns the characters copied, 0 on error.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);

// ---- Code pages -----------------------------------------------------------

enum : UINT { CP_ACP = 0, CP_1252 = 1252, CP_UTF8 = 65001 };
// The ANSI code page of the process: always Windows-1252.
UINT GetACP();
// 8-bit text to UTF-16. srcLength -1 means zero-terminated (the terminator is
// converted too and counted). With dstLength 0, returns the UTF-16 units
// needed; otherwise the units written, or 0 with ERROR_INSUFFICIENT_BUFFER.
// Invalid UTF-8 becomes U+FFFD. CP_ACP and 1252 are Windows-1252.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, WCHAR* dst, int dstLength);
// UTF-16 to 8-bit text, likewise. In Windows-1252, a character that has no
// code becomes defaultChar (or '?'), and *usedDefault is set. For UTF-8,
// defaultChar and usedDefault must be null; lone surrogates become U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLength, char* dst, int dstLength,
                        const char* defaultChar, BOOL* usedDefault);

// Convenience forms of the two for whole strings.
std::u16string ToUtf16(const std::string& text, UINT codePage);
std::string FromUtf16(const std::u16string& text, UINT codePage);

// ---- Case mapping ---------------------------------------------------------

inline constexpr LCID LOCALE_INVARIANT = 0x007F;
enum : DWORD { LCMAP_LOWERCASE = 0x0100, LCMAP_UPPERCASE = 0x0200 };
// Maps UTF-16 text one unit to one unit (so positions keep their meaning),
// with the Unicode simple case mapping, the same for every locale. srcLength
// -1: zero-terminated, terminator included. dstLength 0 asks the size.
int LCMapString(LCID locale, DWORD flags, const WCHAR* src, int srcLength, WCHAR* dst, int dstLength);

}  // namespace win
