#include "platform/ui/json.h"

#include <cmath>

#include "platform/text/utf.h"

namespace ui {

std::string JsonText(const Json& value) {
    // The library writes non-finite numbers as null; malformed UTF-8 would
    // make it throw, so strings are made valid as they are written.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonString(const std::string& text) { return JsonText(Json(utf::ValidUtf8(text))); }

double Hundredths(double v) { return std::round(v * 100) / 100; }

}  // namespace ui
