// What a front end tells the user about a host error that document work
// raised.
#pragma once

#include <string>

#include "sdk/types.h"

namespace hostapp::pdf {

// A host error's text; a password was given when one was needed: the
// password is wrong.
std::string ErrorText(ASErrorCode code, bool passwordGiven = false);
// The host's own words where it has them (ErrorDetail: a failed save names
// the path and the reason), else the error's text.
std::string DocErrorText(ASErrorCode code, bool passwordGiven = false);

}  // namespace hostapp::pdf
