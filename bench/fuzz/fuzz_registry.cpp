// A registry file from outside (the administrator's settings), read as the
// plug-in reads it: the key named by its first section opened, and the
// value names found in the file queried with every buffer size that matters,
// beside the fixed key and value the plug-in itself asks for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/win/registry_file.h"

namespace {

// Query with no buffer, a buffer too small by one, and the size asked for.
void QueryAllSizes(win::HKEY key, const char* name) {
    win::DWORD type = 0, size = 0;
    if (win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS) return;
    if (size > (1u << 20)) return;
    std::vector<win::BYTE> buffer(size + 1);
    win::DWORD small = size > 0 ? size - 1 : 0;
    win::RegQueryValueEx(key, name, nullptr, &type, buffer.data(), &small);
    win::DWORD exact = size;
    win::RegQueryValueEx(key, name, nullptr, &type, buffer.data(), &exact);
}

void QueryKey(win::HKEY root, const std::string& path, const std::vector<std::string>& names) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(root, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return;
    for (const std::string& name : names) QueryAllSizes(key, name.c_str());
    QueryAllSizes(key, nullptr);
    win::RegCloseKey(key);
}

// The text between the first '[' and its ']', split at the first '\' into
// root and path; and the quoted names that start lines.
void NamesInInput(const std::string& text, std::string& root, std::string& path, std::vector<std::string>& names) {
    const size_t open = text.find('[');
    const size_t close = open == std::string::npos ? open : text.find(']', open);
    if (close != std::string::npos) {
        const std::string section = text.substr(open + 1, close - open - 1);
        const size_t slash = section.find('\\');
        root = section.substr(0, slash);
        if (slash != std::string::npos) path = section.substr(slash + 1);
    }
    for (size_t at = 0; at < text.size() && names.size() < 16;) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.size() > 1 && line[0] == '"') {
            const size_t quote = line.find('"', 1);
            if (quote != std::string::npos) names.push_back(line.substr(1, quote - 1));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scribova::fuzz::WriteInput("registry.txt", data, size);
    win::SetRegistryFile(file);
    std::string root, path;
    std::vector<std::string> names;
    NamesInInput(std::string(reinterpret_cast<const char*>(data), size), root, path, names);
    const bool user = root == "HKEY_CURRENT_USER" || root == "HKCU";
    QueryKey(user ? win::HKEY_CURRENT_USER : win::HKEY_LOCAL_MACHINE, path, names);
    QueryKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tovrin\\Scribova\\Settings", {"LockOutputInkType"});
    win::SetRegistryFile({});
    return 0;
}
