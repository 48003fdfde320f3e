// The page's files (HTML, CSS, JavaScript), built into the host from
// hostapp/web/assets so that the server reads nothing from disk to serve them.
#pragma once

#include <string_view>

namespace web {

struct Asset {
    std::string_view path;          // "/app.js"
    std::string_view contentType;
    std::string_view body;
};

// The asset of that URL path, or null.
const Asset* FindAsset(std::string_view path);

}  // namespace web
