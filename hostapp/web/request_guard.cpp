#include "hostapp/web/request_guard.h"

#include <cstdio>

#include "hostapp/web/http_util.h"

namespace web {
namespace {

constexpr size_t kMaxActionBody = 1u << 20;     // any other request

// Replies go over the loopback only: compressing them saves nothing and
// costs much (cpp-httplib compresses text and JSON with brotli at its
// slowest quality when the browser accepts it: 25-40 ms for the model's
// state, on every reply). The library has no switch for its server, so the
// request's Accept-Encoding is dropped before the handlers run; the request
// object belongs to the server's connection loop and is not const there.
void SendUncompressed(const httplib::Request& req) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

}  // namespace

// Scripts and styles from the server only; with a nonce, also the inline
// ones that carry it.
std::string ContentPolicy(const std::string& nonce) {
    const std::string inline_ = nonce.empty() ? "" : " 'nonce-" + nonce + "'";
    return "default-src 'self'; script-src 'self'" + inline_ + "; img-src 'self' data: blob:; style-src 'self'" + inline_ +
           "; frame-ancestors 'none'";
}

namespace {

using Verdict = httplib::Server::HandlerResponse;

Verdict Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(ErrorJson(why), "application/json");
    return Verdict::Handled;
}

}  // namespace

std::string Address(int port, const std::string& token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
}

namespace {

// Files sent from the browser: a PDF to open, a file for a dialog's chooser.
bool IsUpload(const httplib::Request& req) { return req.path == "/api/open" || req.path == "/api/dialog-file"; }

// The page loaded from the printed address. The browser gets the cookie
// (the address's token is spent, and a new address printed for another
// browser) and is sent on to the page without the token, which so stays
// out of the address bar, the history and any Referer. A browser that has
// the cookie already is sent on and spends nothing.
Verdict SignIn(const httplib::Request& req, httplib::Response& res, Access& access, int port) {
    if (req.method != "GET" || (req.path != "/" && req.path != "/index.html"))
        return Refuse(res, 403, "the token is taken in the printed address only; the page then sends its cookie");
    if (!access.SignedIn(req)) {
        if (!access.Spend(req.get_param_value("token")))
            return Refuse(res, 403,
                          "this address was used already (it opens the page once) or is wrong: open the newest "
                          "address that scribova-host serve printed");
        res.set_header("Set-Cookie", access.CookieHeader());
        std::printf("next address (opens the page in one more browser): %s\n", Address(port, access.AddressToken()).c_str());
        std::fflush(stdout);
    }
    res.status = 303;
    res.set_header("Location", "/");
    return Verdict::Handled;
}

// A body is refused from its declared length before any of it is read;
// one sent in chunks is cut off at the same limit as it is read.
Verdict CheckBody(const httplib::Request& req, httplib::Response& res) {
    const BodyFraming body = FramingOf(req);
    if (body.malformed) return Refuse(res, 400, "the body's length is unclear (Content-Length, Transfer-Encoding)");
    const size_t limit = IsUpload(req) ? kMaxUpload : kMaxActionBody;
    if (body.length > limit)
        return Refuse(res, 413, "request body too large (the limit is " + std::to_string(limit) + " bytes)");
    GatedServer::LimitBody(limit);
    return Verdict::Unhandled;
}

}  // namespace

void Guard(GatedServer& server, Access& access, int port) {
    const std::string hosts[] = {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
    server.set_pre_routing_handler([&access, hosts, port](const httplib::Request& req, httplib::Response& res) {
        // A second Host header could name another server than the first.
        if (req.get_header_value_count("Host") > 1) return Refuse(res, 400, "more than one Host header");
        const std::string host = req.get_header_value("Host");
        if (host != hosts[0] && host != hosts[1]) return Refuse(res, 403, "wrong Host header");
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && origin != "http://" + hosts[0] && origin != "http://" + hosts[1])
            return Refuse(res, 403, "requests from other sites are refused");
        if (req.has_param("token")) return SignIn(req, res, access, port);
        if (!access.SignedIn(req))
            return Refuse(res, 403, "missing or wrong token: open the address that scribova-host serve printed");
        if (CheckBody(req, res) == Verdict::Handled) return Verdict::Handled;
        SendUncompressed(req);
        return Verdict::Unhandled;
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        // The page itself says which of its inline scripts and styles are its own (a nonce).
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy", ContentPolicy(""));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(ErrorJson("internal error"), "application/json");
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (GatedServer::BodyOverLimit()) {
            res.status = 413;   // the library says 400 when reading the body fails
            res.set_content(ErrorJson("request body too large"), "application/json");
        } else if (res.body.empty()) {
            res.set_content(ErrorJson("status " + std::to_string(res.status)), "application/json");
        }
    });
}

}  // namespace web
