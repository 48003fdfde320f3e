// "close": closes the active document view and its document, unsaved changes
// included (a script saves first when it wants them).
#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/active_view.h"
#include "hostapp/view/views.h"

namespace {

void Close(cli::ScriptContext&, const std::vector<std::string>& words) {
    if (words.size() != 1) throw cli::UsageError("close: takes no arguments");
    AVDoc view = hostapp::ActiveDocView();
    if (view == nullptr) throw cli::RunError("close: no document is open");
    cli::WithDocErrors("close", [&] { hostapp::view::CloseDocView(view); });
}

}  // namespace

SCRIBOVA_CLI_ACTION("close", "close                    close the active document view", Close);
