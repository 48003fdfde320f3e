/*
 * Reads the host's name, version and language through the bound tables, shielding every host call
 * with a handler. Any host error leaves the defaults in place.
 */
#include "plugin/host/host_info.h"

#include "plugin/host/calls.h"

namespace scribova {

HostInfo QueryHostInfo() {
    HostInfo info;
    // Without these two tables no call is attempted, and known stays false.
    if (!host::IsBound(sdk::TableId::AcroView) || !host::IsBound(sdk::TableId::Core)) return info;
    DURING
        ASInt32 major = 0, minor = 0;
        AVAppGetVersion(&major, &minor);
        const char* name = ASAtomGetString(AVAppGetName());
        char language[4] = {};
        AVAppGetLanguage(language);
        // The last byte is forced to zero so the buffer always ends as a string, whatever the host
        // wrote.
        language[3] = '\0';
        info.known = true;
        info.major = major;
        info.minor = minor;
        if (name != nullptr) info.name = name;
        info.language = language;
    HANDLER
        info = HostInfo{};
    END_HANDLER
    return info;
}

ASInt32 HostMajorVersion() {
    ASInt32 major = 0, minor = 0;
    DURING
        AVAppGetVersion(&major, &minor);
    HANDLER
        major = 0;
    END_HANDLER
    return major;
}

}  // namespace scribova
