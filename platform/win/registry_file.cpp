/*
 * Serves read-only registry lookups from a text file. RegOpenKeyEx normalises the key path, scans
 * the whole file for matching sections and stores a copy of their values as a KeyRec, whose
 * address becomes the HKEY. RegQueryValueEx reads that copy and RegCloseKey frees it, so an edit
 * to the file shows only in keys opened afterwards. One mutex guards the file path and the open
 * keys; the parsers below it turn lines into typed byte vectors.
 */
#include "platform/win/registry_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace win {

struct KeyRec {
    // Each value maps to its registry type and to its bytes exactly as RegQueryValueEx copies them
    // out. Names are lower-cased both on insert and on lookup, so lookups ignore ASCII case.
    std::map<std::string, std::pair<DWORD, std::vector<BYTE>>> values;   // by lower-cased name
};

namespace {

struct RegistryState {
    std::mutex mutex;
    std::filesystem::path file;
    // Owns each key opened and not yet closed; a handle names its entry until RegCloseKey erases
    // it.
    std::vector<std::unique_ptr<KeyRec>> open;
};

RegistryState& State() {
    static auto* state = new RegistryState;  // never destroyed: plug-in code may call in during exit
    return *state;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "HKLM\a\\b\" → "hkey_local_machine\a\b": one root spelling, single
// separators, no trailing separator, lower case.
std::optional<std::string> NormaliseKeyPath(const std::string& path) {
    // Appending a separator flushes the last part. Empty parts from doubled, leading or trailing
    // separators are dropped, and either kind of slash splits.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(Lower(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty()) return std::nullopt;
    if (parts[0] == "hklm") parts[0] = "hkey_local_machine";
    if (parts[0] == "hkcu") parts[0] = "hkey_current_user";
    // Any other root, or a path with no parts at all, is not a key, so HKEY_USERS, for example,
    // gives nothing.
    if (parts[0] != "hkey_local_machine" && parts[0] != "hkey_current_user") return std::nullopt;
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "\\") + p;
    return out;
}

// A quoted string starting at text[i] == '"'; i ends after the closing quote.
std::optional<std::string> ReadQuoted(const std::string& text, size_t& i) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    std::string out;
    // A backslash takes the next character literally, so backslash-quote gives a quote and a
    // doubled backslash gives one backslash. A string with no closing quote gives nothing.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == '"') {
            ++i;
            return out;
        } else {
            out += text[i];
        }
    }
    return std::nullopt;
}

std::optional<unsigned long long> ReadHexNumber(const std::string& digits, size_t maxDigits) {
    // maxDigits bounds the value to its width: 8 digits for a DWORD, 16 for a QWORD, 2 for a byte.
    // For example, "1f" gives 31.
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    unsigned long long v = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + static_cast<unsigned long long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return v;
}

std::optional<std::vector<BYTE>> ReadHexBytes(const std::string& list) {
    std::vector<BYTE> out;
    std::string item;
    // A trailing comma is added so that the last item is flushed. Empty items are skipped, so "01,
    // ,ff," reads as the two bytes 0x01 and 0xFF.
    for (char c : list + ",") {
        if (c == ',') {
            const std::string t = Trim(item);
            item.clear();
            if (t.empty()) continue;
            auto v = ReadHexNumber(t, 2);
            if (!v) return std::nullopt;
            out.push_back(static_cast<BYTE>(*v));
        } else if (c != '\\') {   // a trailing '\' continues a long list in some editors: ignore it
            item += c;
        }
    }
    return out;
}

template <typename T>
std::vector<BYTE> LittleEndian(T v, size_t bytes) {
    std::vector<BYTE> out;
    // Least significant byte first: 0x12345678 with 4 bytes gives 78 56 34 12.
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>((v >> (8 * i)) & 0xFF));
    return out;
}

// One value line: "name"=data or @=data. Nothing for a line that cannot be read.
std::optional<std::pair<std::string, std::pair<DWORD, std::vector<BYTE>>>> ReadValueLine(const std::string& line) {
    size_t i = 0;
    std::string name;
    // ReadKey passes only trimmed, non-empty lines, so line[0] is in range.
    if (line[0] == '@') {
        i = 1;
    } else {
        auto quoted = ReadQuoted(line, i);
        if (!quoted) return std::nullopt;
        name = *quoted;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    const std::string data = Trim(line.substr(i + 1));
    std::pair<DWORD, std::vector<BYTE>> value;
    if (!data.empty() && data[0] == '"') {
        size_t j = 0;
        auto text = ReadQuoted(data, j);
        if (!text || !Trim(data.substr(j)).empty()) return std::nullopt;
        value = {REG_SZ, std::vector<BYTE>(text->begin(), text->end())};
        // The terminating zero is stored with the text, so "ab" reports a size of 3.
        value.second.push_back(0);
    } else if (data.rfind("dword:", 0) == 0) {
        auto v = ReadHexNumber(data.substr(6), 8);
        if (!v) return std::nullopt;
        value = {REG_DWORD, LittleEndian(*v, 4)};
    } else if (data.rfind("qword:", 0) == 0) {
        auto v = ReadHexNumber(data.substr(6), 16);
        if (!v) return std::nullopt;
        value = {REG_QWORD, LittleEndian(*v, 8)};
    } else if (data.rfind("hex:", 0) == 0) {
        auto bytes = ReadHexBytes(data.substr(4));
        if (!bytes) return std::nullopt;
        value = {REG_BINARY, *bytes};
    } else if (data.rfind("hex(", 0) == 0) {
        const size_t close = data.find("):");
        if (close == std::string::npos) return std::nullopt;
        // The type number inside the parentheses is hex, so hex(b): stores type 11 (REG_QWORD)
        // with the given bytes unchanged.
        auto type = ReadHexNumber(data.substr(4, close - 4), 8);
        auto bytes = ReadHexBytes(data.substr(close + 2));
        if (!type || !bytes) return std::nullopt;
        value = {static_cast<DWORD>(*type), *bytes};
    } else {
        return std::nullopt;
    }
    return std::make_pair(Lower(name), value);
}

// The values of one key as the file holds them; nothing when the key is absent.
std::optional<KeyRec> ReadKey(const std::filesystem::path& file, const std::string& wanted) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::optional<KeyRec> key;
    bool inWanted = false;
    std::string line;
    // Every section naming the wanted key contributes, so a key split over several sections is
    // merged. A later line for the same value replaces the earlier one.
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inWanted = false;
            // A malformed section line still ends the previous section, so the values below it are
            // ignored until the next well-formed section.
            if (line.back() != ']') continue;
            auto path = NormaliseKeyPath(line.substr(1, line.size() - 2));
            inWanted = path && *path == wanted;
            // The key exists as soon as its section is found, even if the section holds no values.
            if (inWanted && !key) key.emplace();
            continue;
        }
        if (!inWanted) continue;
        if (auto v = ReadValueLine(line)) key->values[v->first] = v->second;
    }
    return key;
}

KeyRec* FindOpen(HKEY key) {
    for (auto& k : State().open)
        if (k.get() == key) return k.get();
    return nullptr;
}

}  // namespace

void SetRegistryFile(const std::filesystem::path& path) {
    std::lock_guard lock(State().mutex);
    State().file = path;
}

std::filesystem::path RegistryFile() {
    std::lock_guard lock(State().mutex);
    return State().file;
}

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD, REGSAM desired, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string rootName;
    if (root == HKEY_LOCAL_MACHINE) rootName = "HKEY_LOCAL_MACHINE";
    else if (root == HKEY_CURRENT_USER) rootName = "HKEY_CURRENT_USER";
    else return ERROR_INVALID_HANDLE;
    // Write access is refused before the path is looked at, so KEY_WRITE fails with
    // ERROR_ACCESS_DENIED even for a key that exists.
    if (desired & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // A null subKey opens the root itself, which exists only if the file has a section for the
    // bare root name.
    auto wanted = NormaliseKeyPath(rootName + "\\" + (subKey != nullptr ? subKey : ""));
    if (!wanted) return ERROR_FILE_NOT_FOUND;
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file.empty()) return ERROR_FILE_NOT_FOUND;
    // The file is read under the lock on each open, so the stored copy is what the file held at
    // this moment.
    std::optional<KeyRec> key = ReadKey(s.file, *wanted);
    if (!key) return ERROR_FILE_NOT_FOUND;
    s.open.push_back(std::make_unique<KeyRec>(std::move(*key)));
    *result = s.open.back().get();
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(State().mutex);
    KeyRec* k = FindOpen(key);
    if (k == nullptr) return ERROR_INVALID_HANDLE;
    auto it = k->values.find(Lower(name != nullptr ? name : ""));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const auto& [valueType, bytes] = it->second;
    if (type != nullptr) *type = valueType;
    // With size null (and therefore data null, checked above) only the type is reported.
    if (size == nullptr) return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (data != nullptr) {
        // A short buffer is left untouched; only the needed size is written back.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::copy(bytes.begin(), bytes.end(), data);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    // Closing frees the copy, and the handle then no longer names an open key.
    auto it = std::find_if(s.open.begin(), s.open.end(), [&](const auto& k) { return k.get() == key; });
    if (it == s.open.end()) return ERROR_INVALID_HANDLE;
    s.open.erase(it);
    return ERROR_SUCCESS;
}

}  // namespace win
