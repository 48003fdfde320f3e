#include "fuzz_support.h"

#include <fstream>

#include "hostapp/core/scratch_folder.h"

namespace scribova::fuzz {

// Removed at exit; libFuzzer ends a run by _Exit on a finding, a timeout or
// Ctrl-C, so the folders of such runs are removed by the next one.
const std::filesystem::path& Scratch() {
    static const hostapp::ScratchFolder folder = [] {
        hostapp::ScratchFolder::RemoveLeftovers("scribova-fuzz-");
        return hostapp::ScratchFolder("scribova-fuzz-");
    }();
    return folder.Path();
}

std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = Scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace scribova::fuzz
