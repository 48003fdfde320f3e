// One setting changed by its name, as scripts and tests change them: the
// settings record's keys ("DeleteInk", "TextCase", "Factoid", ...) and the
// pens' entries as "Pen<id>.<key>" ("Pen0.Mode", "Pen2.Color", ...).
#pragma once

#include <string>

namespace scribova {

// Applies value; "" when done, otherwise why it was refused (nothing changed).
std::string ApplySettingByName(const std::string& name, const std::string& value);

}  // namespace scribova
