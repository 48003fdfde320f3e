// "flatten FILE [--pages N-M] [--password PW] -o OUT.pdf": draws the
// annotations and form fields of the pages (all, or N to M counting from 1) into their page content,
// takes them off the pages and saves the result to OUT.pdf, as the document
// script's flattenPages does.
#include <cstdio>
#include <filesystem>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/application.h"
#include "hostapp/pdf/forms.h"

namespace {

// first and last are both set by --pages or both left at -1.
struct FlattenArgs {
    std::string file;
    std::string output;
    std::string password;
    int first = -1;  // zero-based; -1: every page
    int last = -1;
};

// A single number selects one page: "4" gives first = last = 3. "3-5" gives 2 and 4. A range that
// runs backwards is refused.
void ParsePages(const std::string& text, FlattenArgs& a) {
    const size_t dash = text.find('-');
    const std::string from = dash == std::string::npos ? text : text.substr(0, dash);
    const std::string to = dash == std::string::npos ? text : text.substr(dash + 1);
    a.first = cli::ParsePageNumber(from);
    a.last = cli::ParsePageNumber(to);
    if (a.first > a.last) throw cli::UsageError("flatten: --pages wants N-M with N not after M, got '" + text + "'");
}

// Options may come in any order around FILE. An unknown dash word, or a second bare word, is a
// usage error, and a value flag at the end of the line is refused.
FlattenArgs ParseArgs(const std::vector<std::string>& args) {
    FlattenArgs a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "-o" || w == "--pages" || w == "--password") {
            if (i + 1 >= args.size()) throw cli::UsageError("flatten: " + w + " wants a value");
            if (w == "-o") a.output = args[++i];
            else if (w == "--password") a.password = args[++i];
            else ParsePages(args[++i], a);
        } else if (!w.empty() && w[0] == '-') {
            throw cli::UsageError("flatten: unknown option '" + w + "'");
        } else if (a.file.empty()) {
            a.file = w;
        } else {
            throw cli::UsageError("flatten: one document only, got '" + w + "' too");
        }
    }
    if (a.file.empty() || a.output.empty())
        throw cli::UsageError("flatten: want 'flatten FILE [--pages N-M] [--password PW] -o OUT.pdf'");
    return a;
}

int RunFlatten(cli::CommandContext& context) {
    const FlattenArgs args = ParseArgs(context.args);
    // Arguments are parsed before the application starts, so a usage error costs no start-up.
    hostapp::StartApplication(context.options);
    PDDoc doc = cli::WithDocErrors(args.file, [&] { return hostapp::pdf::OpenDocument(args.file, args.password); });
    // A damage notice is shown as an alert, but flattening still goes on.
    if (const std::string notice = hostapp::pdf::DamageNotice(*doc); !notice.empty()) hostapp::AlertNote(notice);
    const int count = hostapp::pdf::PageCount(*doc);
    // -1 stands for the whole document. Only last needs checking against the page count, because
    // parsing already kept first from coming after last: with 3 pages, "--pages 2-5" is refused as
    // "not 5".
    const int first = args.first < 0 ? 0 : args.first;
    const int last = args.last < 0 ? count - 1 : args.last;
    if (last >= count)
        throw cli::UsageError("flatten: " + args.file + " has " + std::to_string(count) + " page(s), not " +
                              std::to_string(last + 1));
    cli::WithDocErrors("flatten", [&] { hostapp::pdf::FlattenPages(*doc, first, last); });
    // The result is saved to OUT.pdf only after flattening succeeded.
    cli::WithDocErrors("save", [&] { hostapp::pdf::SaveDocument(doc, std::filesystem::path(args.output)); });
    std::printf("flatten: pages %d-%d of %s -> %s\n", first + 1, last + 1, args.file.c_str(), args.output.c_str());
    std::fflush(stdout);
    // The document is closed and the application quit only after the summary line is printed.
    hostapp::pdf::CloseDocument(doc);
    hostapp::QuitApplication();
    return 0;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("flatten",
                     "flatten FILE [--pages N-M] [--password PW] -o OUT.pdf  draw annotations and fields into the pages "
                     "and save",
                     RunFlatten);
