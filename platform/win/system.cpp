/*
 * Windows-style system calls on Linux. The data folder, user name and module path come from the
 * environment, the password database, /proc and dlinfo. Text conversion handles only Windows-1252
 * and UTF-8. The counted-buffer conversions share one path: LengthOf fixes how many source units
 * to read, a Decode or Encode helper builds the whole result, and Deliver either reports its size
 * or copies it. The folder override set by SetAppDataFolder is read and written under a mutex.
 */
#include "platform/win/system.h"

#include <dlfcn.h>
#include <link.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>
#include <wctype.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text/utf.h"

namespace win {
namespace {

std::mutex& FolderMutex() {
    static auto* m = new std::mutex;  // never destroyed: plug-in code may call in during exit
    return *m;
}
std::filesystem::path& FolderOverride() {
    static auto* p = new std::filesystem::path;  // never destroyed: plug-in code may call in during exit
    return *p;
}

// HOME wins when it is set and non-empty; otherwise the real user's password entry is used; the
// result is empty when neither gives a folder.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

// Copies text with its terminator into a buffer of size bytes; the number of
// characters copied, cut to size - 1.
size_t CopyCut(const std::string& text, char* buffer, size_t size) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1
// control of the same number, as the system conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsAnsi(UINT codePage) { return codePage == CP_ACP || codePage == CP_1252; }

std::u16string DecodeAnsi(const char* src, size_t n) {
    std::u16string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(src[i]);
        // Only bytes 0x80..0x9F go through the table; every other byte keeps its value as a UTF-16
        // unit. For example, 0x41 becomes 0x0041 and byte 0x85 becomes kCp1252High[5].
        out += (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

std::u16string DecodeUtf8(const char* src, size_t n) { return utf::Utf8ToUtf16(std::string_view(src, n)); }

std::string EncodeUtf8(const char16_t* src, size_t n) { return utf::Utf16ToUtf8(std::u16string_view(src, n)); }

std::string EncodeAnsi(const char16_t* src, size_t n, char defaultChar, bool& usedDefault) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = src[i];
        // ASCII and 0xA0..0xFF pass through unchanged. Anything else, C1 controls included, gets a
        // byte only if a reverse search finds it in the table, where index k is byte 0x80 + k.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        int code = -1;
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c) code = 0x80 + k;
        if (code < 0) {
            usedDefault = true;
            out += defaultChar;
            // A surrogate pair is one character: one default for both halves.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
        } else {
            out += static_cast<char>(code);
        }
    }
    return out;
}

template <typename Unit>
size_t LengthOf(const Unit* s, int length) {
    // An explicit length counts exactly that many units, zeros included. A length of -1 counts up
    // to and including the terminator, so "ab" gives 3.
    if (length >= 0) return static_cast<size_t>(length);
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n + 1;   // the terminator is converted too
}

template <typename Out, typename Unit>
int Deliver(const Out& converted, Unit* dst, int dstLength) {
    if (converted.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // dstLength 0 is the sizing query: nothing is written and dst may be null, so the caller can
    // call again with a buffer of that size.
    if (dstLength == 0) return static_cast<int>(converted.size());
    if (dst == nullptr || dstLength < 0 || converted.size() > static_cast<size_t>(dstLength)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), dst);
    return static_cast<int>(converted.size());
}

locale_t CaseLocale() {
    // The locale is created once. newlocale gives 0 when C.UTF-8 is unavailable, and MapCase then
    // uses its Latin-1 fallback.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

char16_t MapCase(char16_t c, bool lower) {
    // Surrogate halves stay as they are, and so does any unit whose mapping would leave the BMP or
    // land on a surrogate. This keeps the output the same length as the input.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    if (locale_t loc = CaseLocale()) {
        const wint_t m = lower ? towlower_l(c, loc) : towupper_l(c, loc);
        return m <= 0xFFFF && !(m >= 0xD800 && m <= 0xDFFF) ? static_cast<char16_t>(m) : c;
    }
    // No Unicode locale: ASCII and Latin-1 only.
    if (lower && ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))) return c + 0x20;
    // Both fallback branches shift by 0x20 within ASCII and 0xC0..0xFE, leaving 0xD7 and 0xF7 as
    // they are. For example, 0xE9 uppercases to 0xC9.
    if (!lower && ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))) return c - 0x20;
    return c;
}

}  // namespace

void SetAppDataFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(FolderMutex());
    FolderOverride() = folder;
}

std::filesystem::path AppDataFolder() {
    {
        std::lock_guard lock(FolderMutex());
        if (!FolderOverride().empty()) return FolderOverride();
    }
    // XDG_DATA_HOME counts only when it is absolute. A relative or empty value falls through to
    // HOME/.local/share, and with no home the result is an empty path.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::filesystem::path() : std::filesystem::path(home) / ".local" / "share";
}

HRESULT SHGetFolderPath(HWND, int folder, HANDLE, DWORD, char* path) {
    if (path == nullptr) return E_INVALIDARG;
    path[0] = '\0';
    // The low byte picks the folder and the higher bits carry flags. For example, 0x801A is
    // CSIDL_APPDATA with CSIDL_FLAG_CREATE.
    const int id = folder & 0xFF;
    if (id != CSIDL_APPDATA && id != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
    const std::filesystem::path p = AppDataFolder();
    // A path of MAX_PATH bytes or more is rejected here, so CopyCut below never has to cut it.
    if (p.empty() || p.native().size() >= static_cast<size_t>(MAX_PATH)) return E_FAIL;
    std::error_code ec;
    if (folder & CSIDL_FLAG_CREATE) std::filesystem::create_directories(p, ec);
    if (!std::filesystem::is_directory(p, ec)) return E_FAIL;
    CopyCut(p.native(), path, MAX_PATH);
    return S_OK;
}

BOOL GetUserName(char* buffer, DWORD* size) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    // The effective user's password entry comes first, and USER is used only when there is none.
    // With neither, the name is empty and the call succeeds with *size 1.
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) name = pw->pw_name;
    else if (const char* user = std::getenv("USER")) name = user;
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path;
    if (module == nullptr) {
        char exe[PATH_MAX];
        // readlink writes no terminator, so exactly n bytes are taken as the path.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) path.assign(exe, static_cast<size_t>(n));
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
            std::error_code ec;
            // l_name may be relative to the working directory. It is made absolute and normalized,
            // or kept as it is when that fails.
            const auto absolute = std::filesystem::absolute(map->l_name, ec);
            path = ec ? std::string(map->l_name) : absolute.lexically_normal().string();
        }
    }
    if (path.empty()) {
        buffer[0] = '\0';
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const size_t n = CopyCut(path, buffer, size);
    // A cut path still returns the characters copied, and only the last error shows the cut. For
    // example, a 10-byte path with size 8 returns 7 and ERROR_INSUFFICIENT_BUFFER.
    SetLastError(n < path.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    return static_cast<DWORD>(n);
}

UINT GetACP() { return CP_1252; }

int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLength, WCHAR* dst, int dstLength) {
    if (src == nullptr || srcLength == 0 || srcLength < -1 || (!IsAnsi(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = LengthOf(src, srcLength);
    const std::u16string out = IsAnsi(codePage) ? DecodeAnsi(src, n) : DecodeUtf8(src, n);
    return Deliver(out, dst, dstLength);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLength, char* dst, int dstLength,
                        const char* defaultChar, BOOL* usedDefault) {
    if (src == nullptr || srcLength == 0 || srcLength < -1 || (!IsAnsi(codePage) && codePage != CP_UTF8) ||
        (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = LengthOf(src, srcLength);
    bool defaulted = false;
    const std::string out = IsAnsi(codePage) ? EncodeAnsi(src, n, defaultChar ? *defaultChar : '?', defaulted)
                                             : EncodeUtf8(src, n);
    if (usedDefault != nullptr) *usedDefault = defaulted ? TRUE : FALSE;
    return Deliver(out, dst, dstLength);
}

std::u16string ToUtf16(const std::string& text, UINT codePage) {
    // Unlike MultiByteToWideChar, the whole string is converted with no terminator added. Any code
    // page other than CP_ACP or CP_1252 is read as UTF-8.
    return IsAnsi(codePage) ? DecodeAnsi(text.data(), text.size()) : DecodeUtf8(text.data(), text.size());
}

std::string FromUtf16(const std::u16string& text, UINT codePage) {
    bool defaulted = false;
    return IsAnsi(codePage) ? EncodeAnsi(text.data(), text.size(), '?', defaulted) : EncodeUtf8(text.data(), text.size());
}

int LCMapString(LCID, DWORD flags, const WCHAR* src, int srcLength, WCHAR* dst, int dstLength) {
    const bool lower = (flags & LCMAP_LOWERCASE) != 0, upper = (flags & LCMAP_UPPERCASE) != 0;
    // Exactly one of LCMAP_LOWERCASE and LCMAP_UPPERCASE must be set; both or neither is rejected.
    // The locale argument is never consulted.
    if (src == nullptr || srcLength == 0 || srcLength < -1 || lower == upper) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = LengthOf(src, srcLength);
    std::u16string out(src, n);
    for (char16_t& c : out) c = MapCase(c, lower);
    return Deliver(out, dst, dstLength);
}

}  // namespace win
