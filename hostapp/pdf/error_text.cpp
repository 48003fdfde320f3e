/*
 * Turns a host error code into text for the user, preferring the host's stored detail and naming a
 * wrong password.
 */
#include "hostapp/pdf/error_text.h"

#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"

namespace hostapp::pdf {

std::string ErrorText(ASErrorCode code, bool passwordGiven) {
    if (code == pdErrNeedPassword && passwordGiven) return "wrong password (it is neither the user nor the owner password)";
    char text[256];
    return hostimpl::ASGetErrorString(code, text, sizeof text);
}

std::string DocErrorText(ASErrorCode code, bool passwordGiven) {
    // Any stored detail wins, whatever the code.
    if (!ErrorDetail().empty()) return ErrorDetail();
    return ErrorText(code, passwordGiven);
}

}  // namespace hostapp::pdf
