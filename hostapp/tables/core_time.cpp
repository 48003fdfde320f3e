// The "Core" table's clock: the current local time.
#include <ctime>

#include "hostapp/tables/impl.h"

namespace hostimpl {

// Fills the caller's record with the current local calendar time, raising genErrBadParm on a null
// record; tm_year + 1900 gives the full year and tm_mon + 1 gives months 1 to 12.
void ASGetLocalTime(ASTimeRec* out) {
    if (out == nullptr) ASRaise(genErrBadParm);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *out = ASTimeRec{static_cast<ASInt16>(local.tm_year + 1900), static_cast<ASInt16>(local.tm_mon + 1),
                     static_cast<ASInt16>(local.tm_mday),         static_cast<ASInt16>(local.tm_hour),
                     static_cast<ASInt16>(local.tm_min),          static_cast<ASInt16>(local.tm_sec)};
}

}  // namespace hostimpl
