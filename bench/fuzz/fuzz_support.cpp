#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>


namespace scribova::fuzz {

namespace {

void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
}

}  // namespace

const std::filesystem::path& Scratch() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("scribova-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::atexit(RemoveScratch);
        return p;
    }();
    return path;
}

std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = Scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace scribova::fuzz
