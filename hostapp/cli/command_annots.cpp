// "annots FILE [--page N] [--json] [--password PW]": lists the annotations of
// a PDF file by their place in each page's /Annots array.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/pdf/inspect.h"

namespace {

int RunAnnots(cli::CommandContext& context) {
    std::string file, password;
    int page = -1;
    bool json = false;
    const auto& a = context.args;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--json") json = true;
        else if (a[i] == "--page" && i + 1 < a.size()) page = cli::ParsePageNumber(a[++i]);
        else if (a[i] == "--password" && i + 1 < a.size()) password = a[++i];
        else if (!a[i].empty() && a[i][0] != '-' && file.empty()) file = a[i];
        else throw cli::UsageError("annots: unexpected '" + a[i] + "'");
    }
    if (file.empty()) throw cli::UsageError("annots: want a PDF file");
    const std::string text = cli::WithFileErrors(file, password, page, [&] {
        return hostapp::pdf::DescribeAnnotations(file, page, json, password);
    });
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("annots", "annots FILE [--page N] [--json] [--password PW]  list annotations (pages count from 1)",
                     RunAnnots);
