// The four COM self-registration exports. The plug-in defines no creatable
// classes; what it registers is one empty type library. Our platform keeps no
// persistent registration (its registry is read-only), so registering checks
// that the type library record is sound and answers as the system would.
#include "platform/com/com.h"

namespace scribova {
namespace {

constexpr win::HRESULT kSelfRegClassFailed = win::MakeHResult(0x80040201u);
constexpr win::HRESULT kSelfRegTypeLibFailed = win::MakeHResult(0x80040200u);
constexpr win::HRESULT kClassNotAvailable = win::MakeHResult(0x80040111u);

// The type library: number 1 of the module, named "Vellumix", version 1.0,
// holding no interfaces.
struct TypeLibraryRecord {
    unsigned number;
    const char* name;
    const char* libraryId;
    unsigned short majorVersion, minorVersion;
    unsigned interfaceCount;
};
constexpr TypeLibraryRecord kTypeLibrary = {1, "Vellumix", "{E4A12736-95AF-49A6-8ED7-0CD15BB956FB}", 1, 0, 0};

bool TypeLibraryIsSound() { return kTypeLibrary.number == 1 && kTypeLibrary.name[0] != '\0'; }

// There are no class factories, so registering them cannot fail.
bool UpdateClassFactories() { return true; }

win::HRESULT UpdateRegistration() {
    if (!TypeLibraryIsSound()) return kSelfRegTypeLibFailed;
    if (!UpdateClassFactories()) return kSelfRegClassFailed;
    return win::S_OK;
}

}  // namespace
}  // namespace scribova

#define SCRIBOVA_EXPORT extern "C" __attribute__((visibility("default")))

SCRIBOVA_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID, win::REFIID, void** object) {
    if (object != nullptr) *object = nullptr;
    return scribova::kClassNotAvailable;
}

// Nothing the plug-in made is alive outside it.
SCRIBOVA_EXPORT win::HRESULT DllCanUnloadNow() { return win::S_OK; }

SCRIBOVA_EXPORT win::HRESULT DllRegisterServer() { return scribova::UpdateRegistration(); }

SCRIBOVA_EXPORT win::HRESULT DllUnregisterServer() { return scribova::UpdateRegistration(); }
