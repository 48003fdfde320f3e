// Host errors of document work, as the front end reports them.
#pragma once

#include <string>

#include "hostapp/cli/registry.h"
#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"

namespace cli {

// Runs body; a host error becomes a RunError "<what>: <the error's text>".
template <typename Body>
auto WithDocErrors(const std::string& what, Body&& body) {
    hostapp::pdf::SetErrorDetail({});
    try {
        return body();
    } catch (const sdk::HostError& e) {
        // The host's own words where it has them (a failed save names the path and the reason).
        if (!hostapp::pdf::ErrorDetail().empty()) throw RunError(what + ": " + hostapp::pdf::ErrorDetail());
        char text[256];
        throw RunError(what + ": " + hostimpl::ASGetErrorString(e.code, text, sizeof text));
    }
}

// "--page N" and "page=N" count from 1; the host counts from 0.
inline int ParsePageNumber(const std::string& text) {
    const int page = ParseInt(text, "page");
    if (page < 1) throw UsageError("page numbers start at 1");
    return page - 1;
}

}  // namespace cli
