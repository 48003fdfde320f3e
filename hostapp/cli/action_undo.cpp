// "undo [N]" and "redo [N]": take back (do again) the newest N steps of the
// active document's history (one when N is not given), as the Edit menu's
// Undo and Redo do. Each step moved over is printed; when there is nothing
// (more), that is printed, with why when the history knows.
#include <cstdio>

#include "hostapp/cli/registry.h"
#include "hostapp/core/active_view.h"
#include "hostapp/core/edit_commands.h"

namespace {

constexpr int kMaxCount = 100000;

int Count(const std::vector<std::string>& words) {
    cli::CheckArity(words, 0, 1);
    if (words.size() < 2) return 1;
    const int n = cli::ParseInt(words[1], "count");
    if (n < 1 || n > kMaxCount)
        throw cli::UsageError(words[0] + ": the count is 1 to " + std::to_string(kMaxCount) + ", got " + words[1]);
    return n;
}

void CheckMove(const std::vector<std::string>& words) { Count(words); }

void Move(const std::vector<std::string>& words, bool undo) {
    const int count = Count(words);
    const char* verb = undo ? "undo" : "redo";
    if (hostapp::ActiveDocView() == nullptr) throw cli::RunError(std::string(verb) + ": no document is open");
    for (int i = 0; i < count; ++i) {
        const hostapp::HistoryMove move = undo ? hostapp::UndoActiveDocument() : hostapp::RedoActiveDocument();
        if (move.result == hostapp::pdf::MoveResult::Moved) {
            std::printf("%s: %s\n", verb, move.step.c_str());
            continue;
        }
        if (move.result == hostapp::pdf::MoveResult::Failed)
            std::printf("%s: %s could not be %s\n", verb, move.step.c_str(), undo ? "undone" : "redone");
        else
            std::printf("%s: nothing to %s%s\n", verb, verb, move.why.empty() ? "" : (" (" + move.why + ")").c_str());
        break;
    }
    std::fflush(stdout);
}

void Undo(cli::ScriptContext&, const std::vector<std::string>& words) { Move(words, true); }
void Redo(cli::ScriptContext&, const std::vector<std::string>& words) { Move(words, false); }

}  // namespace

SCRIBOVA_CLI_ACTION("undo", "undo [N]                 undo the newest step (or N steps) of the active document (Ctrl+Z)", Undo,
                    CheckMove);
SCRIBOVA_CLI_ACTION("redo", "redo [N]                 redo the newest undone step (or N steps) (Ctrl+Shift+Z, Ctrl+Y)", Redo,
                    CheckMove);
