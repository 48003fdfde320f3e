// "interrupt STEPS": the next operation with progress is interrupted as
// Ctrl-C would interrupt it, once it has reported STEPS steps done (a
// conversion of all pages: STEPS pages). The host's own cancel path runs, so
// a script sees what a user who pressed Ctrl-C at that point would see.
#include <string>

#include "hostapp/cli/registry.h"
#include "hostapp/text/text_services.h"

namespace {

int ParseSteps(const std::vector<std::string>& words) {
    cli::CheckArity(words, 1, 1);
    const std::string& w = words[1];
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
        throw cli::UsageError("interrupt: want a number of steps (0 or more), not '" + w + "'");
    return std::stoi(w);
}

void CheckInterrupt(const std::vector<std::string>& words) { ParseSteps(words); }

void Interrupt(cli::ScriptContext&, const std::vector<std::string>& words) {
    hostapp::text::InterruptAtProgress(ParseSteps(words));
}

}  // namespace

SCRIBOVA_CLI_ACTION("interrupt", "interrupt STEPS          Ctrl-C once the next long operation has done STEPS steps",
                    Interrupt, CheckInterrupt);
