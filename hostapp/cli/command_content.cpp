// "content FILE --page N [--password PW]": lists a page's top-level content
// elements: index, kind, marked-content tag and Tag property, bounds in user
// space.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/pdf/inspect.h"

namespace {

int RunContent(cli::CommandContext& context) {
    std::string file, password;
    int page = -1;
    const auto& a = context.args;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--page" && i + 1 < a.size()) page = cli::ParsePageNumber(a[++i]);
        else if (a[i] == "--password" && i + 1 < a.size()) password = a[++i];
        else if (!a[i].empty() && a[i][0] != '-' && file.empty()) file = a[i];
        else throw cli::UsageError("content: unexpected '" + a[i] + "'");
    }
    if (file.empty() || page < 0) throw cli::UsageError("content: want FILE --page N");
    const std::string text =
        cli::WithFileErrors(file, password, page, [&] { return hostapp::pdf::DescribeContent(file, page, password); });
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("content", "content FILE --page N [--password PW]  list a page's top-level content elements",
                     RunContent);
