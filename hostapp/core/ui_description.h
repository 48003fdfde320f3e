// The host's user interface as it stands, for a front end to show: toolbars
// with their buttons (flyouts nested), menus as trees, tools, notifications
// and plug-ins.
#pragma once

#include <string>

#include "platform/ui/json.h"

namespace hostapp {

// As JSON (one object, one line) or as text for a reader (one line a thing).
std::string DescribeUi(bool json);
ui::Json UiJson();

}  // namespace hostapp
