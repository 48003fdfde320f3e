// "print ui [json]": prints the host's user interface as it stands now.
// "print dialog [json]": prints the dialog that is up.
// "print history": prints the active document's undo history.
#include <cstdio>
#include <string>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/active_view.h"
#include "hostapp/core/ui_description.h"
#include "hostapp/pdf/history.h"
#include "hostapp/pdf/model.h"
#include "hostapp/view/views.h"

namespace {

void CheckPrint(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "history") return;
    if (words.size() < 2 || (words[1] != "ui" && words[1] != "dialog") || words.size() > 3 ||
        (words.size() == 3 && words[2] != "json"))
        throw cli::UsageError("print: want 'print ui|dialog', 'print ui|dialog json' or 'print history'");
}

// One line about the history, then a line a step, oldest first:
//   history: sample.pdf, 3 step(s), 1 undone, file saved after step 1, journal 14 KB
//     1  Pen stroke
//     2  Eraser trail
//     3  Insert Blank Page  (undone)
//   pending: Pen stroke ×2 (not written into the document yet)
std::string DescribeHistory(PDDoc doc) {
    const hostapp::pdf::HistorySummary h = hostapp::pdf::SummarizeHistory(*doc);
    std::string out = "history: " + doc->path.filename().string() + ", " + std::to_string(h.steps.size()) + " step(s), " +
                      std::to_string(h.steps.size() - h.applied) + " undone, ";
    if (h.saved < 0) out += "file saved in a state no longer listed";
    else if (h.saved == 0) out += "file saved before step 1";
    else out += "file saved after step " + std::to_string(h.saved);
    out += ", journal " + std::to_string((h.bytes + 1023) / 1024) + " KB\n";
    if (h.dropped > 0) out += "  (" + std::to_string(h.dropped) + " older step(s) dropped)\n";
    if (!h.clearedBecause.empty()) out += "  (cleared: " + h.clearedBecause + ")\n";
    for (std::size_t i = 0; i < h.steps.size(); ++i)
        out += "  " + std::to_string(i + 1) + "  " + h.steps[i] + (i >= h.applied ? "  (undone)" : "") + "\n";
    if (!h.pending.empty()) out += "pending: " + h.pending + " (not written into the document yet)\n";
    return out;
}

void Print(cli::ScriptContext&, const std::vector<std::string>& words) {
    CheckPrint(words);
    const bool json = words.size() == 3;
    if (words[1] == "history") {
        AVDoc view = hostapp::ActiveDocView();
        if (view == nullptr) throw cli::RunError("print history: no document is open");
        std::fputs(DescribeHistory(hostapp::view::CheckView(view).doc).c_str(), stdout);
    } else if (words[1] == "dialog") {
        const ui::ModalSession* dialog = cli::OpenDialog();
        if (dialog == nullptr) throw cli::UsageError("print dialog: no dialog is open");
        std::fputs(cli::DescribeDialog(*dialog, json).c_str(), stdout);
    } else {
        std::fputs(hostapp::DescribeUi(json).c_str(), stdout);
    }
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("print", "print ui|dialog [json] | print history   print the user interface, the open dialog or the undo history", Print, CheckPrint);
