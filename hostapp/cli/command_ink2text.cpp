// "ink2text FILE [--pages N-M] [--password PW] [-o OUT.pdf]": converts the pen
// ink already in a document to text, as "Convert Ink To Text On All Pages"
// does (pages count from 1; all pages without --pages), reports what it
// placed, and saves (in place, or to OUT.pdf), saying which file it wrote.
// Ink that other programs wrote has no pen behind it and is left alone.
// Ctrl-C stops between pages; what earlier pages placed is kept and saved.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/application.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/batch_commands.h"
#include "hostapp/view/views.h"
#include "sdk/text.h"

namespace {

constexpr const char* kBatchCommand = "Scribova:InkToText";

struct Ink2TextArgs {
    std::string file;
    std::string output;
    std::string password;
    int first = 1, last = -1;  // -1: to the last page
};

int ParsePageNumber(const std::string& text) {
    size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || n < 1) throw cli::UsageError("ink2text: --pages wants N or N-M with N, M from 1");
    return n;
}

Ink2TextArgs ParseArgs(const std::vector<std::string>& args) {
    Ink2TextArgs a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "-o" || w == "--pages" || w == "--password") {
            if (i + 1 >= args.size()) throw cli::UsageError("ink2text: " + w + " wants a value");
            const std::string& v = args[++i];
            if (w == "-o" || w == "--password") {
                (w == "-o" ? a.output : a.password) = v;
                continue;
            }
            const size_t dash = v.find('-');
            a.first = ParsePageNumber(v.substr(0, dash));
            a.last = dash == std::string::npos ? a.first : ParsePageNumber(v.substr(dash + 1));
            if (a.last < a.first) throw cli::UsageError("ink2text: --pages N-M wants N <= M");
        } else if (!w.empty() && w[0] == '-') {
            throw cli::UsageError("ink2text: unknown option '" + w + "'");
        } else if (a.file.empty()) {
            a.file = w;
        } else {
            throw cli::UsageError("ink2text: one document only, got '" + w + "' too");
        }
    }
    if (a.file.empty()) throw cli::UsageError("ink2text: want 'ink2text FILE [--pages N-M] [--password PW] [-o OUT.pdf]'");
    return a;
}

int RunInk2Text(cli::CommandContext& context) {
    const Ink2TextArgs args = ParseArgs(context.args);
    hostapp::StartApplication(context.options);
    if (!hostapp::HasBatchCommand(kBatchCommand)) throw cli::RunError("no plug-in offers ink to text conversion");
    AVDoc view = cli::WithDocErrors(args.file, [&] { return hostapp::view::OpenDocView(args.file, args.password); },
                                    !args.password.empty());
    PDDoc doc = hostapp::view::CheckView(view).doc;
    const int pages = hostapp::pdf::PageCount(*doc);
    if (args.first > pages)
        throw cli::UsageError("ink2text: the document has " + std::to_string(pages) + " page(s)");

    BatchInkToTextRequest request{};
    request.size = sizeof request;
    request.firstPage = args.first - 1;
    request.lastPage = args.last < 0 ? -1 : std::min(args.last, pages) - 1;
    ASInt32 result = -1;
    const bool ran = hostapp::RunBatchCommand(kBatchCommand, view, &request, result);
    if (!ran) throw cli::RunError("ink to text conversion failed");
    std::printf("ink2text: %d page(s), %d unit(s) recognised, %d text(s) placed\n", request.pagesDone,
                request.unitsRecognized, request.textsPlaced);
    if (request.message[0] != '\0') std::printf("ink2text: %s\n", request.message);
    std::fflush(stdout);
    if (request.cancelled)
        std::fprintf(stderr, "scribova-host: conversion cancelled; what earlier pages placed is kept\n");
    cli::WithDocErrors("save", [&] { hostapp::pdf::SaveDocument(doc, std::filesystem::path(args.output)); });
    std::printf("ink2text: saved %s\n", (args.output.empty() ? args.file : args.output).c_str());
    std::fflush(stdout);
    hostapp::view::CloseDocView(view);
    hostapp::QuitApplication();
    return result == 0 ? 0 : 1;
}

}  // namespace

SCRIBOVA_CLI_COMMAND("ink2text", "ink2text FILE [--pages N-M] [--password PW] [-o OUT.pdf]  convert pen ink to text and save",
                     RunInk2Text);
