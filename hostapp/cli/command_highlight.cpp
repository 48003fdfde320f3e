// "highlight FILE --terms TERMS.txt [options] [-o OUT.pdf]": highlights every
// search term of a term file throughout a document, as the plug-in's
// "Highlight by Search" command does, and saves the result (in place, or to
// OUT.pdf; --no-save only counts). Ctrl-C stops the search between pages; what was highlighted so
// far is kept and saved.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/application.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/batch_commands.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"
#include "sdk/text.h"

namespace {

// Both the availability check and the run use this name, so a host without a plug-in registering
// it fails before any document is opened.
constexpr const char* kBatchCommand = "Scribova:HighlightBySearch";

// Defaults give a case-insensitive search for any occurrence, on all pages, in one colour, saved
// in place.
struct HighlightArgs {
    std::string file;
    std::string terms;
    std::string output;
    std::string password;
    bool matchCase = false, wholeWords = false, visibleOnly = false, palette = false, report = false;
    bool timing = false;   // how long the search and the save took, on stderr
    bool save = true;      // --no-save: count only, the file stays as it was
    // The colour always has a default value, so this flag records whether --color actually
    // appeared; ParseArgs needs it to refuse --color together with --palette.
    bool colorGiven = false;
    // In the 0x00BBGGRR layout this is red FF, green FF and blue 00.
    ASUns32 color = 0x0000FFFF;   // yellow, 0x00BBGGRR
};

// "RRGGBB" into 0x00BBGGRR.
ASUns32 ParseColor(const std::string& text) {
    // Exactly six hex digits are required, which rejects forms such as "#FFFF00", "FFF" or a
    // leading sign that stoul would otherwise take; after this check stoul cannot throw, and the
    // value is at most 0xFFFFFF.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw cli::UsageError("highlight: --color wants six hex digits RRGGBB, got '" + text + "'");
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    // Green stays in place while red and blue swap bytes: "FF8000" gives rgb 0xFF8000, then 0xFF |
    // 0x8000 | 0x000000 = 0x000080FF.
    return static_cast<ASUns32>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// A repeated option overwrites its earlier value; the single argument without a leading '-' is the
// document.
HighlightArgs ParseArgs(const std::vector<std::string>& args) {
    HighlightArgs a;
    // The lambda advances i past the option's value, so the loop does not read that value as an
    // argument; it throws when the option is the last word.
    auto value = [&](size_t& i, const char* option) -> const std::string& {
        if (i + 1 >= args.size()) throw cli::UsageError(std::string("highlight: ") + option + " wants a value");
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "--terms") a.terms = value(i, "--terms");
        else if (w == "-o") cli::CheckFileName(a.output = value(i, "-o"), "highlight: -o");
        else if (w == "--password") a.password = value(i, "--password");
        else if (w == "--color") a.color = ParseColor(value(i, "--color")), a.colorGiven = true;
        else if (w == "--palette") a.palette = true;
        else if (w == "--match-case") a.matchCase = true;
        else if (w == "--whole-words") a.wholeWords = true;
        else if (w == "--visible-only") a.visibleOnly = true;
        else if (w == "--report") a.report = true;
        else if (w == "--timing") a.timing = true;
        else if (w == "--no-save") a.save = false;
        else if (!w.empty() && w[0] == '-') throw cli::UsageError("highlight: unknown option '" + w + "'");
        else if (a.file.empty()) a.file = w;
        else throw cli::UsageError("highlight: one document only, got '" + w + "' too");
    }
    // These checks run after the loop, so the order of the options does not matter.
    if (a.file.empty() || a.terms.empty()) throw cli::UsageError("highlight: want 'highlight FILE --terms TERMS.txt'");
    if (a.palette && a.colorGiven) throw cli::UsageError("highlight: --color and --palette exclude each other");
    if (!a.save && !a.output.empty()) throw cli::UsageError("highlight: --no-save and -o exclude each other");
    return a;
}

// The term file is checked before the host starts, so a bad path fails without loading plug-ins;
// the document is opened only after the plug-in command is known to exist.
int RunHighlight(cli::CommandContext& context) {
    const HighlightArgs args = ParseArgs(context.args);
    // is_regular_file is false for both a missing path and a directory.
    if (!std::filesystem::is_regular_file(args.terms)) throw cli::RunError("cannot read the term file '" + args.terms + "'");
    hostapp::StartApplication(context.options);
    if (!hostapp::HasBatchCommand(kBatchCommand)) throw cli::RunError("no plug-in offers highlighting by search");
    AVDoc view = cli::WithDocErrors(args.file, [&] { return hostapp::view::OpenDocView(args.file, args.password); },
                                    !args.password.empty());

    // Value-initialisation zeroes every field, so warning and message start as empty strings and
    // the checks after the run only see text the plug-in wrote; size records the struct's own size
    // for the receiver.
    BatchHighlightRequest request{};
    request.size = sizeof request;
    // The pointer refers to args.terms, which outlives the RunBatchCommand call.
    request.termFile = args.terms.c_str();
    request.matchCase = args.matchCase;
    request.wholeWords = args.wholeWords;
    request.visiblePagesOnly = args.visibleOnly;
    request.paletteColors = args.palette;
    request.color = args.color;
    request.report = args.report;
    // Filled only with --report: the callback receives &perTerm as its data and appends one (term,
    // count) pair per call, in the order the plug-in reports them.
    std::vector<std::pair<std::string, ASInt32>> perTerm;
    if (args.report) {
        // The lambda captures nothing, so it converts to a plain function pointer; its state
        // travels through termCountData instead.
        request.termCount = [](void* data, const char* term, ASInt32 n) {
            static_cast<std::vector<std::pair<std::string, ASInt32>>*>(data)->emplace_back(term, n);
        };
        request.termCountData = &perTerm;
    }
    // If the command returns true without writing result, the value stays at -1 and the run is
    // treated as a failure.
    ASInt32 result = -1;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point searchStart = Clock::now();
    if (!hostapp::RunBatchCommand(kBatchCommand, view, &request, result))
        throw cli::RunError("highlighting by search failed");
    // The warning is printed before result is checked, so it appears even when the highlighting
    // then fails.
    if (request.warning[0] != '\0') std::fprintf(stderr, "scribova-host: warning: %s: %s\n", args.terms.c_str(), request.warning);
    if (result != 0)
        throw cli::RunError(request.message[0] != '\0' ? args.terms + ": " + request.message : "highlighting by search failed");

    // %6d right-aligns each count in six columns ahead of its term.
    for (const auto& [term, n] : perTerm) std::printf("%6d  %s\n", static_cast<int>(n), term.c_str());
    std::printf("%d search term(s) have been highlighted.\n", request.annotationsAdded);
    std::fflush(stdout);
    // Cancellation is not an error: counts are printed and the save still happens.
    if (hostapp::text::CancelRequested())
        std::fprintf(stderr, "scribova-host: search cancelled; the highlights made so far are kept\n");
    PDDoc doc = hostapp::view::CheckView(view).doc;
    const Clock::time_point saveStart = Clock::now();
    // An empty target saves in place.
    if (args.save)
        cli::WithDocErrors("cannot save '" + (args.output.empty() ? args.file : args.output) + "'",
                           [&] { hostapp::pdf::SaveDocument(doc, std::filesystem::path(args.output)); });
    // Timing goes to stderr, so stdout holds only the counts; with --no-save the save time covers
    // just the skipped branch.
    if (args.timing) {
        const std::chrono::duration<double> search = saveStart - searchStart, save = Clock::now() - saveStart;
        std::fprintf(stderr, "timing: search %.2f s, save %.2f s\n", search.count(), save.count());
    }
    // Closing and quitting happen only on this success path; any exception above leaves them to
    // the caller.
    hostapp::view::CloseDocView(view);
    hostapp::QuitApplication();
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("highlight",
                     "highlight FILE --terms TERMS.txt [--match-case] [--whole-words] [--visible-only] "
                     "[--color RRGGBB | --palette] [--report] [--timing] [--password PW] [--no-save | -o OUT.pdf]  highlight search "
                     "terms and save (--report: highlights per term, those with none first)",
                     RunHighlight);
