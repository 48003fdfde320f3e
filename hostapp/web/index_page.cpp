#include "hostapp/web/index_page.h"

#include "hostapp/web/access.h"
#include "hostapp/web/assets.h"
#include "hostapp/web/request_guard.h"

namespace web {
namespace {

constexpr const char* kWindowHints = "Sec-CH-Viewport-Width, Sec-CH-Viewport-Height, Sec-CH-DPR";

// Replaces the element that loads an asset with the asset itself, in an
// element of the given tag that carries the nonce.
void InlineAsset(std::string& page, const std::string& element, const char* path, const char* tag, const std::string& nonce) {
    const size_t at = page.find(element);
    const Asset* asset = FindAsset(path);
    if (at == std::string::npos || asset == nullptr) return;
    const std::string close = std::string("</") + tag;
    // Text that would end the element early (or change how it is read) keeps it a file.
    if (asset->body.find(close) != std::string_view::npos || asset->body.find("<!--") != std::string_view::npos) return;
    page.replace(at, element.size(),
                 std::string("<") + tag + " nonce=\"" + nonce + "\">" + std::string(asset->body) + close + ">");
}

}  // namespace

// The page with the model's state and its first pictures in it, and its
// style and scripts inline: the browser asks for the pictures while it
// parses the page, and the scripts start from that state without asking
// for anything else first.
std::string IndexPage(const std::string& state, const std::string& pictures, const std::string& nonce) {
    const Asset* index = FindAsset("/index.html");
    std::string page(index->body);
    InlineAsset(page, "<link rel=\"stylesheet\" href=\"/app.css\">", "/app.css", "style", nonce);
    // Every script the page loads from the server.
    const std::string open = "<script src=\"", close = "\"></script>";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t end = page.find(close, at);
        if (end == std::string::npos) break;
        const std::string path = page.substr(at + open.size(), end - at - open.size());
        InlineAsset(page, page.substr(at, end + close.size() - at), path.c_str(), "script", nonce);
    }
    const std::string marker = "<!-- first state -->";
    const size_t at = page.find(marker);
    if (at == std::string::npos) return page;
    // Inside a script element nothing may close it: no '<' is left (JSON has
    // them only inside strings, where \u003c stands for one).
    std::string json;
    json.reserve(state.size());
    for (char c : state) {
        if (c == '<') json += "\\u003c";
        else json += c;
    }
    page.replace(at, marker.size(), pictures + "<script type=\"application/json\" id=\"first-state\">" + json + "</script>");
    return page;
}

void ServeAssets(httplib::Server& server,
                 std::function<std::string(const httplib::Request& req, const std::string& nonce)> index) {
    auto asset = [](const httplib::Request& req, httplib::Response& res) {
        const Asset* a = FindAsset(req.path);
        if (a == nullptr) {
            res.status = 404;
            return;
        }
        res.set_content(std::string(a->body), std::string(a->contentType).c_str());
    };
    auto page = [index](const httplib::Request& req, httplib::Response& res) {
        const std::string nonce = RandomHex(16);
        res.set_header("Content-Security-Policy", ContentPolicy(nonce));
        // The window's size comes with the request (the browser asks again
        // with it at once), so the first pictures are rendered at the zoom
        // that fits the window.
        res.set_header("Accept-CH", kWindowHints);
        res.set_header("Critical-CH", kWindowHints);
        res.set_header("Vary", kWindowHints);
        res.set_content(index(req, nonce), "text/html; charset=utf-8");
    };
    server.Get("/", page);
    server.Get("/index.html", page);
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get(R"(/[a-z_]+\.(html|js|css|svg))", asset);
}

}  // namespace web
