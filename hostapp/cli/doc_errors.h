// Host errors of document work, as the front end reports them.
#pragma once

#include <string>

#include "hostapp/cli/registry.h"
#include "hostapp/pdf/error_text.h"
#include "hostapp/pdf/inspect.h"
#include "hostapp/pdf/model.h"

namespace cli {

// Runs body; a host error becomes a RunError "<what>: <the error's text>".
template <typename Body>
auto WithDocErrors(const std::string& what, Body&& body, bool passwordGiven = false) {
    hostapp::pdf::SetErrorDetail({});
    try {
        return body();
    } catch (const sdk::HostError& e) {
        throw RunError(what + ": " + hostapp::pdf::DocErrorText(e.code, passwordGiven));
    }
}

// Runs body on a document file; a host error becomes a RunError naming the
// file, and a page past the end (page counted from 0, -1 for none) says how
// many pages the document has.
template <typename Body>
auto WithFileErrors(const std::string& file, const std::string& password, int page, Body&& body) {
    hostapp::pdf::SetErrorDetail({});
    try {
        return body();
    } catch (const sdk::HostError& e) {
        if (e.code == pdErrBadPageNumber && page >= 0) {
            int count = -1;
            try {
                count = hostapp::pdf::CountPages(file, password);
            } catch (const sdk::HostError&) {
            }
            if (count >= 0)
                throw RunError(file + ": there is no page " + std::to_string(page + 1) + "; the document has " +
                               std::to_string(count) + (count == 1 ? " page" : " pages"));
        }
        throw RunError(file + ": " + hostapp::pdf::DocErrorText(e.code, !password.empty()));
    }
}

// "--page N" and "page=N" count from 1; the host counts from 0.
inline int ParsePageNumber(const std::string& text) {
    const int page = ParseInt(text, "page");
    if (page < 1) throw UsageError("page numbers start at 1");
    return page - 1;
}

}  // namespace cli
