/*
 * Keeps the plug-in notification registrations (selector, owner, procedure, client data) in one
 * process-wide list. Registering appends, duplicates included. Unregistering removes every entry
 * equal in all four fields, and an extension's entries can be dropped all at once. Sending walks a
 * copy of the list and calls each entry for the selector that is still registered, through the
 * procedure type that fits the subject's handle type.
 */
#include "hostapp/core/notifications.h"

#include <algorithm>
#include <vector>

#include "hostapp/core/extension_callbacks.h"

namespace hostapp {
namespace {

// Equality compares all four fields, so unregistering needs exactly the values given when
// registering.
struct Registration {
    ASUns32 selector;
    ExtensionID owner;
    ASCallback proc;
    void* clientData;
    bool operator==(const Registration&) const = default;
};

std::vector<Registration>& Registrations() {
    static auto* registrations = new std::vector<Registration>;  // never destroyed: plug-in code may call in during exit
    return *registrations;
}

// Handlers may register or unregister while a notification is sent: work on
// a copy, and skip those that went away meanwhile.
template <typename Send>
void ForEachHandler(ASUns32 selector, Send send) {
    const std::vector<Registration> snapshot = Registrations();
    for (const Registration& r : snapshot) {
        if (r.selector != selector) continue;
        const auto& now = Registrations();
        // Skips entries that an earlier handler in the same send unregistered. Entries added
        // during the send are not in the snapshot and wait for the next send.
        if (std::find(now.begin(), now.end(), r) == now.end()) continue;
        send(r);
    }
}

}  // namespace

void RegisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData) {
    // A null procedure is ignored without an error.
    if (proc == nullptr) return;
    Registrations().push_back({selector, owner, proc, clientData});
}

void UnregisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData) {
    auto& regs = Registrations();
    const Registration r{selector, owner, proc, clientData};
    // Removes every equal entry, so a handler registered twice goes with one call.
    regs.erase(std::remove(regs.begin(), regs.end(), r), regs.end());
}

void UnregisterNotificationsOf(ExtensionID owner) {
    auto& regs = Registrations();
    regs.erase(std::remove_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.owner == owner; }),
               regs.end());
}

// For example, two handlers on selector 5 and one on selector 7 give {5: 2, 7: 1}.
std::map<ASUns32, int> NotificationCounts() {
    std::map<ASUns32, int> counts;
    for (const Registration& r : Registrations()) ++counts[r.selector];
    return counts;
}

void SendNotification(ASUns32 selector) {
    ForEachHandler(selector, [](const Registration& r) { Invoke<NotifyAppProc>(r.proc, r.clientData); });
}

// Each handler receives the subject first and its own client data second.
template <typename Proc, typename Subject>
void SendAbout(ASUns32 selector, Subject subject) {
    ForEachHandler(selector, [&](const Registration& r) { Invoke<Proc>(r.proc, subject, r.clientData); });
}

void SendNotification(ASUns32 selector, AVDoc subject) { SendAbout<NotifyAVDocProc>(selector, subject); }
void SendNotification(ASUns32 selector, AVPageView subject) { SendAbout<NotifyPageViewProc>(selector, subject); }
void SendNotification(ASUns32 selector, PDDoc subject) { SendAbout<NotifyPDDocProc>(selector, subject); }

}  // namespace hostapp
