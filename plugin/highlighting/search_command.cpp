/*
 * Holds the data side of the search command. RememberedSearch keeps one static SearchState, which
 * the dialog and the batch command fill and HighlightRememberedTerms reads. TermsFromText turns
 * text into terms, one per line, each with the common colour or a palette colour. LoadTermFile
 * decodes a file into such text and SaveTermFile writes it back as UTF-8. RunSearchBatch,
 * registered as a host batch command, does the dialog's steps without a dialog: it loads the file,
 * overrides options from the request, builds and stores the terms, and runs the engine.
 */
#include "plugin/highlighting/search_command.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/text/utf.h"
#include "platform/win/system.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/highlighting/search_engine.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "sdk/text.h"

namespace scribova::highlighting {

namespace {

constexpr const char* kReportFormat = "%d search term(s) have been highlighted.";
constexpr const char* kBatchCommandName = "Scribova:HighlightBySearch";

// Red goes in the low byte: Rgb(255, 255, 0) is 0x00FFFF, the same yellow as the default option
// colour.
constexpr ASUns32 Rgb(ASUns32 r, ASUns32 g, ASUns32 b) { return r | (g << 8) | (b << 16); }

constexpr std::array<ASUns32, kPaletteSize> kPalette = {
    Rgb(255, 255, 0),  Rgb(70, 130, 180), Rgb(255, 0, 0),    Rgb(0, 255, 0),    Rgb(255, 0, 255),
    Rgb(123, 104, 238), Rgb(255, 215, 0), Rgb(255, 69, 0),   Rgb(210, 105, 30), Rgb(244, 164, 96),
    Rgb(220, 20, 60),  Rgb(32, 178, 170), Rgb(124, 252, 0),  Rgb(188, 80, 188), Rgb(50, 205, 50),
    Rgb(255, 105, 180), Rgb(128, 128, 0), Rgb(255, 20, 147), Rgb(0, 206, 209),  Rgb(199, 21, 133),
};

// Reads byte pairs from start; a trailing odd byte is dropped. Example: FF FE 41 00 read
// little-endian from 2 gives u"A".
std::u16string FromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return out;
}

// The file's text as UTF-16, whatever of the encodings above it is in.
std::u16string DecodeTermFile(const std::string& bytes, std::string* warning) {
    // rfind(mark, 0) == 0 tests whether bytes begin with the mark.
    if (bytes.rfind("\xFF\xFE", 0) == 0) return FromUtf16(bytes, 2, false);
    if (bytes.rfind("\xFE\xFF", 0) == 0) return FromUtf16(bytes, 2, true);
    const size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;   // a UTF-8 mark is no text
    const std::string body = bytes.substr(start);
    // Valid UTF-8, plain ASCII included, is taken as it is. Anything else maps byte by byte
    // through code page 1252, and a warning is set.
    if (utf::IsUtf8(body)) return utf::Utf8ToUtf16(body);
    if (warning != nullptr) *warning = "the term file is not UTF-8; it was read as Windows-1252";
    return win::ToUtf16(body, win::CP_1252);
}

// The first and last page the active page view shows; false without one.
bool VisiblePageRange(AVDoc view, ASInt32& first, ASInt32& last) {
    // Both are -1 whenever the function returns false.
    first = last = -1;
    if (view == nullptr) return false;
    AVPageView pageView = AVDocGetPageView(view);
    if (pageView == nullptr) return false;
    first = AVPageViewGetFirstVisiblePageNum(pageView);
    last = AVPageViewGetLastVisiblePageNum(pageView);
    return true;
}

// The batch command: the term file read as the dialog reads it, the terms
// made as its OK makes them, then the engine run as the command runs it.
ASInt32 RunSearchBatch(AVDoc view, void* requestData, void*) {
    auto* request = static_cast<BatchHighlightRequest*>(requestData);
    // The request must be at least as large as this struct, so every field read lies inside the
    // caller's block. 1 reports failure and 0 success.
    if (request == nullptr || request->size < sizeof(BatchHighlightRequest) || request->termFile == nullptr)
        return 1;
    // The outputs are reset before any failure return, so the caller never sees values from an
    // earlier run.
    request->annotationsAdded = 0;
    request->message[0] = '\0';
    request->warning[0] = '\0';
    std::u16string text;
    std::string warning;
    if (!LoadTermFile(request->termFile, text, &warning)) {
        // Formatting through "%s" truncates to the buffer and never reads the text as a format.
        std::snprintf(request->message, sizeof request->message, "%s",
                      warning.empty() ? "Error opening input file." : warning.c_str());
        return 1;
    }
    std::snprintf(request->warning, sizeof request->warning, "%s", warning.c_str());
    // Starts from the remembered options, so fields the request does not set, such as
    // showCommentsPanel, keep their last values.
    SearchOptions options = RememberedSearch().options;
    options.matchCase = request->matchCase;
    options.wholeWords = request->wholeWords;
    options.visiblePagesOnly = request->visiblePagesOnly;
    options.reportResults = request->report;
    options.sameColorForAll = !request->paletteColors;
    // Masks off the top byte, leaving the three colour bytes.
    if (!request->paletteColors) options.color = request->color & 0x00FFFFFF;
    const std::vector<CHighlightText> terms = TermsFromText(text, options);
    if (terms.empty()) {
        std::snprintf(request->message, sizeof request->message, "Please enter at least one search term.");
        return 1;
    }
    // Replaces the remembered terms and options, so the next dialog opens with them.
    RememberedSearch() = SearchState{terms, options};
    std::vector<std::pair<std::u16string, ASInt32>> perTerm;
    // Counts per term are collected only when the caller supplied a callback; each term is then
    // passed to it as UTF-8.
    request->annotationsAdded = HighlightRememberedTerms(view, request->termCount != nullptr ? &perTerm : nullptr);
    for (const auto& [term, n] : perTerm) request->termCount(request->termCountData, utf::Utf16ToUtf8(term).c_str(), n);
    return 0;
}

}  // namespace

// The double modulo wraps negative indices: -1 gives (-1 + 20) % 20 = 19, and 23 gives 3.
ASUns32 PaletteColor(int index) { return kPalette[static_cast<size_t>(((index % kPaletteSize) + kPaletteSize) % kPaletteSize)]; }

// A function-local static: built on first call, one instance shared by every caller.
SearchState& RememberedSearch() {
    static SearchState state;
    return state;
}

// Splits at every CR and every LF. In "a\r\nb" the empty span between CR and LF is skipped without
// taking a palette place, so "b" gets position 1. In "a\r\n  \r\nb" the blank line counts, so "b"
// gets position 2.
std::vector<CHighlightText> TermsFromText(const std::u16string& text, const SearchOptions& options) {
    std::vector<CHighlightText> terms;
    int position = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        if (end > start) {
            const std::u16string line = TrimWhiteSpace(text.substr(start, end - start));
            if (!line.empty())
                terms.push_back(CHighlightText{line, options.sameColorForAll ? options.color : PaletteColor(position), -1, {}});
            ++position;   // a line of blanks still takes its palette place
        }
        // end + 1 passes the separator; at the end of the text start goes beyond the size and the
        // loop stops.
        start = end + 1;
    }
    return terms;
}

bool LoadTermFile(const std::filesystem::path& path, std::u16string& text, std::string* warning) {
    std::error_code ec;
    // An error getting the size, such as a missing file, does not refuse here; opening the file
    // decides. The limit is 64 << 20 = 67,108,864 bytes.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxTermFileBytes) {
        if (warning != nullptr) *warning = "the term file is larger than 64 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() fails, since reaching the end of the file sets eofbit and failbit.
    if (in.bad()) return false;
    const std::u16string decoded = DecodeTermFile(bytes, warning);
    std::u16string loaded;
    // Reserves an extra eighth for the CR LF pairs added below.
    loaded.reserve(decoded.size() + decoded.size() / 8);
    // Each line is trimmed, empty ones dropped, and each kept one ends with CR LF: "a\n\n b \r"
    // becomes "a\r\nb\r\n".
    for (size_t start = 0; start < decoded.size();) {
        size_t end = decoded.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = decoded.size();
        const std::u16string trimmed = TrimWhiteSpace(decoded.substr(start, end - start));
        if (!trimmed.empty()) {
            loaded += trimmed;
            loaded += u"\r\n";
        }
        start = end + 1;
    }
    text = std::move(loaded);
    return true;
}

bool SaveTermFile(const std::filesystem::path& path, const std::u16string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string bytes = utf::Utf16ToUtf8(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush result also catches a failed write.
    return static_cast<bool>(out.flush());
}

ASInt32 HighlightRememberedTerms(AVDoc view, std::vector<std::pair<std::u16string, ASInt32>>* perTerm) {
    const SearchState& search = RememberedSearch();
    CAcrobatDoc doc(view);
    // By default the whole document, pages 0 to count - 1.
    ASInt32 first = 0, last = doc.GetPageCount() - 1;
    // With visible pages asked for and no page view, first and last are passed on as -1.
    if (search.options.visiblePagesOnly && !VisiblePageRange(view, first, last)) first = last = -1;
    ASInt32 count = 0;
    HighlightSearchTerms(doc, search.terms, first, last, search.options.matchCase, search.options.wholeWords, false,
                         count, true, perTerm);
    if (search.options.reportResults) {
        char message[128];
        // count is the total of annotations added over all terms.
        std::snprintf(message, sizeof message, kReportFormat, count);
        AVAlertNote(message);
    }
    return count;
}

void RegisterSearchBatchCommand() {
    // Registers RunSearchBatch under the command's atom, with the callback tied to this extension.
    AVAppRegisterBatchCommand(ASAtomFromString(kBatchCommandName),
                              ASCallbackCreate(Extension(), ToGenericProc(&RunSearchBatch)), nullptr);
}

}  // namespace scribova::highlighting
