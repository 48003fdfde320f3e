// "answer yes|no|ok|cancel": how the next alert or message box is answered.
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"

namespace {

// Takes exactly one lower-case word after "answer"; any other count or word throws UsageError.
cli::Answer ParseAnswer(const std::vector<std::string>& words) {
    if (words.size() != 2) throw cli::UsageError("answer: want yes, no, ok or cancel");
    const std::string& w = words[1];
    if (w == "yes") return cli::Answer::Yes;
    if (w == "no") return cli::Answer::No;
    if (w == "ok") return cli::Answer::Ok;
    if (w == "cancel") return cli::Answer::Cancel;
    throw cli::UsageError("answer: want yes, no, ok or cancel, not '" + w + "'");
}

// Parses only to surface usage errors and discards the result, so nothing is queued.
void CheckAnswer(const std::vector<std::string>& words) { ParseAnswer(words); }

// Queues the parsed answer for the next alert or message box.
void AnswerNext(cli::ScriptContext&, const std::vector<std::string>& words) { cli::QueueAnswer(ParseAnswer(words)); }

}  // namespace

SCRIBOVA_CLI_ACTION("answer", "answer yes|no|ok|cancel  answer the next alert or message box", AnswerNext, CheckAnswer);
