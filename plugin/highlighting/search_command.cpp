#include "plugin/highlighting/search_command.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "plugin/document/acrobat_doc.h"
#include "plugin/highlighting/search_engine.h"
#include "plugin/highlighting/utf.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "sdk/text.h"

namespace scribova::highlighting {

namespace {

constexpr size_t kMaxLineBytes = 1023;
constexpr const char* kReportFormat = "%d search term(s) have been highlighted.";
constexpr const char* kBatchCommandName = "Scribova:HighlightBySearch";

constexpr ASUns32 Rgb(ASUns32 r, ASUns32 g, ASUns32 b) { return r | (g << 8) | (b << 16); }

constexpr std::array<ASUns32, kPaletteSize> kPalette = {
    Rgb(255, 255, 0),  Rgb(70, 130, 180), Rgb(255, 0, 0),    Rgb(0, 255, 0),    Rgb(255, 0, 255),
    Rgb(123, 104, 238), Rgb(255, 215, 0), Rgb(255, 69, 0),   Rgb(210, 105, 30), Rgb(244, 164, 96),
    Rgb(220, 20, 60),  Rgb(32, 178, 170), Rgb(124, 252, 0),  Rgb(188, 80, 188), Rgb(50, 205, 50),
    Rgb(255, 105, 180), Rgb(128, 128, 0), Rgb(255, 20, 147), Rgb(0, 206, 209),  Rgb(199, 21, 133),
};

// Where a piece of at most kMaxLineBytes may end without cutting a UTF-8
// sequence in two.
size_t PieceEnd(const std::string& line, size_t start) {
    size_t end = std::min(line.size(), start + kMaxLineBytes);
    if (end == line.size()) return end;
    size_t cut = end;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return cut > start ? cut : end;
}

void AppendTrimmedPiece(std::u16string& out, const std::string& piece) {
    const std::u16string trimmed = TrimWhiteSpace(ToUtf16(piece));
    if (trimmed.empty()) return;
    out += trimmed;
    out += u"\r\n";
}

// The first and last page the active page view shows; false without one.
bool VisiblePageRange(AVDoc view, ASInt32& first, ASInt32& last) {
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
    if (request == nullptr || request->size < sizeof(BatchHighlightRequest) || request->termFile == nullptr)
        return 1;
    request->annotationsAdded = 0;
    request->message[0] = '\0';
    std::u16string text;
    if (!LoadTermFile(request->termFile, text)) {
        std::snprintf(request->message, sizeof request->message, "Error opening input file.");
        return 1;
    }
    SearchOptions options = RememberedSearch().options;
    options.matchCase = request->matchCase;
    options.wholeWords = request->wholeWords;
    options.visiblePagesOnly = request->visiblePagesOnly;
    options.reportResults = request->report;
    options.sameColorForAll = !request->paletteColors;
    if (!request->paletteColors) options.color = request->color & 0x00FFFFFF;
    const std::vector<CHighlightText> terms = TermsFromText(text, options);
    if (terms.empty()) {
        std::snprintf(request->message, sizeof request->message, "Please enter at least one search term.");
        return 1;
    }
    RememberedSearch() = SearchState{terms, options};
    request->annotationsAdded = HighlightRememberedTerms(view);
    return 0;
}

}  // namespace

ASUns32 PaletteColor(int index) { return kPalette[static_cast<size_t>(((index % kPaletteSize) + kPaletteSize) % kPaletteSize)]; }

SearchState& RememberedSearch() {
    static SearchState state;
    return state;
}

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
        start = end + 1;
    }
    return terms;
}

bool LoadTermFile(const std::filesystem::path& path, std::u16string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::u16string loaded;
    std::string line;
    bool firstLine = true;
    while (std::getline(in, line)) {
        if (firstLine && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);   // a UTF-8 mark is no text
        firstLine = false;
        for (size_t start = 0; start < line.size();) {
            const size_t end = PieceEnd(line, start);
            AppendTrimmedPiece(loaded, line.substr(start, end - start));
            start = end;
        }
    }
    text = std::move(loaded);
    return true;
}

bool SaveTermFile(const std::filesystem::path& path, const std::u16string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string bytes = ToUtf8(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

ASInt32 HighlightRememberedTerms(AVDoc view) {
    const SearchState& search = RememberedSearch();
    CAcrobatDoc doc(view);
    ASInt32 first = 0, last = doc.GetPageCount() - 1;
    if (search.options.visiblePagesOnly && !VisiblePageRange(view, first, last)) first = last = -1;
    ASInt32 count = 0;
    HighlightSearchTerms(doc, search.terms, first, last, search.options.matchCase, search.options.wholeWords, false,
                         count, true);
    if (search.options.reportResults) {
        char message[128];
        std::snprintf(message, sizeof message, kReportFormat, count);
        AVAlertNote(message);
    }
    return count;
}

void RegisterSearchBatchCommand() {
    AVAppRegisterBatchCommand(ASAtomFromString(kBatchCommandName),
                              ASCallbackCreate(Extension(), ToGenericProc(&RunSearchBatch)), nullptr);
}

}  // namespace scribova::highlighting
