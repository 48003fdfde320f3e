// "erase [window] x,y x,y ...": the same as "stroke", with the pen turned
// over to its eraser end.
#include "hostapp/cli/action_stroke.h"

namespace {

void Erase(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::DrawScriptedStroke("erase", words, hostapp::PenEnd::Eraser);
}

}  // namespace

SCRIBOVA_CLI_ACTION("erase", "erase [window] X,Y X,Y ...  rub with the pen's eraser end (page space, or window pixels)",
                    Erase, cli::CheckScriptedStroke);
