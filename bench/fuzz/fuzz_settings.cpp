// A settings file from outside, read as the plug-in reads it at start-up:
// the host's cabinet reader, then the plug-in's settings and pen table
// loaded from its "Inking" cabinet, saved back and written out, and the
// written file read once more.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "plugin/host/calls.h"
#include "plugin/settings/settings.h"
#include "plugin/settings/settings_file.h"

namespace {

void Destroy(ASCab cab) {
    if (cab == nullptr) return;
    try {
        ASCabDestroy(cab);
    } catch (const sdk::HostError&) {
    }
}

// A mutated file almost never keeps its checksum right, and the reader
// stops at a wrong one. The input is sealed as the writer would (CRC-32 of
// what lies between the signature and the last four bytes, stored low byte
// first), so that the fuzzer reaches what comes after the check.
std::vector<std::uint8_t> Sealed(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSignature = 8;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (bytes.size() < kSignature + 4) return bytes;
    const std::size_t bodyEnd = bytes.size() - 4;
    const uLong crc = crc32(0L, bytes.data() + kSignature, static_cast<uInt>(bodyEnd - kSignature));
    for (int i = 0; i < 4; ++i) bytes[bodyEnd + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scribova::fuzz::BindHostTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scribova::ResetToInitialSettings();
    const std::vector<std::uint8_t> sealed = Sealed(data, size);
    const std::filesystem::path file = scribova::fuzz::WriteInput("settings.txt", sealed.data(), sealed.size());
    ASCab cab = scribova::ReadSettingsFile(file.string());
    if (cab == nullptr) return 0;
    ASCab written = nullptr;
    try {
        scribova::LoadSettings(ASCabGetCab(cab, "Inking"));
        written = ASCabNew();
        ASCab inking = ASCabNew();
        scribova::SaveSettings(inking);
        ASCabPutCab(written, "Inking", inking);
    } catch (const sdk::HostError&) {
    }
    const std::filesystem::path out = scribova::fuzz::Scratch() / "written.txt";
    if (written != nullptr && scribova::WriteSettingsFile(out.string(), written)) Destroy(scribova::ReadSettingsFile(out.string()));
    Destroy(written);
    Destroy(cab);
    return 0;
}
