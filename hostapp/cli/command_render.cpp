// "render FILE --page N [--dpi D] -o OUT.png": renders one page with its
// annotations, as a viewer shows it.
#include "hostapp/cli/doc_errors.h"
#include "hostapp/pdf/inspect.h"

namespace {

int RunRender(cli::CommandContext& context) {
    std::string file, out;
    int page = -1;
    double dpi = 72;
    const auto& a = context.args;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--page" && i + 1 < a.size()) page = cli::ParsePageNumber(a[++i]);
        else if (a[i] == "--dpi" && i + 1 < a.size()) dpi = cli::ParseNumber(a[++i], "dpi");
        else if (a[i] == "-o" && i + 1 < a.size()) out = a[++i];
        else if (!a[i].empty() && a[i][0] != '-' && file.empty()) file = a[i];
        else throw cli::UsageError("render: unexpected '" + a[i] + "'");
    }
    if (file.empty() || out.empty() || page < 0) throw cli::UsageError("render: want FILE --page N -o OUT.png");
    if (!(dpi > 0 && dpi <= 2400)) throw cli::UsageError("render: dpi must lie between 0 and 2400");
    cli::WithDocErrors(file, [&] { hostapp::pdf::RenderPageToPng(file, page, dpi, out); });
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("render", "render FILE --page N [--dpi D] -o OUT.png  render a page to PNG", RunRender);
