// Alerts, message boxes and progress, presented in the browser through the hub.
#pragma once

#include <atomic>

#include "hostapp/web/hub.h"

namespace web {

extern std::atomic<bool> gAsking;   // set while the browser can answer

void InstallPresenters(Hub& hub);
void ObserveProgress(Hub& hub);

}  // namespace web
