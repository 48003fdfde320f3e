// "print ui [json]": prints the host's user interface as it stands now.
#include <cstdio>

#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"

namespace {

void Print(cli::ScriptContext&, const std::vector<std::string>& words) {
    if (words.size() < 2 || words[1] != "ui" || words.size() > 3 || (words.size() == 3 && words[2] != "json"))
        throw cli::UsageError("print: want 'print ui' or 'print ui json'");
    std::fputs(cli::DescribeUi(words.size() == 3).c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("print", "print ui [json]          print the user interface", Print);
