// Who may use the browser front end's server: the browser that opened the
// address it printed. That address carries a token that works once: the
// page load that brings it gets a cookie with a second secret (never printed,
// never in an address), is sent on to the address without the token, and a
// new address is printed for another browser. Every other request needs the
// cookie. So whoever can read the printed address before the browser has
// used it, or the cookie, is the user; nobody else is.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace web {

// bytes random bytes from the system's random source, in hex.
std::string RandomHex(size_t bytes);
// Compares in a time that does not depend on where a and b differ.
bool SameSecret(std::string_view a, std::string_view b);

class Access {
public:
    // firstToken: the first address's token (empty: a random one).
    explicit Access(std::string firstToken = {});

    // The token the address to print carries.
    std::string AddressToken();
    // Spends the address's token: true when token is it (a new one is made
    // for the next address), false when it is not or was spent already.
    bool Spend(std::string_view token);
    // Whether the request carries the cookie.
    bool SignedIn(const httplib::Request& req) const;
    // The Set-Cookie header that gives a browser the cookie.
    std::string CookieHeader() const;
    // Whether a request's head, as read from its connection, carries the
    // cookie or the address's token.
    bool Carries(std::string_view head);

private:
    const std::string session_;   // the cookie's secret
    std::mutex mutex_;
    std::string token_;           // the address's
};

}  // namespace web
