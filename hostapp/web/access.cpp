/*
 * Makes the two secrets, checks requests against them and spends the one-use address token.
 * session_ is fixed at construction and read without the lock; token_ is replaced each time it is
 * spent, so AddressToken and Spend touch it only under mutex_, and Carries reads it through
 * AddressToken. A parsed request is checked by SignedIn through its Cookie header, a raw request
 * head by Carries. Every comparison with a secret goes through SameSecret.
 */
#include "hostapp/web/access.h"

#include <httplib.h>

#include <random>

namespace web {
namespace {

constexpr const char* kCookieName = "scribova_token";
constexpr size_t kSecretBytes = 32;

// Walks the header's semicolon-separated pairs, skipping spaces and semicolons before each, and
// returns the value of the first pair that starts with the cookie's name and "=". For "a=1;
// <name>=ab" it returns "ab"; with no header or no such pair it returns empty, which never equals
// the 64-character session_.
std::string CookieValue(const httplib::Request& req) {
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = std::string(kCookieName) + "=";
    size_t at = 0;
    while (at < cookies.size()) {
        while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
        size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        if (cookies.compare(at, key.size(), key) == 0) return cookies.substr(at + key.size(), end - at - key.size());
        at = end;
    }
    return {};
}

}  // namespace

std::string RandomHex(size_t bytes) {
    std::random_device device;   // the system's random source
    const char* hex = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        // One draw per byte, low 8 bits kept; 32 bytes give 64 hex digits.
        const unsigned byte = device() & 0xFF;
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // Only the length may end the comparison early.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // ORs the XOR of every pair, so the loop always runs to the end.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

Access::Access(std::string firstToken)
    : session_(RandomHex(kSecretBytes)), token_(firstToken.empty() ? RandomHex(kSecretBytes) : std::move(firstToken)) {}

std::string Access::AddressToken() {
    std::lock_guard lock(mutex_);
    return token_;
}

bool Access::Spend(std::string_view token) {
    std::lock_guard lock(mutex_);
    if (!SameSecret(token, token_)) return false;
    // A new token makes the printed address work once: spending the same value again fails.
    token_ = RandomHex(kSecretBytes);
    return true;
}

// No lock: session_ is const.
bool Access::SignedIn(const httplib::Request& req) const { return SameSecret(CookieValue(req), session_); }

std::string Access::CookieHeader() const {
    return std::string(kCookieName) + "=" + session_ + "; Path=/; HttpOnly; SameSite=Strict";
}

// Looks at what follows each "token=" (the cookie's name ends so, and so
// does the address's parameter), the first few of them (a head made of
// them costs no more); an exact comparison never stops early on a near miss.
bool Access::Carries(std::string_view head) {
    constexpr int kLooks = 32;
    // Copied once under the lock so every look compares against the same token.
    const std::string token = AddressToken();
    const std::string_view key = "token=";
    size_t at = head.find(key);
    // The next search starts one past the last match.
    for (int look = 0; look < kLooks && at != std::string_view::npos; ++look, at = head.find(key, at + 1)) {
        const std::string_view value = head.substr(at + key.size());
        // Only a secret's length of what follows is compared, so whatever trails it in the head
        // does not spoil a match.
        if (SameSecret(value.substr(0, session_.size()), session_) || SameSecret(value.substr(0, token.size()), token))
            return true;
    }
    return false;
}

}  // namespace web
