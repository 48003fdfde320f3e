// "save [FILE]": saves the active document in place, or a copy to FILE.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/core/active_view.h"
#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"
#include "hostapp/view/views.h"

namespace {

void CheckSave(const std::vector<std::string>& words) {
    if (words.size() > 2) throw cli::UsageError("save: want 'save' or 'save FILE'");
    if (words.size() == 2) cli::CheckFileName(words[1], "save");
}

void Save(cli::ScriptContext&, const std::vector<std::string>& words) {
    // The check runs again here, so a line with more than one FILE is refused before any document
    // is looked at.
    CheckSave(words);
    AVDoc view = hostapp::ActiveDocView();
    if (view == nullptr) throw cli::RunError("save: no document is open");
    PDDoc doc = hostapp::view::CheckView(view).doc;
    // A null target makes PDDocSave save the document in place; with FILE it writes a copy there,
    // and the report then prints FILE rather than the document's own path.
    const char* target = words.size() == 2 ? words[1].c_str() : nullptr;
    cli::WithDocErrors("save", [&] { hostimpl::PDDocSave(doc, target); });
    // NoteSaved is reached only when the save call returns without throwing.
    cli::NoteSaved(doc);
    std::printf("save: %s\n", target != nullptr ? target : doc->path.c_str());
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("save", "save [FILE]              save the active document (in place, or a copy to FILE)", Save, CheckSave);
