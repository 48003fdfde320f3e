// "tap [window] x,y": the pen touches the page once without moving.
#include "hostapp/cli/action_stroke.h"

namespace {

void CheckTap(const std::vector<std::string>& words) {
    if (words.size() < 2 || (words[1] == "window" && words.size() != 3) || (words[1] != "window" && words.size() != 2))
        throw cli::UsageError("tap: want one point X,Y");
    cli::CheckScriptedStroke(words);
}

void Tap(cli::ScriptContext&, const std::vector<std::string>& words) {
    CheckTap(words);
    cli::DrawScriptedStroke("tap", words, hostapp::PenEnd::Tip);
}

}  // namespace

SCRIBOVA_CLI_ACTION("tap", "tap [window] X,Y  touch the page once with the pen", Tap, CheckTap);
