/*
 * Keeps the extension identifier and module instance in file-level globals and binds a named host
 * table.
 */
#include "plugin/host/binding.h"

namespace scribova {
namespace {

ExtensionID gExtension = nullptr;
void* gModuleInstance = nullptr;

// Older table versions, newest first, tried when the host cannot tell a
// table's version.
constexpr ASUns32 kFallbackVersions[] = {0x00050001, 0x00050000, 0x00040005, 0x00040000,
                                         0x00020003, 0x00020002, 0x00020001};

}  // namespace

ExtensionID Extension() { return gExtension; }
void SetExtension(ExtensionID extension) { gExtension = extension; }
void* ModuleInstance() { return gModuleInstance; }
void SetModuleInstance(void* instance) { gModuleInstance = instance; }

host::BoundTable RequestHostTable(const char* name, ASUns32 requestedVersion) {
    const ASAtom atom = ASAtomFromString(name);
    // The host is asked for the requested version directly only when AcroSupport is bound at 6.0
    // or later and reports the granted version.
    if (host::Bound(sdk::TableId::AcroSupport).version >= 0x00060000) {
        HFT table = ASExtensionMgrGetHFT(atom, requestedVersion);
        if (table != nullptr) {
            const ASUns32 version = HFTGetVersion(table);
            if (version != kHFTUnknownVersion) return {table, version};
        }
    }
    for (ASUns32 version : kFallbackVersions) {
        // The list runs newest first, so only versions at or above the requested one are tried.
        // Example: a request for 0x00040000 tries 0x00050001 down to 0x00040000 and stops.
        if (version < requestedVersion) break;
        if (HFT table = ASExtensionMgrGetHFT(atom, version)) return {table, version};
    }
    return {nullptr, 0};
}

}  // namespace scribova
