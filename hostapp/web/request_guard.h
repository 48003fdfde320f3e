// What every request passes before a route sees it: the Host and Origin, the
// token or cookie, the body's size; and the headers every reply carries.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

#include "hostapp/web/access.h"
#include "hostapp/web/gated_server.h"

namespace web {

constexpr size_t kMaxUpload = 256u << 20;       // a PDF sent through the file picker

std::string ContentPolicy(const std::string& nonce);
// The address that opens the page once, with its token.
std::string Address(int port, const std::string& token);
void Guard(GatedServer& server, Access& access, int port);

}  // namespace web
