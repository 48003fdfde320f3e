/*
 * Delegates the quoting to ui::JsonString, so host and platform output match.
 */
#include "hostapp/core/json.h"

#include "platform/ui/json.h"

namespace hostapp {

std::string JsonString(const std::string& text) { return ui::JsonString(text); }

}  // namespace hostapp
