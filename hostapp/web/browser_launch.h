// Opening the desktop's browser at the server's address.
#pragma once

#include <string>

namespace web {

void LaunchBrowser(const std::string& url);

}  // namespace web
