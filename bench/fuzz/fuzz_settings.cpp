// A settings file from outside, read as the plug-in reads it at start-up:
// the host's cabinet reader, then the plug-in's settings and pen table
// loaded from its "Inking" cabinet, saved back and written out, and the
// written file read once more.
#include <cstddef>
#include <cstdint>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scribova::fuzz::BindHostTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scribova::ResetToInitialSettings();
    const std::filesystem::path file = scribova::fuzz::WriteInput("settings.txt", data, size);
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
