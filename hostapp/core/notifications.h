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
// Sends a notification whose handlers take one handle (AVDoc, AVPageView or
// PDDoc, as the selector says) before their client data.
void SendNotification(ASUns32 selector, void* subject);

}  // namespace hostapp
