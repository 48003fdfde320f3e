// "press NAME": runs the toolbar button or menu item of that name (or label,
// in any case) as a click would; a disabled one does nothing and says so.
#include <cstdio>

#include "hostapp/cli/registry.h"
#include "hostapp/core/ui.h"

namespace {

void CheckPress(const std::vector<std::string>& words) {
    if (words.size() != 2) throw cli::UsageError("press: want the name of a button or menu item");
}

void Press(cli::ScriptContext&, const std::vector<std::string>& words) {
    CheckPress(words);
    switch (hostapp::Press(words[1])) {
        case hostapp::PressResult::Ran: break;
        case hostapp::PressResult::Disabled: std::printf("press: %s is disabled\n", words[1].c_str()); break;
        case hostapp::PressResult::NoAction: std::printf("press: %s does nothing\n", words[1].c_str()); break;
        case hostapp::PressResult::NotFound:
            throw cli::UsageError("press: no button or menu item named '" + words[1] + "'" +
                                  cli::DidYouMean(cli::ClosestNames(words[1], hostapp::PressableNames())));
    }
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("press", "press NAME|LABEL         click a toolbar button or menu item, by name or label (\"Red Pen\")", Press, CheckPress);
