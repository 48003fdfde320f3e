// JSON for every description the platform and the host hand to front ends,
// and for what front ends send back: one library, one way to write it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ui {

// Objects keep their members in the order they were set: front ends and
// tests read the text as it is written.
using Json = nlohmann::ordered_json;

// Compact JSON text. Text that is not UTF-8 is written with U+FFFD in place
// of each malformed part, and numbers that are not finite are written as
// null, so the output is always valid JSON.
std::string JsonText(const Json& value);

// Text as a JSON string literal.
std::string JsonString(const std::string& text);

// A measure rounded to the hundredth, as positions in pixels are sent.
double Hundredths(double v);

}  // namespace ui
