// Host notifications by selector. Plug-ins register a procedure with client
// data for a selector; the host sends the notification at the moment the
// selector stands for (sdk/callbacks.h lists them and their arguments).
#pragma once

#include <map>

#include "sdk/callbacks.h"

namespace hostapp {

void RegisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData);
void UnregisterNotification(ASUns32 selector, ExtensionID owner, ASCallback proc, void* clientData);
// Drops every registration of an extension (at unload).
void UnregisterNotificationsOf(ExtensionID owner);

// How many handlers each selector has, by selector.
std::map<ASUns32, int> NotificationCounts();

// Sends a notification whose handlers take no argument but their client data.
void SendNotification(ASUns32 selector);
// Send a notification whose handlers take one handle before their client
// data; the selector says which (sdk/callbacks.h). Each handler is called
// through its own procedure type.
void SendNotification(ASUns32 selector, AVDoc subject);
void SendNotification(ASUns32 selector, AVPageView subject);
void SendNotification(ASUns32 selector, PDDoc subject);

}  // namespace hostapp
