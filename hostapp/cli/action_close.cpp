// "close": closes the active document view and its document, unsaved changes
// included (a script saves first when it wants them).
#include "hostapp/cli/doc_errors.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/core/active_view.h"
#include "hostapp/view/views.h"

namespace {

void CheckClose(const std::vector<std::string>& words) { cli::CheckArity(words, 0, 0); }

void Close(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::CheckArity(words, 0, 0);
    AVDoc view = hostapp::ActiveDocView();
    if (view == nullptr) throw cli::RunError("close: no document is open");
    PDDoc doc = hostapp::view::CheckView(view).doc;
    cli::WithDocErrors("close", [&] { hostapp::view::CloseDocView(view); });
    cli::ForgetDocument(doc);
}

}  // namespace

SCRIBOVA_CLI_ACTION("close", "close                    close the active document view", Close, CheckClose);
