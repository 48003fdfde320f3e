// Pieces every part of the browser front end's server uses: reading a
// request's parameters (a bad one is an HttpError 400), sending a Reply, and
// storing a file the browser sent under a name of safe characters.
#pragma once

#include <filesystem>
#include <string>

#include "hostapp/web/hub.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {

std::string Param(const httplib::Request& req, const char* key);
long ParseLong(const std::string& text, const char* key, long lo, long hi);
double ParseDouble(const std::string& text, const char* key, double lo, double hi);
int IntParam(const httplib::Request& req, const char* key, long lo, long hi);
double DoubleParam(const httplib::Request& req, const char* key, double lo, double hi);

void Send(httplib::Response& res, const Reply& reply);

// The last part of a name the browser gave, made of letters, digits, '.',
// '-' and '_' only, never starting with '.', at most 100 characters;
// fallback stands in front of a name that would be empty or hidden.
std::string SafeFileName(const std::string& name, const std::string& fallback);
// Writes bytes to path; HttpError 507 when it cannot.
void StoreFile(const std::filesystem::path& path, const std::string& bytes);

// bytes in base64 (RFC 4648, with padding), for binary data inside JSON.
std::string Base64(const std::string& bytes);

// Runs body (on the UI thread); the host's errors become HTTP statuses.
Reply GuardHostErrors(const std::function<Reply()>& body);

}  // namespace web
