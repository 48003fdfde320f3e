// The page and its files: the page comes with the model's state, its first
// pictures, its style and its scripts inline.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>

namespace web {

std::string IndexPage(const std::string& state, const std::string& pictures, const std::string& nonce);
void ServeAssets(httplib::Server& server,
                 std::function<std::string(const httplib::Request& req, const std::string& nonce)> index);

}  // namespace web
