// A script of user actions from outside, run by the front end's script
// runner in the real host with the real plug-in loaded: each input runs on a
// fresh copy of the sample document (opened first), then every view is
// closed. Actions that name files are skipped (open, save to a path), and so
// is quit, so that the host lives on to the next input. Every bad line must
// end in the front end's usage or run error, or a host error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hostapp/cli/front_end.h"
#include "hostapp/cli/registry.h"
#include "hostapp/core/application.h"
#include "sdk/except.h"

namespace {

// Long enough for a handful of strokes and tool changes; a script of a
// million lines is the resource-limit tests' business, not the parser's.
constexpr int kMaxLines = 64;
constexpr int kMaxCloses = 8;

bool Skipped(const std::vector<std::string>& words) {
    return words[0] == "open" || words[0] == "quit" || (words[0] == "save" && words.size() > 1);
}

// Runs one action; false when it failed cleanly.
bool Run(cli::ScriptContext& script, const std::vector<std::string>& words) {
    const cli::ActionInfo* action = cli::FindAction(words[0]);
    if (action == nullptr) return false;
    try {
        action->run(script, words);
        return true;
    } catch (const cli::UsageError&) {
    } catch (const cli::RunError&) {
    } catch (const sdk::HostError&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hostapp::HostOptions options;
    options.dataDir = scribova::fuzz::Scratch() / "data";
    cli::InstallPresenters();
    hostapp::StartApplication(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path doc = scribova::fuzz::Scratch() / "doc.pdf";
    std::filesystem::copy_file(std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "samples" / "sample.pdf", doc,
                               std::filesystem::copy_options::overwrite_existing);
    cli::ScriptContext script;
    script.source = "fuzz";
    if (!Run(script, {"open", doc.string()})) return 0;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (int n = 0; n < kMaxLines && !script.quit && std::getline(in, line); ++n) {
        ++script.line;
        std::vector<std::string> words;
        try {
            words = cli::SplitWords(line);
        } catch (const cli::UsageError&) {
            continue;
        }
        if (words.empty() || Skipped(words)) continue;
        Run(script, words);
    }
    for (int n = 0; n < kMaxCloses && Run(script, {"close"}); ++n) {
    }
    cli::ClearAnswers();
    return 0;
}
