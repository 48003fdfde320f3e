// "answer yes|no|ok|cancel": how the next alert or message box is answered.
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"

namespace {

void AnswerNext(cli::ScriptContext&, const std::vector<std::string>& words) {
    if (words.size() != 2) throw cli::UsageError("answer: want yes, no, ok or cancel");
    const std::string& w = words[1];
    if (w == "yes") cli::QueueAnswer(cli::Answer::Yes);
    else if (w == "no") cli::QueueAnswer(cli::Answer::No);
    else if (w == "ok") cli::QueueAnswer(cli::Answer::Ok);
    else if (w == "cancel") cli::QueueAnswer(cli::Answer::Cancel);
    else throw cli::UsageError("answer: want yes, no, ok or cancel, not '" + w + "'");
}

}  // namespace

SCRIBOVA_CLI_ACTION("answer", "answer yes|no|ok|cancel  answer the next alert or message box", AnswerNext);
