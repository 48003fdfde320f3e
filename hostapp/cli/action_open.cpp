// "open FILE [password=PW]": opens a PDF file in a new document view, which
// becomes the active one.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/pdf/model.h"
#include "hostapp/view/views.h"

namespace {

// The password given, or "".
std::string ParseOpen(const std::vector<std::string>& words) {
    // Accepts the file and at most one option.
    if (words.size() < 2 || words.size() > 3) throw cli::UsageError("open: want 'open FILE [password=PW]'");
    cli::CheckFileName(words[1], "open");
    std::string password;
    if (words.size() == 3) {
        std::string key;
        // The only option is password=PW; a word that does not split as key=value, or any other
        // key, is a usage error.
        if (!cli::SplitKeyValue(words[2], key, password) || key != "password")
            throw cli::UsageError("open: unknown option '" + words[2] + "'");
    }
    return password;
}

// Parses only to surface usage errors.
void CheckOpen(const std::vector<std::string>& words) { ParseOpen(words); }

void Open(cli::ScriptContext&, const std::vector<std::string>& words) {
    const std::string password = ParseOpen(words);
    AVDoc view = cli::WithDocErrors(words[1], [&] { return hostapp::view::OpenDocView(words[1], password); }, !password.empty());
    PDDocRec_& doc = *hostapp::view::CheckView(view).doc;
    // Reports the page count of the newly opened document, which is the active view's document.
    std::printf("open: %s, %d page(s)\n", words[1].c_str(), hostapp::pdf::PageCount(doc));
    std::fflush(stdout);
}

}  // namespace

// Registers CheckOpen as the check step and Open as the run step.
SCRIBOVA_CLI_ACTION("open", "open FILE [password=PW]  open a PDF file in a new, active document view", Open, CheckOpen);
