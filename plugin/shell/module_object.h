// The library's application object: constructed when the library is loaded
// and destroyed when it is unloaded. It works out the plug-in's paths
// (plugin/host/app_paths.h), starts the log and initialises COM; unloading
// stops the log.
#pragma once

#include "plugin/host/app_paths.h"
