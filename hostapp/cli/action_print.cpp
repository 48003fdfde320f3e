// "print ui [json]": prints the host's user interface as it stands now.
// "print dialog [json]": prints the dialog that is up.
#include <cstdio>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"

namespace {

void CheckPrint(const std::vector<std::string>& words) {
    if (words.size() < 2 || (words[1] != "ui" && words[1] != "dialog") || words.size() > 3 ||
        (words.size() == 3 && words[2] != "json"))
        throw cli::UsageError("print: want 'print ui|dialog' or 'print ui|dialog json'");
}

void Print(cli::ScriptContext&, const std::vector<std::string>& words) {
    CheckPrint(words);
    const bool json = words.size() == 3;
    if (words[1] == "dialog") {
        const ui::ModalSession* dialog = cli::OpenDialog();
        if (dialog == nullptr) throw cli::UsageError("print dialog: no dialog is open");
        std::fputs(cli::DescribeDialog(*dialog, json).c_str(), stdout);
    } else {
        std::fputs(cli::DescribeUi(json).c_str(), stdout);
    }
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("print", "print ui|dialog [json]   print the user interface or the open dialog", Print, CheckPrint);
